/*
 * Checks name spaces that HDB_NAMESPACE::create builds directly, without a fixture tree. Sections,
 * chips, list options and assignments are written through one call and read back through another,
 * so most checks rest on both calls reaching the same object. A section is identified by its type
 * and name together, and the sections are also linked in a ring that starts and ends at the name
 * space. The name manager is reached through static calls, so its test has to begin uninitialized
 * and uninitialize it again at the end.
 */
#include <set>

#include <gtest/gtest.h>

#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"

namespace
{
TEST(InstancetreeSections, SectionsChipsListsAndAssignments)
{
    auto ns = HDB_NAMESPACE::create("rev", "top");
    // A lookup does not create anything: the section is missing until get_or_create_section makes
    // it. Asking again with the same type and name returns the same object, while another name
    // under type 6 gives a different section.
    EXPECT_EQ(ns->find_section(6, ""), nullptr);
    HDB_SECTION *globals = ns->get_or_create_section(6, "");
    EXPECT_EQ(ns->get_or_create_section(6, ""), globals);
    EXPECT_NE(ns->get_or_create_section(6, "other"), globals);
    EXPECT_EQ(globals->get_type(), 6);

    EXPECT_EQ(ns->begin_chip(), nullptr);
    ns->create_chip("AUTO");
    ns->create_chip("second");
    // The first chip made stays first after a second is added.
    EXPECT_EQ(ns->begin_chip()->get_device()->get_name(), "AUTO");

    ns->add_list_option(357, "a");
    ns->add_list_option(357, "b");
    EXPECT_EQ(ns->get_list_values(357), (std::vector<std::string>{"a", "b"}));
    // A list variable without values answers an empty list, not an error.
    EXPECT_TRUE(ns->get_list_values(358).empty());

    struct ROW
    {
        int variable;
        bool answer;
        int section_type;
    };
    // The variable alone decides the section type: 698 goes to a section of type 24, 380 to one of
    // type 6. Variable 0 is refused and type reads -1 afterwards.
    const ROW rows[] = {{698, true, 24}, {380, true, 6}, {0, false, -1}};
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.variable);
        int type = -1;
        EXPECT_EQ(hdb_set_assignment(*ns, r.variable, "v", "", &type), r.answer);
        EXPECT_EQ(type, r.section_type);
        if (r.answer)
        {
            // The value can be read from the section that received it and also by a derived lookup
            // starting at the name space.
            EXPECT_EQ(ns->find_section(r.section_type, "")->find_single_option(r.variable)->get_string_value(), "v");
            EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(ns.get(), r.variable)->get_string_value(), "v");
        }
    }
    // Here the caller picks the section, type 7 named "eda", instead of leaving the choice to the
    // variable.
    EXPECT_TRUE(hdb_set_assignment_in_section(*ns, 7, 4, "2", "eda", ""));
    EXPECT_EQ(ns->find_section(7, "eda")->find_single_option(4)->get_string_value(), "2");
    // An option kept in a section is not an option of the name space itself, so the direct lookup
    // finds nothing.
    EXPECT_EQ(ns->find_single_option(4), nullptr);

    EXPECT_TRUE(HDB_OPTION::value_is_ok(698, "auto"));
    EXPECT_FALSE(HDB_OPTION::value_is_ok(698, "DRV99X"));
    EXPECT_FALSE(HDB_OPTION::value_is_ok(380, ""));
}

TEST(InstancetreeSections, NameManagerOpensAndRestoresActionPoints)
{
    auto a = HDB_NAMESPACE::create("a", "");
    auto b = HDB_NAMESPACE::create("b", "");
    // Holds only if earlier tests in the same process left the manager uninitialized.
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
    EXPECT_EQ(HDB_NAME_MGR::get_current_manager(), nullptr);
    HDB_NAME_MGR::init(a.get());
    HDB_NAME_MGR *nmgr = HDB_NAME_MGR::get_current_manager();
    // Opened name spaces nest: b covers a, and the first close brings a back.
    nmgr->open_cap_inst(b.get());
    EXPECT_EQ(nmgr->get_current_cap_inst(), b.get());
    nmgr->close_cap_inst();
    EXPECT_EQ(nmgr->get_current_cap_inst(), a.get());
    // One close more than there were opens: the name space given to init stays current.
    nmgr->close_cap_inst();
    EXPECT_EQ(nmgr->get_current_cap_inst(), a.get());
    HDB_NAME_MGR::uninit();
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
}
} // namespace

namespace
{
TEST(InstancetreeSections, TypedChipsCarryNameTypeAndANamelessDevice)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    HDB_CHIP *typed = ns->create_chip("build_chip", 4);
    EXPECT_EQ(ns->get_chip(), typed);
    EXPECT_EQ(typed->get_name(), "build_chip");
    EXPECT_EQ(typed->get_type(), 4);
    ASSERT_NE(typed->get_device(), nullptr);
    // A chip made with a name and type has a device at once, but the device has no name until
    // set_name gives it one.
    EXPECT_EQ(typed->get_device()->get_name(), "");
    typed->get_device()->set_name("DRV16F672C6");
    EXPECT_EQ(ns->get_chip()->get_device()->get_name(), "DRV16F672C6");

    // With a single argument the text names the device and not the chip, so the chip's own name
    // stays empty and its type is 0.
    HDB_CHIP *plain = ns->create_chip("AUTO");
    EXPECT_EQ(plain->get_name(), "");
    EXPECT_EQ(plain->get_type(), 0);
}
} // namespace

namespace
{
// The links of the name space's ring, walked from the name space until it
// comes back (at most limit steps).
std::set<const HDB_SECTION_RING *> ring_of(const HDB_NAMESPACE &ns, size_t limit = 100)
{
    std::set<const HDB_SECTION_RING *> links;
    const HDB_SECTION_RING *at = ns.get_next_section();
    while (at != nullptr && at != &ns && links.size() < limit)
    {
        links.insert(at);
        at = at->get_next_section();
    }
    // A chain that ends in null leaves at different from the name space and fails here. The name
    // space itself is not put into links.
    EXPECT_EQ(at, &ns);
    return links;
}

TEST(InstancetreeSections, EverySectionOfANameSpaceJoinsItsRing)
{
    auto ns = HDB_NAMESPACE::create("rev", "top");
    // Without sections the ring is closed on the name space alone, so its next link is itself and
    // not null.
    EXPECT_EQ(ns->get_next_section(), ns.get());
    EXPECT_EQ(ns->as_namespace(), ns.get());
    HDB_SECTION *globals = ns->get_or_create_section(6, "");
    HDB_SECTION *child = globals->create_section(7, "eda");
    HDB_SECTION *chip = ns->create_chip("AUTO")->get_or_create_section();
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 38;
    info.variable = 1810;
    info.value = "p";
    HDB_ASSIGNMENT *made = ns->create_component("top")->create_assignment(info);
    const std::set<const HDB_SECTION_RING *> ring = ring_of(*ns);
    // The four are globals, its child, the chip's section and the section that create_assignment
    // made on the component.
    EXPECT_EQ(ring.size(), 4u);
    for (const HDB_SECTION *s : {globals, child, chip})
        EXPECT_EQ(ring.count(s), 1u);
    // as_namespace tells the two kinds of link apart: the name space answers itself, a section
    // answers null.
    EXPECT_EQ(globals->as_namespace(), nullptr);

    // An option made from a section's record names that section as owner;
    // one set directly has none.
    ASSERT_NE(made->get_owning_section(), nullptr);
    EXPECT_EQ(ring.count(made->get_owning_section()), 1u);
    HDB_INSTANCE_NAME *root = ns->get_design_root();
    EXPECT_EQ(made->create_option(*root)->get_assignment().get_owning_section(), made->get_owning_section());
    root->set_string_option(1811, "x");
    EXPECT_EQ(root->find_single_option(1811)->get_assignment().get_owning_section(), nullptr);

    // A section made alone is in no ring.
    HDB_SECTION alone(6, "");
    EXPECT_EQ(alone.get_next_section(), nullptr);
}

TEST(InstancetreeSections, SynthesisSectionDerivesTheVariablesDefaults)
{
    auto ns = HDB_NAMESPACE::create("rev", "top");
    HDB_SECTION *synthesis = ns->get_or_create_section(12, "");
    // Nothing is assigned yet, so the 100 comes from the default for variable 569.
    const HDB_OPTION *limit = HDB_DERIVED_OPTION<>::get_single_option(synthesis, 569, true);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->get_string_value(), "100");
    // The derived default is not stored: a plain lookup in the section still finds nothing.
    EXPECT_EQ(synthesis->find_single_option(569), nullptr);
    // An assignment wins; other sections derive nothing.
    int type = 0;
    EXPECT_TRUE(hdb_set_assignment(*ns, 569, "7", "", &type));
    EXPECT_EQ(type, 12);
    EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(synthesis, 569, true)->get_string_value(), "7");
    EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(ns->get_or_create_section(6, ""), 569, true), nullptr);
    // Being in the type 12 section is not enough, since variable 433 has no default there.
    EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(synthesis, 433, true), nullptr);
}

TEST(InstancetreeSections, DesignUnitsAndSourceFilePaths)
{
    auto ns = HDB_NAMESPACE::create("rev", "top");
    const HDB_SOURCE_FILE *file = ns->create_source_file("src/../rtl/top.v", 47, "/proj", "", "", 0);
    // The relative name is joined to the base directory and its ".." is folded: /proj +
    // src/../rtl/top.v becomes /proj/rtl/top.v. An absolute name ignores the base, and without a
    // base the name stays relative.
    EXPECT_EQ(file->get_fullpath(), "/proj/rtl/top.v");
    EXPECT_EQ(ns->create_source_file("/abs/x.v", 47, "/proj", "", "", 0)->get_fullpath(), "/abs/x.v");
    EXPECT_EQ(ns->create_source_file("y.v", 47)->get_fullpath(), "y.v");

    ns->create_design_unit("top", HDB_DESIGN_UNIT_TYPE_MODULE, "work", file);
    ns->create_design_unit("pkg", HDB_DESIGN_UNIT_TYPE_PACKAGE_BODY, "lib");
    // A type number without a known text is still accepted and reads as "unknown".
    ns->create_design_unit("odd", 42, "");
    std::vector<std::string> seen;
    for (auto it = ns->begin_entity(); it != ns->end_entity(); ++it)
        seen.push_back((*it)->get_name() + ":" + (*it)->get_type_string() + ":" + (*it)->get_library() + ":" +
                       ((*it)->get_file() != nullptr ? (*it)->get_file()->get_unmodified_filename() : "-"));
    // Units come back in the order they were made. The file name is the text first given, with its
    // "..", and "-" marks a unit without a file.
    EXPECT_EQ(seen, (std::vector<std::string>{"top:module:work:src/../rtl/top.v", "pkg:package body:lib:-",
                                              "odd:unknown::-"}));
}
} // namespace
