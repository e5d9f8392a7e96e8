/*
 * Checks the default and the switching of the analysis setting.
 */
#include <gtest/gtest.h>

#include "ioloading/ioloading.h"

TEST(IoLoading, AdvancedAnalysisIsOffUntilTurnedOn)
{
    EXPECT_FALSE(SIN_VALUE_UTILS::is_advanced_io_analysis_enabled(0, 0, 0, 0));
    SIN_VALUE_UTILS::set_advanced_io_analysis_enabled(true);
    EXPECT_TRUE(SIN_VALUE_UTILS::is_advanced_io_analysis_enabled(0, 0, 0, 0));
    // The setting is process-wide, so it is put back for later tests.
    SIN_VALUE_UTILS::set_advanced_io_analysis_enabled(false);
}
