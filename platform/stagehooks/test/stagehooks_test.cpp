/*
 * Drives the plan stage through a full life and compares its event list, then checks that the
 * other stages keep separate lists and that the reset empties them.
 */
#include <gtest/gtest.h>

#include "stagehooks/stagehooks.h"

TEST(StageHooks, EachStageObjectRecordsItsLife)
{
    using namespace FITTER::FFV;
    // The stage objects live as long as the process, so events from earlier tests must go first.
    reset_stage_objects_for_test();
    PLAN_PERIPH_PLACE_STAGE &plan = PLAN_PERIPH_PLACE_STAGE::get_instance();
    EXPECT_EQ(&plan, &PLAN_PERIPH_PLACE_STAGE::get_instance());
    plan.initialize();
    EXPECT_TRUE(plan.is_initialized());
    plan.collect_post_periph_plan_hints(false);
    plan.finalize(true);
    EXPECT_FALSE(plan.is_initialized());
    EXPECT_EQ(plan.events(), (std::vector<std::string>{"initialize", "hints 0", "finalize 1"}));
    // Finalizing without initializing is accepted and simply recorded.
    ROUTE_STAGE::get_instance().finalize(false);
    EXPECT_EQ(ROUTE_STAGE::get_instance().events(), (std::vector<std::string>{"finalize 0"}));
    EXPECT_TRUE(PLACE_STAGE::get_instance().events().empty());
    EXPECT_STREQ(FINALIZE_STAGE::get_instance().name(), "finalize");
    reset_stage_objects_for_test();
    EXPECT_TRUE(plan.events().empty());
}
