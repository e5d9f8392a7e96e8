/*
 * Checks the unload flag and its counter around two identical calls.
 */
#include <gtest/gtest.h>

#include "delaymodels/delaymodels.h"
#include "graphemulator/graphemulator.h"

TEST(DelayModels, UnloadIsAllowedOnceAskedAndCounted)
{
    // The state is static, so earlier calls in the process would otherwise add to the count of 2.
    FDI_TIMING_MODEL::reset();
    EXPECT_FALSE(FDI_TIMING_MODEL::is_unload_allowed());
    FDI_TIMING_MODEL::fdi_allow_timing_model_unload(0, -1, 0, false, false);
    FDI_TIMING_MODEL::fdi_allow_timing_model_unload(0, -1, 0, false, false);
    EXPECT_TRUE(FDI_TIMING_MODEL::is_unload_allowed());
    EXPECT_EQ(FDI_TIMING_MODEL::allow_unload_count(), 2);
    FDI_TIMING_MODEL::reset();
}
