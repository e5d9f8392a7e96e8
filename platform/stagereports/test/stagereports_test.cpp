/*
 * Checks that reload requests come back in call order and that clearing empties the list, which is
 * process-wide and so is cleared first.
 */
#include <gtest/gtest.h>

#include "stagereports/stagereports.h"

TEST(StageReports, ReloadRequestsAreRecordedInOrder)
{
    frpt_clear_reload_requests();
    EXPECT_TRUE(frpt_reload_report("Fitter"));
    EXPECT_TRUE(frpt_reload_report("Assembler"));
    EXPECT_EQ(frpt_reload_requests(), (std::vector<std::string>{"Fitter", "Assembler"}));
    frpt_clear_reload_requests();
    EXPECT_TRUE(frpt_reload_requests().empty());
}

