// Name-space integrity: instance names point back to their name space, and
// options do not carry assignments of another name space's sections.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_design_fixture.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
using IMPL = KHD_DATABASE_UTILS::IMPL;
using LINES = std::vector<std::string>;

// Picks out the lines of this one check, in the order written, so that other KHD debug output
// cannot disturb a comparison.
LINES dirty_lines()
{
    LINES found;
    for (const std::string &line : kvtest::debug_lines("KHD"))
        if (line.rfind("Dirty pointer:", 0) == 0)
            found.push_back(line);
    return found;
}

// An option on the instance made from an assignment of the section.
void option_from(HDB_SECTION &section, HDB_INSTANCE_NAME &instance, int variable, const std::string &value)
{
    HDB_CREATE_ASGN_INFO info;
    info.variable = variable;
    info.value = value;
    info.target = instance.get_short_hpath();
    // The assignment belongs to the section that creates it, while the option made from it hangs
    // on the instance. Passing a section of another name space is what produces a foreign option.
    section.create_assignment(info)->create_option(instance);
}

TEST(KhdCheckNamespaces, InstanceNamesPointBackToTheirNameSpaceOrToNone)
{
    KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {{"PARTITION", "c", "top|c"}});
    EXPECT_TRUE(f.design->get_db_utils().check_inames_back_pointer_to_namespace());
    HDB_NAMESPACE &flat = f.design->get_flat_state().get_hdb();
    HDB_INSTANCE_NAME *name = flat.find_instance("top|c");
    ASSERT_NE(name, nullptr);
    auto other = HDB_NAMESPACE::create("other", "o");
    // The instance stays in the flat tree but now names another owner. That owner has to live for
    // as long as the pointer is set.
    name->set_namespace(other.get());
    EXPECT_FALSE(IMPL::check_inames_back_pointer_to_namespace(*f.design));
    // No owner at all is accepted; only a pointer to a different name space fails the check.
    name->set_namespace(nullptr);
    EXPECT_TRUE(IMPL::check_inames_back_pointer_to_namespace(*f.design));
    // Puts the pointer back, so the fixture is taken down with the tree as it was built.
    name->set_namespace(&flat);
}

TEST(KhdCheckNamespaces, EveryOptionOwnedByAForeignSectionIsListed)
{
    KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {{"PARTITION", "c", "top|c"}});
    HDB_NAMESPACE &flat = f.design->get_flat_state().get_hdb();
    HDB_INSTANCE_NAME &c = *flat.find_instance("top|c");
    HDB_INSTANCE_NAME &root = *flat.get_design_root();
    auto other = HDB_NAMESPACE::create("other", "o");
    // This section is requested with the same arguments as the flat name space's own one below, so
    // only the owner tells them apart.
    HDB_SECTION &foreign = *other->get_or_create_section(6, "");
    option_from(*flat.get_or_create_section(6, ""), c, 1826, "on"); // its own section: clean
    EXPECT_TRUE(IMPL::check_no_dirty_hdb_option_pointers(&flat, nullptr));

    option_from(foreign, c, 1817, "final");
    option_from(foreign, c, 1821, "on");
    option_from(foreign, root, 1810, "root_partition"); // the next name is examined too
    msg_clear_recorded();
    EXPECT_FALSE(IMPL::check_no_dirty_hdb_option_pointers(&flat, nullptr));
    // The root's option was made last but is listed first, as the walk starts at the top. The two
    // options of c follow in the order they were made, which shows that the walk does not stop at
    // the first find.
    EXPECT_EQ(dirty_lines(),
              (LINES{"Dirty pointer: owning partition: _flat dirty partition: _flat name: PARTITION value: "
                     "root_partition origin: settings file source:  target: top",
                     "Dirty pointer: owning partition: _flat dirty partition: _flat name: PRESERVE value: final "
                     "origin: settings file source:  target: top|c",
                     "Dirty pointer: owning partition: _flat dirty partition: _flat name: "
                     "PARTIAL_RECONFIGURATION_PARTITION value: on origin: settings file source:  target: top|c"}));
    // The load stops on them (unless the switch is off).
    EXPECT_INTERNAL_ERROR(IMPL::check_name_space_pointers_after_load(*f.design), "no_dirty_hdb_option_pointer");
    // The foreign options are still in place, so it is the switch alone that lets the same call
    // return normally.
    cfg_set_value("khd_check_dirty_hdb_option_pointer", "off");
    IMPL::check_name_space_pointers_after_load(*f.design);
    cfg_clear_value("khd_check_dirty_hdb_option_pointer");
}

TEST(KhdCheckNamespaces, ABrokenSectionRingIsAnInternalErrorNotAnEndlessWalk)
{
    // The sections of a name space form a ring that leads back to the name space itself, and the
    // walk ends when it gets there.
    auto ns = HDB_NAMESPACE::create("rev", "top");
    HDB_SECTION *first = ns->get_or_create_section(6, "");
    HDB_SECTION *second = ns->get_or_create_section(7, "");
    EXPECT_TRUE(IMPL::check_no_dirty_hdb_option_pointers(ns.get(), nullptr));
    // A ring that loops without coming back, and one that ends.
    HDB_SECTION_RING *last = second->get_next_section() == ns.get() ? second : first;
    // If second is the last section, its link now goes back to first, and the walk would circle
    // between the two without meeting the name space. Finding the last section at run time keeps
    // the test independent of where new sections are inserted.
    last->set_next_section(last == second ? first : second);
    EXPECT_INTERNAL_ERROR(IMPL::check_no_dirty_hdb_option_pointers(ns.get(), nullptr), "curr_section != nullptr");
    // Now the ring simply ends, and the same assertion has to catch the null link.
    last->set_next_section(nullptr);
    EXPECT_INTERNAL_ERROR(IMPL::check_no_dirty_hdb_option_pointers(ns.get(), nullptr), "curr_section != nullptr");
    // With the ring closed again the check passes, so both errors came from the links and not from
    // the sections' contents.
    last->set_next_section(ns.get());
    EXPECT_TRUE(IMPL::check_no_dirty_hdb_option_pointers(ns.get(), nullptr));
}
} // namespace
