/*
 * Checks how options are listed and changed in place on a fixture tree, how members and children
 * of an instance relate, and how a name space keeps its list of SDC files. Options are compared by
 * address as well as by value, to show that a change keeps the existing object.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "kvfixtures.h"

namespace
{
TEST(InstancetreeAssignments, TargetsGeneratedOptionsAndValuesInPlace)
{
    auto tree = kvfixtures::build_instance_tree("top|a 1810=a from=ksf\n"
                                                "top|a|b ns 1810=b\n"
                                                "top|c 7=x\n"
                                                "| 1810=t\n"
                                                "top|a ns:1810=n\n");
    std::vector<std::pair<std::string, std::string>> found;
    for (const HDB_OPTION *o : tree.top_ns().get_all_generated_options(1810))
        found.emplace_back(o->get_assignment().get_target(), o->get_string_value());
    // The order follows the tree and not the fixture text: the root with its empty target comes
    // first although its line is fourth. The walk also enters the name space of top|a|b. The value
    // n, given with "ns:", and variable 7 do not appear.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"", "t"}, {"top|a", "a"}, {"top|a|b", "b"}}));

    HDB_INSTANCE_NAME &a = tree.instance("top|a");
    const HDB_OPTION *option = a.find_single_option(1810);
    // Changes the value inside the existing option, so the pointer taken before stays good and the
    // origin from the settings file is kept.
    EXPECT_TRUE(a.set_option_value(1810, "/user/top/a/1.0"));
    EXPECT_EQ(a.find_single_option(1810), option);
    EXPECT_EQ(option->get_string_value(), "/user/top/a/1.0");
    EXPECT_EQ(option->get_assignment().get_origin(), HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    // set_option_value never creates: 1811 is not set on this instance, so the call fails. It also
    // refuses to put text into the bool option 1821.
    EXPECT_FALSE(a.set_option_value(1811, "x"));
    a.set_bool_option(1821, true);
    EXPECT_FALSE(a.set_option_value(1821, "x"));

    tree.top_ns().add_source_file(42, "root_partition.kdb");
    ASSERT_EQ(tree.top_ns().get_source_files().size(), 1u);
    EXPECT_EQ(tree.top_ns().get_source_files().front().get_type(), 42);
    EXPECT_EQ(tree.top_ns().get_source_files().front().get_unmodified_filename(), "root_partition.kdb");
    EXPECT_EQ(a.get_short_hpath(HDB_HPATH_FORMAT_ENTITY), "top|a");
}

TEST(InstancetreeAssignments, MembersAndChildRemoval)
{
    auto tree = kvfixtures::build_instance_tree("top|bus\ntop|b0\n");
    HDB_INSTANCE_NAME &top = tree.instance("top");
    HDB_INSTANCE_NAME &bus = tree.instance("top|bus");
    HDB_INSTANCE_NAME *b0 = &tree.instance("top|b0");
    bus.add_member(b0);
    EXPECT_EQ(bus.get_members(), std::vector<HDB_INSTANCE_NAME *>{b0});
    // Being a member of bus did not take b0 away from top, so it is still there to remove. A
    // second removal finds nothing and answers false.
    EXPECT_TRUE(top.remove_child(b0));
    EXPECT_FALSE(top.remove_child(b0));
    EXPECT_EQ(top.find_child("b0"), nullptr);
    EXPECT_EQ(top.get_children(), std::vector<HDB_INSTANCE_NAME *>{&bus});
}
} // namespace

TEST(HdbSdcOrder, ItemsKeepTheirPlaceAndCompareByIdentity)
{
    auto ns = HDB_NAMESPACE::create("n", "");
    ns->set_sdc_order("b.sdc", "", "e", "", 2);
    ns->set_sdc_order("a.sdc", "lib", "", "top|u", 1);
    ns->set_sdc_order("b.sdc", "", "e", "", 5); // renumbered in place
    ASSERT_EQ(ns->get_sdc_order_list().size(), 2u);
    // The item keeps index 0 with its new number 5, ahead of the item numbered 1, so the list is
    // not sorted by number.
    EXPECT_EQ(ns->get_sdc_order_list()[0].order, 5);
    EXPECT_EQ(ns->get_sdc_order("a.sdc", "lib", "", "top|u"), 1);
    // The file name alone is not enough: library, entity and instance must match too, and a miss
    // answers -1.
    EXPECT_EQ(ns->get_sdc_order("a.sdc", "", "", "top|u"), -1);
    const HDB_SDC_ORDER_ITEM x{"a.sdc", "", "", "", 9, false};
    const HDB_SDC_ORDER_ITEM y{"a.sdc", "", "", "", 1, false};
    // The numbers 9 and 1 are left out of the comparison, so neither item is less and the two
    // count as the same.
    EXPECT_FALSE(x < y);
    EXPECT_FALSE(y < x);
    EXPECT_EQ(HDB_NAMESPACE::convert_to_relative_path("./s/../x.sdc", "/p"), "x.sdc");
    // A trailing slash on the base makes no difference. A file outside the base, as in the next
    // case, keeps its absolute path.
    EXPECT_EQ(HDB_NAMESPACE::convert_to_relative_path("/p/q/x.sdc", "/p/"), "q/x.sdc");
    EXPECT_EQ(HDB_NAMESPACE::convert_to_relative_path("/o/x.sdc", "/p"), "/o/x.sdc");
    // Merging needs an instance to hang the items on. At the root the merged item is found under
    // an empty instance path and keeps its number 9.
    EXPECT_FALSE(ns->merge_sdc_order_list(nullptr, {x}, "blk"));
    EXPECT_TRUE(ns->merge_sdc_order_list(ns->get_root(), {x}, "blk"));
    EXPECT_EQ(ns->get_sdc_order("a.sdc", "", "", ""), 9);
}
