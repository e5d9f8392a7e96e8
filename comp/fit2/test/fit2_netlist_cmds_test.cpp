/*
 * Runs the fitter netlist commands in a Tcl interpreter and checks their result text, the messages
 * posted and the state they leave in FIT2_ENV. The fixture's eval returns the Tcl status and
 * leaves the text in m_result, while ok is used where a command must succeed and gives its result.
 * m_record collects the loads, commits, unloads and final reports that the commands cause, and its
 * result flags make those steps fail on request. FIT2_ENV is one shared environment that outlives
 * a command, so tests that loop over cases destroy it before each case. The last tests cover the
 * recompile argument, the stage callers and the design-rule and status helpers.
 */
#include "fit2_flow_fixture.h"

#include "fit2_commands.h"
#include "placeroute/fdrgn_engine.h"

namespace
{
using fit2test::Fit2Flow;
using S = FIT2_ENV::STAGE;

// The answer of a command that needs a netlist when there is none, used below for a second delete.
constexpr const char *k_not_exists =
    "ERROR: The fitter netlist does not exist. Run \"create_fitter_netlist\" to create the fitter netlist.";

// The refusals of create_fitter_netlist: the text, and that the environment
// made first stays at its stage.
TEST_F(Fit2Flow, CreateRefusalsLeaveTheEnvironmentAtItsStage)
{
    struct CASE
    {
        const char *before; // run first, must succeed
        const char *script;
        const char *text;
        // NONE where the refused call was the first one, otherwise the stage reached by the
        // command in before. The last row tries to go from route back to place and stays at ROUTE.
        S stage_after;
    } cases[] = {
        {"", "create_fitter_netlist -read_settings_files maybe", 
         "ERROR: Invalid value for read_settings_files (must be \"on\" or \"off\"): maybe", S::NONE},
        {"", "create_fitter_netlist -stage Place",
         "ERROR: invalid stage 'Place' (must be 'plan', 'early_place', 'late_place', 'place', 'global_route', "
         "'route', 'finalize').",
         S::NONE},
        {"", "create_fitter_netlist -stage place -part P1", "ERROR: Can only set part during the planning stage",
         S::NONE},
        {"create_fitter_netlist -stage place", "create_fitter_netlist -stage route -read_settings_files on",
         "ERROR: Can only read KSF on intial call to create_netlist", S::PLACE},
        {"create_fitter_netlist -stage route", "create_fitter_netlist -stage place",
         "ERROR: cannot place and route after commit", S::ROUTE},
    };
    for (const CASE &c : cases)
    {
        // Each row needs its own first call, because some refusals depend on whether a netlist was
        // created before.
        FIT2_ENV::destroy();
        if (c.before[0] != '\0')
            ok(c.before);
        EXPECT_EQ(eval(c.script), TCL_ERROR) << c.script;
        EXPECT_EQ(m_result, c.text) << c.script;
        // Even a refused first call leaves an environment behind, at stage NONE. The ASSERT guards
        // the get on the next line.
        ASSERT_TRUE(FIT2_ENV::exists(nullptr)) << c.script;
        EXPECT_EQ(FIT2_ENV::get(nullptr)->get_stage(), c.stage_after) << c.script;
    }
}

TEST_F(Fit2Flow, WithoutAProjectTheCommandIsRefused)
{
    PJC_PROJECT::get_current_project()->close();
    EXPECT_EQ(eval("create_fitter_netlist"), TCL_ERROR);
    EXPECT_EQ(m_result, "ERROR: You must open a project before you can use this command.");
    // The refusal comes before any load: the environment exists, but the record of loads stays
    // empty.
    EXPECT_TRUE(FIT2_ENV::exists(nullptr));
    EXPECT_TRUE(m_record.loads.empty());
}

TEST_F(Fit2Flow, FirstCallLoadsReadsSettingsAndStartsTheEngine)
{
    ok("create_fitter_netlist -seed 12x");
    ASSERT_EQ(m_record.loads.size(), 1u);
    const fit2test::LOAD_CALL &load = m_record.loads[0];
    // No -stage was given, so the first call goes to plan.
    EXPECT_EQ(load.stage, S::PLAN);
    EXPECT_TRUE(load.read_settings_files);
    EXPECT_TRUE(load.has_seed);
    EXPECT_EQ(load.seed, 12u); // stream extraction stops at the first non-digit
    EXPECT_TRUE(fdrgn_is_fitter_initialized());
    EXPECT_EQ(ok("fitter_netlist_exists"), "1");
    // A later call only moves the design on, without the settings.
    ok("create_fitter_netlist -stage place -seed x");
    // Two loads in total, one for each create call. The seed "x" has no leading digit, so the
    // stream extraction fails and stores 0, where "12x" gave 12.
    ASSERT_EQ(m_record.loads.size(), 2u);
    EXPECT_FALSE(m_record.loads[1].read_settings_files);
    EXPECT_EQ(m_record.loads[1].seed, 0u);
}

TEST_F(Fit2Flow, SnapshotChoosesTheLoadAndEcoMode)
{
    struct CASE
    {
        const char *script;
        S stage;
        // Compared with the load's incremental flag. Route from placed is the ordinary step and
        // gives false. Route from synthesized and finalize from final both give true, but only the
        // synthesized row also writes the ECO debug line.
        bool own_output;
        const char *debug; // "" when none
    } cases[] = {
        {"create_fitter_netlist -stage route -snapshot placed", S::ROUTE, false, ""},
        {"create_fitter_netlist -stage route -snapshot synthesized", S::ROUTE, true,
         "FITTER ECO MODE due to stage=1, snapshot=synthesized"},
        {"create_fitter_netlist -stage finalize -snapshot final", S::FINALIZE, true, ""},
    };
    for (const CASE &c : cases)
    {
        FIT2_ENV::destroy();
        msg_clear_recorded();
        // The load record is not tied to the environment, so it has to be emptied by hand for the
        // count of one load below to hold in every row.
        m_record.loads.clear();
        ok(c.script);
        ASSERT_EQ(m_record.loads.size(), 1u) << c.script;
        EXPECT_EQ(m_record.loads[0].stage, c.stage) << c.script;
        EXPECT_EQ(m_record.loads[0].incremental, c.own_output) << c.script;
        if (c.debug[0] != '\0')
        {
            EXPECT_TRUE(debug_line(c.debug)) << c.script;
        }
    }
}

// A snapshot name that maps to no stage ends the run, on a later call as on
// the first, so the next create_fitter_netlist starts afresh.
TEST_F(Fit2Flow, UnknownSnapshotShutsTheRunDown)
{
    // The empty string means the bad snapshot comes on the very first call. The second pass has a
    // good plan run to tear down.
    for (const char *before : {"", "create_fitter_netlist"})
    {
        FIT2_ENV::destroy();
        // Reset for each pass, since exactly one unload is expected both with and without an
        // earlier run.
        m_record.unloads = 0;
        msg_clear_recorded();
        if (before[0] != '\0')
            ok(before);
        EXPECT_EQ(eval("create_fitter_netlist -stage place -snapshot fastforward"), TCL_ERROR);
        // This text has no "ERROR:" prefix, unlike the refusals above, and the call also posts
        // 11900.
        EXPECT_EQ(m_result, "Invalid snapshot name");
        EXPECT_TRUE(posted(11900));
        EXPECT_FALSE(FIT2_ENV::exists(nullptr));
        EXPECT_EQ(m_record.unloads, 1);
        EXPECT_FALSE(fdrgn_is_fitter_initialized());
        // Proves that nothing of the ended run is left: the new call takes the first-call path
        // again and stops at plan.
        ok("create_fitter_netlist");
        EXPECT_EQ(FIT2_ENV::get(nullptr)->get_stage(), S::PLAN);
    }
}

TEST_F(Fit2Flow, FailedLoadShutsDownFirstAndKeepsALaterRun)
{
    // First half: the very first load fails, so there is no earlier run worth keeping. The
    // environment is destroyed and the design unloaded once.
    m_record.load_result = false;
    EXPECT_EQ(eval("create_fitter_netlist"), TCL_ERROR);
    EXPECT_TRUE(posted(11900));
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
    EXPECT_EQ(m_record.unloads, 1);

    m_record.load_result = true;
    ok("create_fitter_netlist");
    m_record.load_result = false;
    // Drops the 11900 posted by the first failure, which would otherwise satisfy the check below
    // by itself.
    msg_clear_recorded();
    EXPECT_EQ(eval("create_fitter_netlist -stage place"), TCL_ERROR);
    EXPECT_TRUE(posted(11900));
    // A failure on a later call keeps the environment but marks it not ok. The stage already reads
    // PLACE, so it is moved on before the load's result is known.
    ASSERT_TRUE(FIT2_ENV::exists(nullptr));
    EXPECT_FALSE(FIT2_ENV::get(nullptr)->get_ok());
    EXPECT_EQ(FIT2_ENV::get(nullptr)->get_stage(), S::PLACE);
}

TEST_F(Fit2Flow, EngineStartFailureOnTheFirstCall)
{
    // Here the load itself succeeds and a step of the engine's start fails. The outcome is the
    // same as for a failed first load: 11900 is posted and the environment is gone.
    fdrgn_set_step_failure("load_user_constraints", true);
    EXPECT_EQ(eval("create_fitter_netlist"), TCL_ERROR);
    EXPECT_TRUE(posted(11900));
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
}

// An error posted earlier says why: the general 11900 is not added to it.
TEST_F(Fit2Flow, FailedCreateAfterAnEarlierErrorAddsNo11900)
{
    m_record.load_result = false;
    msg_post_new(new MSG_POST(MSG_POST_TYPE_ERROR), 11788, "Earlier failure/ETEST_EARLIER");
    EXPECT_EQ(eval("create_fitter_netlist"), TCL_ERROR);
    EXPECT_FALSE(posted(11900));
}

TEST_F(Fit2Flow, CommitFitterNetlist)
{
    ok("create_fitter_netlist");
    // Without -khd nothing is committed.
    ok("commit_fitter_netlist");
    EXPECT_TRUE(m_record.commits.empty());
    EXPECT_EQ(eval("commit_fitter_netlist -khd -write_settings_files maybe"), TCL_ERROR);
    EXPECT_EQ(m_result, "ERROR: Invalid value for write_settings_files (must be \"on\" or \"off\"): maybe");
    // The option value is checked before the commit starts, so a bad one leaves nothing half done.
    EXPECT_TRUE(m_record.commits.empty());
    ok("commit_fitter_netlist -khd -write_settings_files off");
    ASSERT_EQ(m_record.commits.size(), 1u);
    EXPECT_TRUE(m_record.commits[0].ok);
    // A commit through this command is not the final one, and the off value reaches the commit as
    // false.
    EXPECT_FALSE(m_record.commits[0].final_commit);
    EXPECT_FALSE(m_record.commits[0].write_settings_files);

    m_record.commit_result = false;
    EXPECT_EQ(eval("commit_fitter_netlist -khd"), TCL_ERROR);
    EXPECT_EQ(m_result, "ERROR: Unable to commit the fitter netlist.");
    // A failed commit leaves the environment in place with its ok flag cleared, as a failed later
    // load does.
    EXPECT_FALSE(FIT2_ENV::get(nullptr)->get_ok());
}

TEST_F(Fit2Flow, FinalReportAndDelete)
{
    ok("create_fitter_netlist");
    m_record.report_result = false;
    EXPECT_EQ(eval("write_fitter_report"), TCL_ERROR);
    EXPECT_TRUE(posted(20429));
    m_record.report_result = true;
    ok("write_fitter_report");
    // Counts attempts, not successes: the first report failed and is still one of the two.
    EXPECT_EQ(m_record.final_reports, 2);
    // The placement is checked from the place stage on.
    EXPECT_EQ(fdrgn_calls().back(), "check_and_report");

    // import_fitter_constraints works only at plan.
    ok("import_fitter_constraints");
    ok("create_fitter_netlist -stage place");
    EXPECT_EQ(eval("import_fitter_constraints"), TCL_ERROR);
    ok("write_fitter_report");
    EXPECT_EQ(fdrgn_calls().back(), "check_and_report placement");

    ok("delete_fitter_netlist");
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
    EXPECT_EQ(m_record.unloads, 1);
    // The first delete unloaded the design and removed the environment, so the second is refused.
    // fitter_netlist_exists still answers, with 0 and no error.
    EXPECT_EQ(eval("delete_fitter_netlist"), TCL_ERROR);
    EXPECT_EQ(m_result, k_not_exists);
    EXPECT_EQ(ok("fitter_netlist_exists"), "0");
}

TEST_F(Fit2Flow, RapidRecompileArgumentIsOneListWhateverTheEcoValueHolds)
{
    struct CASE
    {
        const char *script;
        const char *argument; // "" when none is built
        // False in every row. The last row is the one that guards it: its -eco value contains the
        // text -place_fixup, which would switch the flow on if the value were spliced in as
        // separate words.
        bool place_fixup;
        // True only where -post_route is given without -recompile. Adding -recompile to
        // route_fixup leaves just "{}", the empty list element that stands where no -stage was
        // given.
        bool hold_fixup;
    } cases[] = {
        {"create_fitter_netlist -stage place -recompile", "place", false, false},
        {"create_fitter_netlist -stage place -recompile -eco e", "", false, false},
        {"create_fitter_netlist -post_route route_fixup", "{} -hold_fixup", false, true},
        {"create_fitter_netlist -post_route route_fixup -recompile", "{}", false, false},
        {"create_fitter_netlist -post_route hold_fixup_on_new_routing",
         "{} -hold_fixup -use_last_route_snapshot", false, true},
        {"create_fitter_netlist -eco {a -place_fixup}", "{} -eco {a -place_fixup}", false, false},
    };
    for (const CASE &c : cases)
    {
        FIT2_ENV::destroy();
        // Clears the arguments and flow flags that the previous row left, so that one text per row
        // can be expected.
        rrc_reset();
        ok(c.script);
        const std::vector<std::string> texts = rrc_recompile_argument_texts();
        if (c.argument[0] == '\0')
        {
            EXPECT_TRUE(texts.empty()) << c.script;
            // Rows that build no argument skip the flag checks. With -recompile alone the argument
            // is "place", and adding -eco e to it removes the argument altogether.
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.script;
        EXPECT_EQ(texts[0], c.argument) << c.script;
        EXPECT_EQ(rrc_is_recompile_place_fixup_flow(), c.place_fixup) << c.script;
        EXPECT_EQ(rrc_is_recompile_hold_fixup_flow(), c.hold_fixup) << c.script;
    }
}

TEST_F(Fit2Flow, StageCallerEvaluatesExactlyTheCommandItsOptionsMake)
{
    // The trace appends the full command text to ::seen each time create_fitter_netlist is
    // entered, which shows the words the stage caller really built. Only the first entry is
    // compared.
    ok("trace add execution create_fitter_netlist enter {apply {{cmd op} {lappend ::seen $cmd}}}");
    // Wrapped in catch because the test is about the command formed, not about whether the stage
    // then succeeds.
    ok("catch {fit_place_init}");
    EXPECT_EQ(ok("lindex $::seen 0"), "create_fitter_netlist -stage place");
    // Starts a new run at plan for the second half. The trace records this create call too, which
    // is why ::seen is emptied before the next stage call.
    FIT2_ENV::destroy();
    ok("create_fitter_netlist");
    // A value with blanks and script characters stays one word and runs
    // nothing.
    ok("set ::seen {}; catch {fit_place_init -eco {x; set ::hacked 1} -snapshot {[set ::hacked 2]}}");
    EXPECT_EQ(ok("lindex $::seen 0"),
              "create_fitter_netlist -stage place -eco {x; set ::hacked 1} -snapshot {[set ::hacked 2]}");
    // Had either value been evaluated as script, the semicolon or the brackets would have set this
    // variable.
    EXPECT_EQ(ok("info exists ::hacked"), "0");
}

TEST_F(Fit2Flow, DesignRuleCheckReadsABooleanResult)
{
    struct CASE
    {
        const char *value;
        // Only a value that reads as false fails the check. "maybe" is no Tcl boolean and passes.
        bool passed;
    } cases[] = {{"true", true}, {"0", false}, {"maybe", true}};
    for (const CASE &c : cases)
    {
        ok(std::string("set ::drc_result ") + c.value);
        EXPECT_EQ(fit2_run_drc(m_interp, "place"), c.passed) << c.value;
    }
    // Without a check to run, the previous result is taken as one word.
    ok("proc ::initialize_drc {} { return 0 }");
    // The bracketed text is left as the interpreter's result. Evaluating it would create ::hacked.
    // Taken as one word it is simply not a boolean, so the check passes.
    Tcl_SetObjResult(m_interp, Tcl_NewStringObj("[set ::hacked 1]", -1));
    EXPECT_TRUE(fit2_run_drc(m_interp, "place"));
    EXPECT_EQ(ok("info exists ::hacked"), "0");
    // A Tcl error in the check passes.
    ok("proc ::initialize_drc {} { error broken }");
    EXPECT_TRUE(fit2_run_drc(m_interp, "place"));
}

TEST_F(Fit2Flow, InternalStatusCommand)
{
    // status_blank returns "1" followed by a blank, which does not count as 1: the comparison is
    // exact, not numeric. An unknown command gives false here, whereas a Tcl error in the
    // design-rule check passes.
    ok("proc ::status_one {} { return 1 }; proc ::status_blank {} { return {1 } }");
    EXPECT_TRUE(fit2_run_internal_status_tcl_cmd(m_interp, "status_one"));
    EXPECT_FALSE(fit2_run_internal_status_tcl_cmd(m_interp, "status_blank"));
    EXPECT_FALSE(fit2_run_internal_status_tcl_cmd(m_interp, "no_such_command"));
}
} // namespace
