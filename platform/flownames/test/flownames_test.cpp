/*
 * Checks the name tables, the lookups from name to enum, and the Tcl command that reads and sets
 * the module. The module setting is process-wide, so the tests that change it end by storing
 * FSTR_EXECUTABLE_INVALID again; the check that the bare test binary is no known tool depends on
 * that.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include "flownames/flownames.h"

TEST(FlowNames, FitterNamesAndUnknownExecutables)
{
    EXPECT_STREQ(fstr_get_app_name(FSTR_EXECUTABLE_FIT), "Fitter");
    EXPECT_STREQ(fstr_get_exe_name(FSTR_EXECUTABLE_FIT), "korvane_fit");
    EXPECT_STREQ(fstr_get_app_name(FSTR_EXECUTABLE_INVALID), "");
    // No table row has number 12. The enum has a fixed underlying type, so the cast is well
    // defined and the lookup simply finds nothing.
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
    // This flow is known; the empty string comes from its row, not from a failed lookup.
    EXPECT_STREQ(fstr_get_short_app_name(FSTR_FLOW_APP_NAME_FIT_ROUTE), "");
    EXPECT_TRUE(fstr_test_trait_of(FSTR_FLOW_APP_NAME_FIT_RETIME, FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY));
    EXPECT_FALSE(fstr_test_trait_of(FSTR_FLOW_APP_NAME_FIT_PLACE, FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY));
    // An unknown flow has no row, so the answer must be false rather than a read through null.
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

TEST(FlowNames, FlowsAndExecutablesByName)
{
    struct CASE
    {
        const char *name;
        FSTR_FLOW_ENUM flow;
    } cases[] = {
        {"fit_plan", FSTR_FLOW_APP_NAME_FIT_PLAN},
        {"fit_flow", FSTR_FLOW_APP_NAME_FIT_FLOW},
        {"fit_retime", FSTR_FLOW_APP_NAME_FIT_RETIME},
        {"Fitter (Plan)", FSTR_FLOW_INVALID}, // the app name is not the flow's name
        {"FIT_PLAN", FSTR_FLOW_INVALID},
        {"", FSTR_FLOW_INVALID},
        {nullptr, FSTR_FLOW_INVALID},
    };
    for (const CASE &c : cases)
    {
        // A null name must not be streamed as a C string, hence the substitute text in the
        // message.
        EXPECT_EQ(fstr_get_flow_enum_by_string(c.name), c.flow) << (c.name ? c.name : "(null)");
        // The existence check must agree with the lookup for each row, so one expected column
        // serves both.
        EXPECT_EQ(fstr_exists_flow_enum_by_string(c.name), c.flow != FSTR_FLOW_INVALID);
    }
    EXPECT_EQ(fstr_get_exe_enum_by_name("korvane_cdb"), FSTR_EXECUTABLE_CDB);
    // The start of a tool's file name is not enough; the whole name must match.
    EXPECT_EQ(fstr_get_exe_enum_by_name("korvane"), FSTR_EXECUTABLE_INVALID);
    EXPECT_EQ(fstr_get_exe_enum_by_name(nullptr), FSTR_EXECUTABLE_INVALID);
}

TEST(FlowNames, ScriptsNameTheModuleExecutable)
{
    Tcl_Interp *interp = Tcl_CreateInterp();
    // A freshly created interpreter lacks the command until this setup registers it.
    ASSERT_EQ(flownames_tcl_setup(interp), TCL_OK);
    // The rows share one module setting and depend on their order. Once korvane_fit is set, the
    // two failing rows expect it to be still in force, and the closing empty name goes back to the
    // program-name lookup, which finds no tool for the test binary.
    struct CASE
    {
        const char *script;
        int code;
        const char *result;
        FSTR_EXECUTABLE_ENUM module;
    } cases[] = {
        {"::korvane::module_executable", TCL_OK, "", FSTR_EXECUTABLE_INVALID},
        {"::korvane::module_executable korvane_fit", TCL_OK, "korvane_fit", FSTR_EXECUTABLE_FIT},
        {"::korvane::module_executable nope", TCL_ERROR, "ERROR: No executable is named \"nope\".",
         FSTR_EXECUTABLE_FIT},
        {"::korvane::module_executable a b", TCL_ERROR,
         "wrong # args: should be \"::korvane::module_executable ?exe_name?\"", FSTR_EXECUTABLE_FIT},
        {"::korvane::module_executable {}", TCL_OK, "", FSTR_EXECUTABLE_INVALID},
    };
    for (const CASE &c : cases)
    {
        // A failing script comes back as a code with its message in the interpreter's result, so
        // the error rows can be compared like the others.
        EXPECT_EQ(Tcl_EvalEx(interp, c.script, -1, TCL_EVAL_GLOBAL), c.code) << c.script;
        EXPECT_STREQ(Tcl_GetStringResult(interp), c.result) << c.script;
        EXPECT_EQ(fstr_get_module_enum(), c.module) << c.script;
    }
    // The last row already leaves the module unset; repeating it here protects later tests if that
    // row fails or the table changes.
    fstr_set_module_enum(FSTR_EXECUTABLE_INVALID);
    Tcl_DeleteInterp(interp);
}
