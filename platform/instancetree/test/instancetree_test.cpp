#include <algorithm>
#include <memory>
#include <string>

#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
const char *const TREE = R"(
|      ns:1400=0
top|a  ns 1821
top|a|d ns 1821
top|b  ns
top|b|c ns 1821=0 1822
top|b|x|y            # plain instances, made level by level
top|p  1810=/u/r/p from=ksf
top|q  1810=/u/r/q
top|h  1174="0x12" 1175=abcd
)";

std::vector<std::string> child_names(const HDB_NAMESPACE &ns)
{
    std::vector<std::string> out;
    for (const HDB_NAMESPACE *c : ns.children())
    {
        out.push_back(c->get_root()->get_short_hpath(HDB_HPATH_FORMAT_SHORT));
    }
    return out;
}
} // namespace

TEST(InstanceTree, PathsParentsAndChildNamespaces)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    HDB_NAMESPACE &top = tree.top_ns();
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(top.get_root()->get_short_hpath(), "");
    EXPECT_EQ(top.get_design_root()->get_short_hpath(), "top");
    EXPECT_EQ(child_names(top), (std::vector<std::string>{"top|a", "top|b"}));
    EXPECT_EQ(child_names(tree.ns("top|a")), std::vector<std::string>{"top|a|d"});
    EXPECT_EQ(child_names(tree.ns("top|b")), std::vector<std::string>{"top|b|c"});
    EXPECT_EQ(tree.ns("top|b|c").parent(), &tree.ns("top|b"));
    EXPECT_EQ(tree.ns("top|a|d").get_design_root(), top.get_design_root());

    HDB_INSTANCE_NAME &y = tree.instance("top|b|x|y");
    EXPECT_EQ(y.get_short_hpath(HDB_HPATH_FORMAT_KEY), "top|b|x|y");
    EXPECT_EQ(y.get_namespace(), &tree.ns("top|b"));
    EXPECT_EQ(y.get_parent()->get_name(), "x");
    EXPECT_FALSE(y.is_namespace_root());

    // Scope 0 stays in the name space, scope 1 enters child name spaces.
    HDB_INSTANCE_NAME *root = top.get_root();
    EXPECT_EQ(root->find_in_descendants("top|a|d", false, HDB_SCOPE_NAMESPACE), nullptr);
    EXPECT_EQ(root->find_in_descendants("top|a|d", false, HDB_SCOPE_ALL), tree.ns("top|a|d").get_root());
    EXPECT_EQ(root->find_in_descendants("TOP|P", true, HDB_SCOPE_NAMESPACE), &tree.instance("top|p"));
    EXPECT_EQ(root->find_in_descendants("TOP|P", false, HDB_SCOPE_NAMESPACE), nullptr);
    EXPECT_EQ(root->find_in_descendants("", false, HDB_SCOPE_NAMESPACE), root);

    std::vector<std::string> desc;
    for (HDB_INSTANCE_NAME *i : tree.instance("top|b").get_descendants(HDB_SCOPE_ALL))
    {
        desc.push_back(i->get_short_hpath());
    }
    EXPECT_EQ(desc, (std::vector<std::string>{"top|b|c", "top|b|x", "top|b|x|y"}));
}

// A partition's names loaded on their own and linked under the partition's
// instance read their full paths from there, and so do the names of a
// partition inside it linked in turn; a child name space made inside a tree
// keeps its place.

// Paths of every depth up to well past the names kept in the frame, and with
// an empty name on the way (which, first on the path, takes no separator).
TEST(InstanceTree, PathsOfDeepChainsKeepEveryName)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("deep", "");
    HDB_INSTANCE_NAME *at = ns->get_root();
    std::string expected;
    for (int depth = 1; depth <= 40; ++depth)
    {
        const std::string name = "n" + std::to_string(depth);
        at = at->create_child(name);
        expected += (expected.empty() ? "" : "|") + name;
        ASSERT_EQ(at->get_short_hpath(), expected) << depth;
    }
    HDB_INSTANCE_NAME *blank = ns->get_root()->create_child("");
    EXPECT_EQ(blank->create_child("x")->get_short_hpath(), "x");
}
TEST(InstanceTree, LinkedStandAloneNamesReadTheirFullPaths)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    std::unique_ptr<HDB_NAMESPACE> outer = HDB_NAMESPACE::create("p", "");
    HDB_INSTANCE_NAME *inner_at = outer->get_root()->create_child("u")->create_child("v");
    std::unique_ptr<HDB_NAMESPACE> inner = HDB_NAMESPACE::create("v", "");
    HDB_INSTANCE_NAME *leaf = inner->get_root()->create_child("w");
    EXPECT_EQ(inner_at->get_short_hpath(), "u|v");

    HDB_MODEL_LINKER linker;
    linker.link(&tree.instance("top|p"), outer->get_root());
    linker.link(inner_at, inner->get_root());
    EXPECT_EQ(outer->get_graft_path(), "top|p");
    EXPECT_EQ(outer->get_root()->get_short_hpath(), "top|p");
    EXPECT_EQ(inner_at->get_short_hpath(), "top|p|u|v");
    EXPECT_EQ(leaf->get_short_hpath(), "top|p|u|v|w");
    EXPECT_EQ(inner->find_instance("top|p|u|v|w"), leaf);
    EXPECT_EQ(outer->get_root()->find_in_descendants("top|p|u|v"), inner_at);
    // The link is recorded as before; the parent's names do not list the
    // grafted ones.
    ASSERT_EQ(linker.get_links().size(), 2u);
    EXPECT_EQ(linker.get_links()[1].target, inner_at);
    EXPECT_EQ(tree.top_ns().find_instance("top|p|u"), nullptr);

    // A child name space made inside a tree, and a stand-alone tree that
    // spells its paths from the top, keep their paths.
    HDB_NAMESPACE &made_inside = tree.ns("top|a|d");
    linker.link(&tree.instance("top|p"), made_inside.get_root());
    EXPECT_EQ(made_inside.get_graft_path(), "");
    EXPECT_EQ(made_inside.get_root()->get_short_hpath(), "top|a|d");
    auto spelled = kvfixtures::build_instance_tree("top|p|u\n", "");
    linker.link(&tree.instance("top|p"), spelled.top->get_root());
    EXPECT_EQ(spelled.top->get_graft_path(), "");
    EXPECT_EQ(spelled.instance("top|p|u").get_short_hpath(), "top|p|u");
}

// A grafted name space joins the name-space tree below the target's, so
// that walks from the top reach it, until either goes; each names model
// still writes its own tree only. Linked at a tree's top it stands for that
// tree and has no parent.
TEST(InstanceTree, LinkedNamesJoinTheNameSpaceTreeUntilEitherGoes)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    HDB_NAMESPACE *at = tree.instance("top|p").get_namespace();
    auto outer_model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("p", ""));
    HDB_NAMESPACE *outer = outer_model->get_namespace();
    HDB_INSTANCE_NAME *inner_at = outer->get_root()->create_child("u")->create_child("v");
    auto inner = HDB_NAMESPACE::create("v", "");
    inner->get_root()->create_child("w");
    auto children = [](const HDB_NAMESPACE &ns) {
        std::vector<const HDB_NAMESPACE *> out;
        for (const HDB_NAMESPACE *child : ns.children())
            out.push_back(child);
        return out;
    };
    const std::vector<const HDB_NAMESPACE *> before = children(*at);

    HDB_MODEL_LINKER linker;
    linker.link(&tree.instance("top|p"), outer->get_root());
    linker.link(inner_at, inner->get_root());
    linker.link(inner_at, inner->get_root());
    EXPECT_EQ(outer->parent(), at);
    EXPECT_TRUE(outer->is_linked());
    EXPECT_EQ(children(*at).size(), before.size() + 1);
    EXPECT_EQ(children(*at).back(), outer);
    EXPECT_EQ(inner->parent(), outer);
    EXPECT_EQ(children(*outer), (std::vector<const HDB_NAMESPACE *>{inner.get()}));
    // The grafted ones keep their own models and design roots.
    EXPECT_EQ(outer->get_kdb_model(), outer_model.get());
    EXPECT_EQ(inner->get_design_root(), nullptr);

    std::string bytes;
    ASSERT_TRUE(outer_model->write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_namespace()->parent(), nullptr);
    EXPECT_TRUE(children(*back.get_namespace()).empty());
    EXPECT_NE(back.get_namespace()->find_instance("u|v"), nullptr);
    EXPECT_EQ(back.get_namespace()->find_instance("u|v|w"), nullptr);

    // Linked at a tree's top: no parent.
    auto top_names = HDB_NAMESPACE::create("root", "d");
    auto flat = HDB_NAMESPACE::create("root", "d");
    linker.link(flat->get_root(), top_names->get_root());
    EXPECT_EQ(top_names->parent(), nullptr);
    EXPECT_TRUE(children(*flat).empty());

    // Either end going takes the link with it.
    inner.reset();
    EXPECT_TRUE(children(*outer).empty());
    auto again = HDB_NAMESPACE::create("v", "");
    linker.link(inner_at, again->get_root());
    outer_model.reset();
    EXPECT_EQ(again->parent(), nullptr);
    EXPECT_FALSE(again->is_linked());
    EXPECT_EQ(children(*at), before);
}

TEST(InstanceTree, CreateInstanceFromPath)
{
    auto tree = kvfixtures::build_instance_tree("top|a ns\n");
    HDB_NAMESPACE &top = tree.top_ns();
    EXPECT_EQ(top.create_instance_name_from_path("top|n|m", top.get_root(), false), nullptr);
    HDB_INSTANCE_NAME *m = top.create_instance_name_from_path("top|n|m", top.get_root(), true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_short_hpath(), "top|n|m");
    EXPECT_EQ(m->get_namespace(), &top);
    EXPECT_EQ(top.create_instance_name_from_path("top|n|m", top.get_root(), true), m);
    // Below a given root, and outside its tree.
    HDB_NAMESPACE &a = tree.ns("top|a");
    HDB_INSTANCE_NAME *k = a.create_instance_name_from_path("top|a|k", a.get_root(), true);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->get_namespace(), &a);
    EXPECT_EQ(a.create_instance_name_from_path("top|n", a.get_root(), true), nullptr);
    EXPECT_EQ(top.create_instance_name_from_path("top||x", top.get_root(), true), nullptr);
}

// A parent with many children finds a child by name as a walk of its
// children in order would: the first of equal names, a renamed child under
// its new name only, a removed one no more.
TEST(InstanceTree, ManyChildrenFoundByNameAsInChildOrder)
{
    auto tree = kvfixtures::build_instance_tree("top|u\n");
    HDB_NAMESPACE &top = tree.top_ns();
    HDB_INSTANCE_NAME &u = tree.instance("top|u");
    for (int i = 0; i < 40; ++i)
        u.create_child("c" + std::to_string(i));
    HDB_INSTANCE_NAME *second_c5 = u.create_child("c5");
    const auto walked = [&](const std::string &name) -> HDB_INSTANCE_NAME * {
        for (HDB_INSTANCE_NAME *c : u.get_children())
            if (c->get_name() == name)
                return c;
        return nullptr;
    };
    const auto check_all = [&](const char *when) {
        for (const char *name : {"c0", "c5", "c7", "c39", "z", "c40", ""})
            EXPECT_EQ(u.find_child(name), walked(name)) << when << ": " << name;
    };
    check_all("made");
    EXPECT_NE(u.find_child("c5"), second_c5);
    EXPECT_EQ(top.create_instance_name_from_path("top|u|c39", top.get_root(), true), walked("c39"));

    HDB_INSTANCE_NAME *c7 = u.find_child("c7");
    ASSERT_TRUE(u.remove_child(c7));
    c7->set_identifier("z");
    ASSERT_TRUE(u.insert_child(c7));
    ASSERT_TRUE(u.remove_child(u.find_child("c5")));
    check_all("renamed and removed");
    EXPECT_EQ(u.find_child("c5"), second_c5);
    EXPECT_EQ(u.find_child("z"), c7);
}

// Hundreds of children, some names held twice, removed and put back in a
// scrambled order: every name is still found as the walk of the children
// finds it (the index grows several times and closes the gaps removals
// leave in its runs).
TEST(InstanceTree, ManyChildrenRemovedInAnyOrderStayFound)
{
    auto tree = kvfixtures::build_instance_tree("top|u\n");
    HDB_INSTANCE_NAME &u = tree.instance("top|u");
    std::vector<HDB_INSTANCE_NAME *> made;
    for (int i = 0; i < 600; ++i)
        made.push_back(u.create_child("n" + std::to_string(i % 450)));
    const auto check_all = [&](const std::string &when) {
        for (int i = 0; i < 460; ++i)
        {
            const std::string name = "n" + std::to_string(i);
            HDB_INSTANCE_NAME *walked = nullptr;
            for (HDB_INSTANCE_NAME *c : u.get_children())
                if (c->get_name() == name)
                {
                    walked = c;
                    break;
                }
            ASSERT_EQ(u.find_child(name), walked) << when << ": " << name;
            ASSERT_EQ(u.find_in_descendants("top|u|" + name), walked) << when << ": " << name;
        }
    };
    check_all("made");
    std::vector<HDB_INSTANCE_NAME *> removed;
    for (size_t k = 0; k < made.size(); k += 3)
    {
        HDB_INSTANCE_NAME *c = made[(k * 7919) % made.size()];
        ASSERT_TRUE(u.remove_child(c));
        removed.push_back(c);
    }
    check_all("removed");
    for (size_t k = removed.size(); k-- > 0;)
        ASSERT_TRUE(u.insert_child(removed[k]));
    check_all("put back");
    EXPECT_EQ(u.find_child("n3"), made[3]);
}

TEST(InstanceTree, OptionsAbsentFalseTrueAndOrigins)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    struct CASE
    {
        const char *path;
        int id;
        bool present;
        bool value;
    } cases[] = {
        {"top|a", 1821, true, true},   {"top|a", 1822, false, false}, {"top|b", 1821, false, false},
        {"top|b|c", 1821, true, false}, {"top|b|c", 1822, true, true}, {"top|b|x|y", 1821, false, false},
    };
    for (const CASE &c : cases)
    {
        const HDB_OPTION *o = HDB_OPTION::get_option(tree.instance(c.path), c.id, true, 4);
        EXPECT_EQ(o != nullptr, c.present) << c.path << " " << c.id;
        if (o != nullptr)
        {
            EXPECT_EQ(o->get_bool_value(), c.value) << c.path << " " << c.id;
        }
    }
    const HDB_OPTION *p = HDB_OPTION::get_option(&tree.instance("top|p"), 1810, true, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_string_value(), "/u/r/p");
    EXPECT_TRUE(hdb_assignment_is_from_ksf_or_kip(p->get_assignment()));
    EXPECT_FALSE(hdb_assignment_is_from_ksf_or_kip(HDB_OPTION::get_option(tree.instance("top|q"), 1810)->get_assignment()));
    EXPECT_FALSE(hdb_assignment_is_from_ksf_or_kip(nullptr));

    // Derived options: kind filter and the fallback between a name space and its root.
    const HDB_INSTANCE_NAME &h = tree.instance("top|h");
    using STRING_OPTION = HDB_DERIVED_OPTION<2, 0>;
    using BOOL_OPTION = HDB_DERIVED_OPTION<1, 0>;
    EXPECT_EQ(STRING_OPTION::get_single_option(h, 1174, true)->get_string_value(), "0x12");
    EXPECT_EQ(BOOL_OPTION::get_single_option(h, 1174, true), nullptr);
    EXPECT_EQ(STRING_OPTION::get_single_option(h, 1175, true)->get_string_value(), "abcd");
    const HDB_OPTION *quiet = BOOL_OPTION::get_single_option(tree.top_ns(), 1400, true);
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->get_bool_value());
    EXPECT_NE(HDB_DERIVED_OPTION<>::get_single_option(tree.top_ns().get_root(), 1400), nullptr);
    EXPECT_EQ(HDB_OPTION::get_option(tree.top_ns().get_root(), 1400), nullptr);

    hdb_set_assignment(tree.top_ns(), 380, "fam");
    EXPECT_EQ(HDB_OPTION::get_option(tree.top_ns(), 380)->get_string_value(), "fam");
    EXPECT_TRUE(tree.instance("top|a").remove_option(1821));
    EXPECT_EQ(HDB_OPTION::get_option(tree.instance("top|a"), 1821), nullptr);
}

TEST(InstanceTree, NamesModelRoundTrip)
{
    auto tree = kvfixtures::build_instance_tree(TREE);
    tree.ns("top|b").set_readonly(true);
    tree.instance("top|a").set_string_option(5, "two words\n%", HDB_ASSIGNMENT_ORIGIN::IP_FILE, "named");
    std::unique_ptr<HDB_MODEL> model = tree.release_as_model();
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));

    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    std::string again;
    ASSERT_TRUE(back.write_bytes(again));
    EXPECT_EQ(again, bytes);
    const HDB_NAMESPACE &ns = *back.get_namespace();
    EXPECT_EQ(child_names(ns), (std::vector<std::string>{"top|a", "top|b"}));
    const HDB_INSTANCE_NAME *c = ns.find_instance("top|b|c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->is_namespace_root());
    EXPECT_TRUE(HDB_OPTION::get_option(c, 1822)->get_bool_value());
    EXPECT_TRUE(hdb_namespace_is_readonly(*ns.find_instance("top|b")->get_namespace()));
    const HDB_OPTION *named = ns.find_instance("top|a")->find_single_option(5, "named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->get_string_value(), "two words\n%");
    EXPECT_EQ(named->get_assignment().get_origin(), HDB_ASSIGNMENT_ORIGIN::IP_FILE);
    EXPECT_EQ(ns.get_design_root()->get_name(), "top");

    // Damaged texts are refused and leave the model as it was.
    for (std::string bad : {bytes.substr(0, bytes.size() / 2), std::string("ns 0 -1 -1 0\ninst 0 5 x\nend\n"),
                            std::string("bogus\n"), std::string("ns 0 -1 -1 0\ninst 0 -1 r\nopt i9 1 1 0 % 1\nend\n")})
    {
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
        EXPECT_NE(back.get_namespace(), nullptr);
    }
}

// Ids, links, renaming in place and putting a detached child back where it
// was; ids, links, groups and members come back from the stored form.
TEST(InstanceTree, IdsLinksRenamingAndTheirStoredForm)
{
    auto tree = kvfixtures::build_instance_tree("top|u|r\ntop|u|s\ntop|u|t\ntop|v ns\ntop|v|w\n");
    HDB_NAMESPACE &ns = tree.top_ns();
    HDB_INSTANCE_NAME &u = tree.instance("top|u");
    HDB_INSTANCE_NAME &r = tree.instance("top|u|r");
    HDB_INSTANCE_NAME &s = tree.instance("top|u|s");
    HDB_INSTANCE_NAME &t = tree.instance("top|u|t");
    EXPECT_EQ(ns.get_root()->get_id(), 0u);
    EXPECT_EQ(ns.get_instance_name(r.get_id()), &r);
    EXPECT_EQ(ns.get_instance_name(9999), nullptr);
    EXPECT_EQ(tree.instance("top|v|w").get_id(), 1u) << "ids count per name space";

    EXPECT_FALSE(t.get_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME));
    t.set_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME, r.get_id());
    EXPECT_EQ(t.get_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME), r.get_id());
    t.set_group(&s);
    s.add_member(&t);

    // Out, renamed, back in: in its old place, found under the new name.
    ASSERT_TRUE(u.remove_child(&r));
    EXPECT_FALSE(u.remove_child(&r));
    r.set_identifier("__N7");
    EXPECT_TRUE(u.insert_child(&r));
    EXPECT_FALSE(u.insert_child(&r)) << "listed already";
    EXPECT_FALSE(ns.get_root()->insert_child(&s)) << "not its parent";
    EXPECT_EQ(u.get_children(), (std::vector<HDB_INSTANCE_NAME *>{&r, &s, &t}));
    EXPECT_EQ(ns.find_instance("top|u|__N7"), &r);
    EXPECT_EQ(r.get_unit_name_str(), "__N7");
    EXPECT_EQ(r.get_hierarchy_path(ns.get_root()), "top|u|__N7");

    std::unique_ptr<HDB_MODEL> model = tree.release_as_model();
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const HDB_NAMESPACE &b = *back.get_namespace();
    const HDB_INSTANCE_NAME *bt = b.find_instance("top|u|t");
    const HDB_INSTANCE_NAME *bs = b.find_instance("top|u|s");
    ASSERT_TRUE(bt && bs);
    EXPECT_EQ(bt->get_id(), t.get_id());
    EXPECT_EQ(bt->get_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME), b.find_instance("top|u|__N7")->get_id());
    EXPECT_EQ(bt->get_group(), bs);
    EXPECT_EQ(bs->get_members(), (std::vector<HDB_INSTANCE_NAME *>{const_cast<HDB_INSTANCE_NAME *>(bt)}));
    std::string again;
    ASSERT_TRUE(back.write_bytes(again));
    EXPECT_EQ(again, bytes);

    // A link to an id the name space does not hold is refused.
    const std::string bad = "ns 0 -1 -1 0\ninst 0 -1 r\ninst 1 0 a\nlink 1 3 2\nend\n";
    EXPECT_FALSE(back.read_bytes(bad));
    EXPECT_TRUE(back.read_bytes("ns 0 -1 -1 0\ninst 0 -1 r\ninst 1 0 a\nlink 1 3 0\nend\n"));
}

TEST(InstanceTree, WalkCanListChildrenBeforeParents)
{
    auto tree = kvfixtures::build_instance_tree("top|a|b\ntop|c\n");
    auto walk = [&] {
        std::vector<std::string> out;
        for (HDB_INSTANCE_NAME *i : tree.top_ns().get_root()->get_descendants(HDB_SCOPE_ALL))
            out.push_back(i->get_short_hpath());
        return out;
    };
    EXPECT_EQ(walk(), (std::vector<std::string>{"top", "top|a", "top|a|b", "top|c"}));
    tree.top_ns().set_walk_children_first(true);
    EXPECT_EQ(walk(), (std::vector<std::string>{"top|c", "top|a|b", "top|a", "top"}));
}
