/*
 * Checks which switch is reported as the most read, and with what count, from cleared usage.
 */
#include <gtest/gtest.h>

#include "switchreader/switchreader.h"

namespace
{
TEST(SwitchreaderMostRead, SingleMostReadSwitch)
{
    cfg_clear_usage();
    // The old text shows that the call empties the name when nothing was read.
    std::string name = "stale";
    EXPECT_EQ(cfg_get_single_most_accessed_ini(name), 0u);
    EXPECT_EQ(name, "");
    for (int i = 0; i < 3; ++i)
        cfg_is_on("Second_Switch");
    cfg_is_on("first_switch");
    EXPECT_EQ(cfg_get_single_most_accessed_ini(name), 3u);
    EXPECT_EQ(name, "second_switch");
    cfg_set_access_count("first_switch", 2000001);
    EXPECT_EQ(cfg_get_single_most_accessed_ini(name), 2000001u);
    EXPECT_EQ(name, "first_switch");
    cfg_clear_usage();
}
} // namespace
