#include <gtest/gtest.h>

#include "graphexclusions/graphexclusions.h"
#include "routinggraph/routinggraph.h"

namespace
{
// How the declared list is copied and bounded is in
// routinggraph/test/dygr_blacklisting_test.cpp. The assembler and the
// database check each set the list up again: the list is the declared one
// each time, never what an earlier set-up left, and a missing die is passed
// over (still counted).
TEST(GraphExclusions, SettingUpAgainReplacesTheList)
{
    DYGR_DIE_INFO die(4, 4);
    die.get_place_info()->add_location(1, 0, 0);
    die.get_place_info()->add_location(1, 1, 0);
    die.get_place_info()->add_location(1, 2, 0);
    die.declared_blacklist().add_location(0);
    die.declared_blacklist().add_gid(5);
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(&die);
    ASSERT_TRUE(die.get_blacklisting()->is_location_blacklisted(0));

    die.declared_blacklist().clear();
    die.declared_blacklist().add_location(2);
    die.get_place_info()->add_location(1, 3, 0);
    die.declared_blacklist().add_location(3); // on the die only since the last set-up
    DYGR_BLACKLISTING_LOADER::reset_setup_count();
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(&die);
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(nullptr);
    EXPECT_EQ(DYGR_BLACKLISTING_LOADER::get_setup_count(), 2);
    const DYGR_BLACKLISTING &list = *die.get_blacklisting();
    EXPECT_TRUE(list.is_set_up());
    EXPECT_FALSE(list.is_location_blacklisted(0));
    EXPECT_FALSE(list.is_gid_blacklisted(5));
    EXPECT_TRUE(list.is_location_blacklisted(2));
    EXPECT_TRUE(list.is_location_blacklisted(3));
}
} // namespace
