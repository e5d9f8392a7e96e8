/*
 * Checks how timing preparation answers, what errors it posts and how it counts starts and live
 * roots. The switches and counters are shared by the process, so the test resets them and the
 * recorded messages at both ends.
 */
#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "kvfacade.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "timingprep/timingprep.h"

TEST(TimingPrep, StartsFailAndPostAsAsked)
{
    TEST_CMP_FACADE_BASE facade;
    MPP_ROOT::reset();
    msg_clear_recorded();
    {
        // The block destroys the root, which must bring the live count back to 0.
        MPP_ROOT root;
        EXPECT_FALSE(root.start(nullptr, false));
        EXPECT_TRUE(root.start(&facade, false));
        EXPECT_EQ(MPP_ROOT::get_live_count(), 1);
    }
    EXPECT_EQ(MPP_ROOT::get_live_count(), 0);
    EXPECT_TRUE(kvtest::posted_lines().empty());

    MPP_ROOT::set_next_start_posts_error(true);
    EXPECT_TRUE(MPP_ROOT().start(&facade, false));
    MPP_ROOT::set_next_start_posts_error(false);
    MPP_ROOT::set_next_start_fails(true);
    EXPECT_FALSE(MPP_ROOT().start(&facade, false));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (332000): Timing preparation failed: timing models are incomplete",
                                        "Error (332000): Timing preparation failed: operating conditions are not "
                                        "available"}));
    // The plain start and the one that posted an error but succeeded count; the null facade and
    // the failed start don't.
    EXPECT_EQ(MPP_ROOT::get_start_count(), 2);

    CDB_CHIP_DB_ENTRY chip;
    EXPECT_TRUE(mpp_set_operating_conditions_and_load_timing_info(&facade, &chip, false));
    EXPECT_FALSE(mpp_set_operating_conditions_and_load_timing_info(&facade, nullptr, false));
    MPP_ROOT::reset();
    msg_clear_recorded();
}
