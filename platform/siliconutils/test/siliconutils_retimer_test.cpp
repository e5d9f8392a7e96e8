/*
 * Turns the process-wide retimer switches on and off and checks what their getters answer.
 */
#include <gtest/gtest.h>

#include "kvfacade.h"
#include "siliconutils/siliconutils.h"

TEST(SiliconUtilsRetimer, RetimerSettingsOfTheRun)
{
    TEST_CMP_FACADE_BASE facade;
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(&facade));
    CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(true);
    EXPECT_TRUE(CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(&facade));
    // Asked while the switch is on, so the false comes from the null facade alone.
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(nullptr));
    // Turned back off because the setting outlives the test.
    CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(false);
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_flux_retimer_fast_forward_emulate_enabled());
    CUT_DEV_FXPI_UTIL::set_flux_retimer_fast_forward_emulate_enabled(true);
    EXPECT_TRUE(CUT_DEV_FXPI_UTIL::is_flux_retimer_fast_forward_emulate_enabled());
    CUT_DEV_FXPI_UTIL::set_flux_retimer_fast_forward_emulate_enabled(false);
}
