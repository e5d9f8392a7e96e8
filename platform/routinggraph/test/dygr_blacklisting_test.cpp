/*
 * Checks that a declared blacklist takes effect once the loader has run, with entries beyond the
 * die's locations left out, and that element values are kept per type and index.
 */
#include <gtest/gtest.h>

#include "graphexclusions/graphexclusions.h"
#include "routinggraph/routinggraph.h"

TEST(DygrBlacklisting, LoaderCopiesTheDeclaredListBoundedByTheDie)
{
    DYGR_DIE_INFO die(4, 4);
    die.get_place_info()->add_location(1, 0, 0);
    die.get_place_info()->add_location(1, 1, 0);
    die.declared_blacklist().add_location(1);
    die.declared_blacklist().add_location(7); // off the die
    die.declared_blacklist().add_gid(0x80000005u);
    // Declaring alone changes nothing in the list the die hands out; setup_blacklisting has to run
    // first.
    EXPECT_FALSE(die.get_blacklisting()->is_location_blacklisted(1)); // not set up yet

    // The count is shared by the whole process, so it is reset to make the expected 1 independent
    // of other tests.
    DYGR_BLACKLISTING_LOADER::reset_setup_count();
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(&die);
    EXPECT_EQ(DYGR_BLACKLISTING_LOADER::get_setup_count(), 1);
    const DYGR_BLACKLISTING &list = *die.get_blacklisting();
    EXPECT_TRUE(list.is_set_up());
    EXPECT_TRUE(list.is_location_blacklisted(1));
    EXPECT_FALSE(list.is_location_blacklisted(0));
    EXPECT_FALSE(list.is_location_blacklisted(-1));
    EXPECT_FALSE(list.is_location_blacklisted(7));
    // A gid and its node id name one element.
    EXPECT_TRUE(list.is_gid_blacklisted(5));
    EXPECT_TRUE(list.is_gid_blacklisted(0x80000005u));
    EXPECT_FALSE(list.is_gid_blacklisted(6));
}

TEST(DygrRouteInfo, ElementValuesByEnumAndIndex)
{
    DYGR_ROUTE_INFO info;
    const uint32_t g = info.get_global_id(info.add_element(318, 2, 3, 4));
    EXPECT_EQ(info.get_route_element(g)->get_element_enum(), 318);
    // A value that was never set reads as 0, and setting index 4 must leave index 5 at that
    // default.
    EXPECT_EQ(info.query_element_value(318, 4), 0);
    info.set_element_value(318, 4, 2);
    EXPECT_EQ(info.query_element_value(318, 4), 2);
    EXPECT_EQ(info.query_element_value(318, 5), 0);
}
