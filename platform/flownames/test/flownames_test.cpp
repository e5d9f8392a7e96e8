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

TEST(FlowNames, FourNamesFlowsAndModule)
{
    EXPECT_STREQ(fstr_get_dbg_name(FSTR_EXECUTABLE_FIT), "fit");
    EXPECT_STREQ(fstr_get_short_app_name(FSTR_EXECUTABLE_FIT), "fit");
    EXPECT_STREQ(fstr_get_exe_name(FSTR_EXECUTABLE_EXAMPLE), "korvane_example");
    EXPECT_STREQ(fstr_get_short_app_name(FSTR_EXECUTABLE_INVALID), "");

    EXPECT_STREQ(fstr_get_app_name(FSTR_FLOW_APP_NAME_FIT_PLACE), "Fitter (Place)");
    EXPECT_STREQ(fstr_get_short_app_name(FSTR_FLOW_APP_NAME_FIT_ROUTE), "");
    EXPECT_TRUE(fstr_test_trait_of(FSTR_FLOW_APP_NAME_FIT_RETIME, FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY));
    EXPECT_FALSE(fstr_test_trait_of(FSTR_FLOW_APP_NAME_FIT_PLACE, FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY));
    EXPECT_FALSE(fstr_test_trait_of(FSTR_FLOW_INVALID, FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY));

    // The test binary is no tool of the suite until it says so.
    EXPECT_EQ(fstr_get_module_enum(), FSTR_EXECUTABLE_INVALID);
    fstr_set_module_enum(FSTR_EXECUTABLE_FIT);
    EXPECT_EQ(fstr_get_module_enum(), FSTR_EXECUTABLE_FIT);
    fstr_set_module_enum(FSTR_EXECUTABLE_INVALID);
}

TEST(FlowNames, ChangeEditorAndImportTools)
{
    EXPECT_STREQ(fstr_get_exe_name(FSTR_EXECUTABLE_ECO), "korvane_eco");
    EXPECT_STREQ(fstr_get_exe_name(FSTR_EXECUTABLE_IMPORT), "korvane_import");
}

TEST(FlowNames, PlanAndFinalizeStagesOfTheFitter)
{
    EXPECT_STREQ(fstr_get_app_name(FSTR_FLOW_APP_NAME_FIT_PLAN), "Fitter (Plan)");
    EXPECT_STREQ(fstr_get_app_name(FSTR_FLOW_APP_NAME_FIT_FINALIZE), "Fitter (Finalize)");
    EXPECT_STREQ(fstr_get_dbg_name(FSTR_FLOW_APP_NAME_FIT_FINALIZE), "fit_finalize");
}
