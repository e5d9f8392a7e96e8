/*
 * Drives the mode flag and the recorded values through the public calls. Both live in process-wide
 * state, so the values are cleared at the start and again at the end.
 */
#include <gtest/gtest.h>

#include "trialharness/trialharness.h"

TEST(Trialharness, ModeAndValues)
{
    tst_set_regtest_mode(true);
    EXPECT_TRUE(tst_is_regtest_mode());
    tst_set_regtest_mode(false);
    EXPECT_FALSE(tst_is_regtest_mode());

    tst_clear_values();
    std::string value = "untouched";
    EXPECT_FALSE(tst_get_value("General Section", "TST_KEY", value));
    EXPECT_EQ(value, "untouched");
    tst_set_value("General Section", "TST_KEY", "ON");
    // Appends beside "ON" instead of replacing it; the trailing space must survive the round trip.
    tst_set_value("General Section", "TST_KEY", "NO_POF ");
    tst_set_value("Other Section", "TST_KEY", "x");
    ASSERT_TRUE(tst_get_value("General Section", "TST_KEY", value));
    EXPECT_EQ(value, "NO_POF ");
    EXPECT_EQ(tst_get_values("General Section", "TST_KEY"), (std::vector<std::string>{"ON", "NO_POF "}));
    tst_clear_values();
    EXPECT_TRUE(tst_get_values("General Section", "TST_KEY").empty());
}
