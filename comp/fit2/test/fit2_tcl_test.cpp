/*
 * Runs the fitter's Tcl package in a real interpreter, from registering its commands to removing
 * them. Scripts pass through one evaluation helper that keeps the return code and the result text,
 * and the tests compare these with the recorded messages, the captured standard output and the
 * state of FIT2_ENV. That environment, the message record and the shell mode are shared by the
 * whole process, so the fixture resets them around each test. Commands exist only between
 * Fitter_Init and Fitter_Unload.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include "fit2_env.h"
#include "fit2_tcl.h"
#include "kvtest.h"
#include "scriptbind/scriptbind.h"
#include "stagereports/stagereports.h"

namespace
{
// Gives each test a new interpreter, an empty message record and no fitter environment. The
// package itself is not loaded here, because some tests examine loading or make it fail.
class Fit2Package : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment is reached through static functions and would otherwise outlive the test
        // that made it.
        FIT2_ENV::destroy();
        m_interp = stcl_create_interpreter();
        msg_set_echo(false);
        msg_clear_recorded();
        // The reports' locks lie in the database's folder: the test's own.
        gen_set_db_dir_full_name(m_db.str());
    }
    // As a member, the folder exists before SetUp uses its path and is destroyed only after
    // TearDown has run.
    kvtest::TEMP_DIR m_db;
    void TearDown() override
    {
        FIT2_ENV::destroy();
        // Done here and not at the end of the test that turns the mode on, so that a test that
        // returns early cannot leave it on for the next one.
        stcl_set_ipc_sh_mode(false);
        stcl_delete_interpreter();
        msg_clear_recorded();
        msg_set_echo(true);
    }
    // Returns the Tcl code and overwrites m_result with the result text, so a result must be
    // checked before the next call.
    int eval(const std::string &script)
    {
        return stcl_tcl_eval(script, &m_result);
    }
    // Counts the commands that match a glob pattern; a full name without wildcards gives 1 or 0.
    // It goes through eval and so replaces m_result too. If the script failed, the text would not
    // be a number and std::stoi would throw.
    int command_count(const std::string &pattern)
    {
        EXPECT_EQ(eval("llength [info commands " + pattern + "]"), TCL_OK);
        return std::stoi(m_result);
    }

    Tcl_Interp *m_interp = nullptr;
    std::string m_result;
};

} // namespace

TEST_F(Fit2Package, InitRegistersQualifiedAndPlainNamesUnloadRemovesThem)
{
    ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
    // In Tcl, "package present" returns the version of a package already provided and does not try
    // to load it, so success here comes from Fitter_Init alone.
    EXPECT_EQ(eval("package present ::korvane::fitter"), TCL_OK);
    EXPECT_EQ(m_result, "1.0");
    EXPECT_EQ(command_count("::korvane::fitter::*"), 43);
    // Relies on the null name that ends the table. The plain names are looked up in the global
    // namespace, apart from the qualified ones counted before.
    for (const STCL_CALLBACK *c = fit2_fitter_command_table; c->name != nullptr; ++c)
    {
        EXPECT_EQ(command_count(std::string("::") + c->name), 1) << c->name;
    }
    ASSERT_EQ(Fitter_Unload(m_interp, 0), TCL_OK);
    EXPECT_EQ(command_count("::korvane::fitter::*"), 0);
    EXPECT_EQ(command_count("::create_fitter_netlist"), 0);
}

TEST_F(Fit2Package, StaticPackageOfTheLinkedLibrary)
{
    // Linked in, not loaded dynamically: the static package "Fitter" is known.
    ASSERT_EQ(eval("load {} Fitter"), TCL_OK) << m_result;
    EXPECT_EQ(command_count("::korvane::fitter::*"), 43);
    Fitter_Unload(m_interp, 0);
}

TEST_F(Fit2Package, InitFailsWhenThePackageCannotBeProvided)
{
    // Tcl accepts only one version of a package per interpreter. Providing 2.0 first makes the
    // later attempt to provide 1.0 fail inside Fitter_Init.
    ASSERT_EQ(eval("package provide ::korvane::fitter 2.0"), TCL_OK);
    EXPECT_EQ(Fitter_Init(m_interp), TCL_ERROR);
    // Fitter_Init was called directly and not through eval, so its error is read from the
    // interpreter; m_result still belongs to the script before it.
    EXPECT_EQ(std::string(Tcl_GetStringResult(m_interp)),
              "conflicting versions provided for package \"::korvane::fitter\": 2.0, then 1.0");
    Fitter_Unload(m_interp, 0);
}

TEST_F(Fit2Package, WordsOfTheCommands)
{
    ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
    // The order of the rows matters, because they share one environment. The create_fitter_netlist
    // rows fail but leave an environment, so the first plain delete_fitter_netlist succeeds and
    // the second finds nothing. The later write_per_stage_report then fails for the same reason,
    // while its help still works without an environment.
    struct CASE
    {
        const char *script;
        int code;
        const char *result;
    } cases[] = {
        {"fit_supports_tcl_fitter_flow -fam x", TCL_OK, "1"},
        {"::korvane::fitter::fit_supports_tcl_fitter_flow -family Drovenal -part P -se 3", TCL_OK, "1"},
        {"fit_supports_tcl_fitter_flow", TCL_ERROR,
         "ERROR: Missing required option \"-family\" for command \"fit_supports_tcl_fitter_flow\""},
        {"fit_supports_tcl_fitter_flow -fam", TCL_ERROR,
         "ERROR: Option \"-family\" of command \"fit_supports_tcl_fitter_flow\" needs a value"},
        {"create_fitter_netlist -p x", TCL_ERROR,
         "ERROR: Ambiguous option \"-p\" for command \"create_fitter_netlist\": could be -part, -pdp_mode, "
         "-post_route"},
        {"create_fitter_netlist -Part x", TCL_ERROR,
         "ERROR: Unknown option \"-Part\" for command \"create_fitter_netlist\""},
        // No project is open: the environment made first stays behind.
        {"create_fitter_netlist -rec -pa x -st plan", TCL_ERROR,
         "ERROR: You must open a project before you can use this command."},
        {"commit_fitter_netlist -seed 1", TCL_ERROR,
         "ERROR: Unknown option \"-seed\" for command \"commit_fitter_netlist\""},
        {"fit_bsyn_unit -cmd_str x", TCL_ERROR, "ERROR: Unknown option \"-cmd_str\" for command \"fit_bsyn_unit\""},
        {"delete_fitter_netlist extra", TCL_ERROR,
         "ERROR: Unexpected argument \"extra\" for command \"delete_fitter_netlist\""},
        {"delete_fitter_netlist", TCL_OK, ""},
        {"delete_fitter_netlist", TCL_ERROR,
         "ERROR: The fitter netlist does not exist. Run \"create_fitter_netlist\" to create the fitter netlist."},
        {"delete_fitter_netlist -h", TCL_OK, "Usage: delete_fitter_netlist [-h | -help | -long_help]"},
        {"delete_fitter_netlist -hel", TCL_OK, "Usage: delete_fitter_netlist [-h | -help | -long_help]"},
        {"delete_fitter_netlist -long_help", TCL_OK, "Usage: delete_fitter_netlist [-h | -help | -long_help]"},
        {"write_per_stage_report -he", TCL_OK,
         "Usage: write_per_stage_report [-h | -help | -long_help] [-stage <stage>]"},
        {"write_per_stage_report", TCL_ERROR,
         "ERROR: The fitter netlist does not exist. Run \"create_fitter_netlist\" to create the fitter netlist."},
        {"fit2_gui_cmd abc", TCL_OK, ""},
    };
    for (const CASE &c : cases)
    {
        EXPECT_EQ(eval(c.script), c.code) << c.script;
        EXPECT_EQ(m_result, c.result) << c.script;
    }
    // Every command answers help without doing anything.
    for (const STCL_CALLBACK *c = fit2_fitter_command_table; c->name != nullptr; ++c)
    {
        for (const char *word : {" -h", " -help", " -long_help"})
        {
            EXPECT_EQ(eval(c->name + std::string(word)), TCL_OK) << c->name << word;
            // A search backwards from position 0 can match only at the start, so this tests that
            // the result begins with the usage line of this very command.
            EXPECT_EQ(m_result.rfind(std::string("Usage: ") + c->name, 0), 0u) << m_result;
        }
    }
    // create_fitter_netlist makes the environment before it reads its words.
    EXPECT_TRUE(FIT2_ENV::exists(nullptr));
    // The last delete in the table removed the earlier environment, so this one comes from asking
    // create_fitter_netlist for help. It has not reached any stage.
    EXPECT_EQ(FIT2_ENV::get(nullptr)->get_stage(), FIT2_ENV::NONE);
    Fitter_Unload(m_interp, 0);
}

TEST_F(Fit2Package, FullFitFlag)
{
    ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
    EXPECT_EQ(eval("full_fit_init"), TCL_OK);
    EXPECT_TRUE(FIT2_ENV::is_full_fit());
    EXPECT_EQ(eval("full_fit_uninit -h"), TCL_OK); // help changes nothing
    EXPECT_TRUE(FIT2_ENV::is_full_fit());
    EXPECT_EQ(eval("full_fit_uninit"), TCL_OK);
    EXPECT_FALSE(FIT2_ENV::is_full_fit());
    Fitter_Unload(m_interp, 0);
}

TEST_F(Fit2Package, PerStageReportFallsBackToTheCurrentStage)
{
    ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
    // Made directly, because create_fitter_netlist would need an open project.
    FIT2_ENV *env = FIT2_ENV::create();
    ASSERT_TRUE(env->set_stage(m_interp, FIT2_ENV::PLACE));
    // Drops earlier requests, so that the check at the end covers only the two commands below.
    frpt_clear_reload_requests();

    // The misspelt stage is not an error by itself. It leaves a debug line and the current stage,
    // place, is used, as the error about failed reports shows.
    EXPECT_EQ(eval("write_per_stage_report -stage plce"), TCL_ERROR);
    EXPECT_TRUE(kvtest::has_debug_line("FIT2", "Could not parse stage plce, falling back to current stage"));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (20430): Failed to generate compilation reports for the place stage. "
                                       "Please ensure you have enough disk space."});
    msg_clear_recorded();
    // Here the word is understood: "final" selects the finalize stage although the environment is
    // still at place, so the fallback is not taken.
    EXPECT_EQ(eval("write_per_stage_report -st final"), TCL_ERROR);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (20430): Failed to generate compilation reports for the finalize "
                                       "stage. Please ensure you have enough disk space."});
    EXPECT_TRUE(frpt_reload_requests().empty()); // nothing written, nothing to reload
    Fitter_Unload(m_interp, 0);
}

TEST_F(Fit2Package, GuiCommandOnlyInTheInterProcessShell)
{
    ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
    // Outside the inter-process shell the command succeeds but prints nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(eval("fit2_gui_cmd abc"), TCL_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    stcl_set_ipc_sh_mode(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(eval("fit2_gui_cmd abc"), TCL_OK);
    // Tcl removes the outer braces before the command sees its word, so the text is set a {b c}.
    // The command puts one new pair around it, and the inner braces stay as they are.
    EXPECT_EQ(eval("fit2_gui_cmd {set a {b c}}"), TCL_OK);
    EXPECT_EQ(eval("fit2_gui_cmd"), TCL_OK); // no text, nothing to send
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "itc_gui_cmd {abc}\nitc_gui_cmd {set a {b c}}\n");
    EXPECT_TRUE(kvtest::has_debug_line("FIT2", "SEND_TO_GUI: abc"));

    // A text that would end the braced word early or start a second line.
    testing::internal::CaptureStdout();
    // After C++ and Tcl have removed their escapes, the texts are a}b, a{b, a and b on two lines,
    // ab with a backslash at its end, and }{. The final backslash would escape the closing brace
    // that is added. The last text has as many opening as closing braces, but the first one closes
    // too early, so comparing totals would not be enough.
    for (const char *script : {"fit2_gui_cmd \"a\\}b\"", "fit2_gui_cmd \"a\\{b\"", "fit2_gui_cmd \"a\\nb\"",
                               "fit2_gui_cmd \"ab\\\\\"", "fit2_gui_cmd \"\\}\\{\""})
    {
        EXPECT_EQ(eval(script), TCL_ERROR) << script;
        EXPECT_EQ(m_result,
                  "ERROR: The command text must have balanced braces and no line break to be sent to the GUI.");
    }
    // A refused text must not be sent even in part, since the reader of the output would take the
    // rest for a command.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Fitter_Unload(m_interp, 0);
}
