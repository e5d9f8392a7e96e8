// Design entities and the instances' links to them kept by the names model.
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
// "ns" gives top|u_core a name space of its own, so alu below it belongs to that one and not to
// the top name space.
const char *const TREE = R"(
top|u_core   ns
top|u_core|alu
top|u_dyn
)";

// Copies the compared values out of a component, so that whole lists can be checked with one
// comparison. The defaulted operator compares every field.
struct COMPONENT_VIEW
{
    std::string name;
    bool case_sensitive;
    bool primitive;
    std::string second_name;
    bool operator==(const COMPONENT_VIEW &) const = default;
};

// Keeps the order of get_components, so the expected lists below also check that order.
std::vector<COMPONENT_VIEW> components_of(const HDB_NAMESPACE &ns)
{
    std::vector<COMPONENT_VIEW> out;
    for (const HDB_SOURCE_COMPONENT *c : ns.get_components())
        out.push_back({c->get_name(), c->get_is_case_sensitive(), c->is_primitive(), c->get_second_name()});
    return out;
}

// Tells a missing instance, "<no instance>", from an instance that has no entity, which gives an
// empty string.
std::string component_name(const HDB_NAMESPACE &ns, const std::string &hpath)
{
    const HDB_INSTANCE_NAME *i = ns.find_instance(hpath);
    if (i == nullptr)
        return "<no instance>";
    return i->get_source_component() == nullptr ? "" : i->get_source_component()->get_name();
}
} // namespace

TEST(InstanceTreeComponents, NamesModelKeepsEntitiesAndLinks)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    HDB_NAMESPACE &top = tree.top_ns();
    HDB_SOURCE_COMPONENT *sample = top.create_component("sample");
    sample->set_second_name("work");
    // The blank in the name checks that the text form of the model keeps names with spaces whole.
    HDB_SOURCE_COMPONENT *dyn = top.create_component("Dyn Part");
    dyn->set_is_case_sensitive(false);
    HDB_NAMESPACE &core_ns = tree.ns("top|u_core");
    HDB_SOURCE_COMPONENT *core = core_ns.create_component("core_unit");
    HDB_SOURCE_COMPONENT *adder = core_ns.create_component("lpm_add");
    adder->set_primitive(true);
    tree.instance("top").set_source_component(sample);
    tree.instance("top|u_core").set_source_component(core);
    // The entity comes from core_ns because alu lives in that name space.
    tree.instance("top|u_core|alu").set_source_component(adder);
    tree.instance("top|u_dyn").set_source_component(dyn);

    // The model takes the tree over, so the checks from here on look only at the copy read back.
    std::unique_ptr<HDB_MODEL> model = tree.release_as_model();
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    std::string again;
    ASSERT_TRUE(back.write_bytes(again));
    // Writing what was read gives the same bytes, so reading loses nothing that the writer stores.
    EXPECT_EQ(again, bytes);

    const HDB_NAMESPACE &ns = *back.get_namespace();
    EXPECT_EQ(components_of(ns), (std::vector<COMPONENT_VIEW>{{"sample", true, false, "work"},
                                                              {"Dyn Part", false, false, ""}}));
    const HDB_NAMESPACE &core_back = *ns.find_instance("top|u_core")->get_namespace();
    EXPECT_EQ(components_of(core_back),
              (std::vector<COMPONENT_VIEW>{{"core_unit", true, false, ""}, {"lpm_add", true, true, ""}}));
    for (const auto &[hpath, entity] : std::vector<std::pair<std::string, std::string>>{
             {"top", "sample"}, {"top|u_core", "core_unit"}, {"top|u_core|alu", "lpm_add"}, {"top|u_dyn", "Dyn Part"}})
        EXPECT_EQ(component_name(ns, hpath), entity) << hpath;
    // Links point at the name space's own entity objects.
    EXPECT_EQ(ns.find_instance("top|u_core|alu")->get_source_component(), core_back.find_component("lpm_add"));
    // The search from the top name space reaches an entity that is kept in the child name space.
    EXPECT_EQ(ns.get_entity_instances("core_unit"), std::vector<HDB_INSTANCE_NAME *>{ns.find_instance("top|u_core")});
}

TEST(InstanceTreeComponents, ModelWithoutEntitiesReadsAndDamagedEntityLinesAreRefused)
{
    // As models were stored before they kept entities.
    const std::string old_model = "ns 0 -1 -1 0\ninst 0 -1 root\ninst 1 0 top\ndesign 1\nend\n";
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(old_model));
    EXPECT_TRUE(back.get_namespace()->get_components().empty());
    EXPECT_EQ(back.get_namespace()->get_design_root()->get_source_component(), nullptr);
    std::string again;
    ASSERT_TRUE(back.write_bytes(again));
    // Without entities the writer adds no lines for them, so an old model comes out unchanged.
    EXPECT_EQ(again, old_model);

    // A valid beginning with one name space, 0, and two instances, 0 and 1. Each bad piece below
    // is put after it, so the refusal comes from that piece.
    const std::string head = "ns 0 -1 -1 0\ninst 0 -1 root\ninst 1 0 top\n";
    // A comp line gives index, name space, case flag, a second flag, name and second name. A src
    // line gives an instance and then an entity, so "src 2 0" fails on the instance and "src 1 1"
    // on the entity.
    for (const std::string bad : {
             "comp 1 0 1 0 e %\n",              // index out of order
             "comp 0 1 1 0 e %\n",              // no such name space
             "comp 0 0 2 0 e %\n",              // case flag not 0 or 1
             "comp 0 0 1 0 e\n",                // second name missing
             "comp 0 0 1 0 e %\ncomp 1 0 1 0 e %\n", // the same entity twice
             "comp 0 0 1 0 e %\nsrc 2 0\n",     // no such instance
             "comp 0 0 1 0 e %\nsrc 1 1\n",     // no such entity
             "src 1 0\n",                       // link before any entity
         })
    {
        EXPECT_FALSE(back.read_bytes(head + bad + "end\n")) << bad;
        // A refused read leaves the model with usable contents: the design root is still there
        // after every bad text.
        EXPECT_EQ(back.get_namespace()->get_design_root()->get_name(), "top");
    }
}

TEST(InstanceTreeComponents, UniquifyBindsOneInstanceAndRenameRenamesTheEntity)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    HDB_NAMESPACE &top = tree.top_ns();
    // Two instances share one entity, so that uniquify has something to separate.
    HDB_SOURCE_COMPONENT *shared = top.create_component("shared");
    tree.instance("top").set_source_component(shared);
    tree.instance("top|u_dyn").set_source_component(shared);

    // The rebound instance alone moves; the name space keeps one entity of
    // each name.
    EXPECT_TRUE(top.uniquify_source_component(&tree.instance("top|u_dyn"), "dyn_v2"));
    EXPECT_EQ(component_name(top, "top|u_dyn"), "dyn_v2");
    EXPECT_EQ(component_name(top, "top"), "shared");
    // The entity dyn_v2 exists by now and is used again, not made twice. The count stays at 2
    // because shared remains although no instance here is bound to it any more.
    EXPECT_TRUE(top.uniquify_source_component(&tree.instance("top"), "dyn_v2"));
    EXPECT_EQ(top.get_components().size(), 2u);
    // A null instance and an empty name are both refused.
    EXPECT_FALSE(top.uniquify_source_component(nullptr, "x"));
    EXPECT_FALSE(top.uniquify_source_component(&tree.instance("top"), ""));

    // A rename reaches every instance of the entity; a taken name is refused.
    HDB_SOURCE_COMPONENT *bound = top.find_component("dyn_v2");
    EXPECT_TRUE(top.rename_source_component(bound, "dyn_v3"));
    EXPECT_EQ(component_name(top, "top"), "dyn_v3");
    EXPECT_EQ(component_name(top, "top|u_dyn"), "dyn_v3");
    // The name belongs to another entity. The refusal changes nothing, so the instances still read
    // dyn_v3.
    EXPECT_FALSE(top.rename_source_component(bound, "shared"));
    EXPECT_EQ(component_name(top, "top"), "dyn_v3");
}
