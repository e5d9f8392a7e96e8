#include <gtest/gtest.h>

#include "flownames/flownames.h"

TEST(FlowNames, FitterNamesAndUnknownExecutables)
{
    EXPECT_STREQ(fstr_get_app_name(FSTR_EXECUTABLE_FIT), "Fitter");
    EXPECT_STREQ(fstr_get_exe_name(FSTR_EXECUTABLE_FIT), "korvane_fit");
    EXPECT_STREQ(fstr_get_app_name(FSTR_EXECUTABLE_INVALID), "");
    EXPECT_STREQ(fstr_get_exe_name(static_cast<FSTR_EXECUTABLE_ENUM>(12)), "");
    EXPECT_STREQ(fstr_get_short_app_name(FSTR_EXECUTABLE_FIT), "fit");
    EXPECT_STREQ(fstr_get_short_app_name(FSTR_EXECUTABLE_INVALID), "");
}
