/*
 * Finds and flags source files of a fixture tree's name space, and makes options from plain
 * variable, target and value triples through the assignment maker.
 */
#include <gtest/gtest.h>

#include "instancetree/hdb_cap_assignment_maker.h"
#include "kvfixtures.h"

TEST(HdbSourceFiles, FindCreateAndFlag)
{
    auto tree = kvfixtures::build_instance_tree("top|a\n");
    HDB_NAMESPACE &ns = tree.top_ns();
    EXPECT_EQ(ns.find_source_file("m.mif", nullptr, nullptr), nullptr);
    HDB_SOURCE_FILE *f = ns.create_source_file("m.mif", 12);
    // The flag is set after creation and seen by the later lookup, which therefore reaches the
    // same record.
    f->set_flag(3);
    const HDB_SOURCE_FILE *found = ns.find_source_file("m.mif");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_type(), 12);
    EXPECT_TRUE(found->test_flag(3));
    // Flags are numbered, not masks: as a mask, 3 would include 2.
    EXPECT_FALSE(found->test_flag(2));
}

TEST(HdbCapAssignmentMaker, MakesStringOptionsOnTheTarget)
{
    auto tree = kvfixtures::build_instance_tree("top|a\n");
    HDB_NAMESPACE &ns = tree.top_ns();
    HDB_CAP_ASSIGNMENT_MAKER maker(ns, true);
    maker.set_processing_flag(1, true);
    EXPECT_TRUE(maker.test_processing_flag(1));
    EXPECT_TRUE(maker.make({1632, "|", "0 0 1 1"}, true));
    EXPECT_EQ(HDB_OPTION::get_option(ns.get_root(), 1632)->get_string_value(), "0 0 1 1");
    // A target that names no instance makes the call fail.
    EXPECT_FALSE(maker.make({1636, "top|nowhere", "ON"}, true));
}
