/*
 * Drives the fitter's stage commands through Tcl and checks what they leave behind: the command
 * result, the recorded commits, the facade's start and end events, and the posted messages. A
 * stage normally runs as init, auto and commit, while plan is a single command; the cases walk
 * that order, break it, or make a step fail. They go through eval, ok and the records of the
 * Fit2Flow base. The environment object holds the state of the run, so a case that needs a second
 * fresh run destroys it in between.
 */
#include <cstdlib>

#include "fit2_flow_fixture.h"

#include "delaymodels/delaymodels.h"
#include "fit2_commands.h"
#include "fit2_msg.h"
#include "fastrerun/fastrerun.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
using fit2test::Fit2Flow;
using S = FIT2_ENV::STAGE;

// Compared as a whole with the command result, so the wording and the embedded quotes must match
// the command's message exactly.
constexpr const char *k_not_placed =
    "ERROR: The design has not been fully placed. Run \"fit_place\" or equivalent commands to place the design.";

class Fit2Stages : public Fit2Flow
{
protected:
    // Plan and place through the stage commands.
    void plan_and_place()
    {
        // Plan has no separate commit here; the place commands below can start as soon as it
        // returns.
        ok("fit_plan");
        ok("fit_place_init");
        EXPECT_EQ(ok("fit_place_auto"), "1");
        EXPECT_EQ(ok("fit_place_commit"), "1");
    }
};

TEST_F(Fit2Stages, AutoOutsideItsStageIsRefused)
{
    // Two refusals of the same command: with no netlist the missing netlist is reported, and once
    // plan has run and place is open the command gets as far as the stage check.
    EXPECT_EQ(eval("fit_route_auto"), TCL_ERROR);
    EXPECT_EQ(m_result,
              "ERROR: The fitter netlist does not exist. Run \"create_fitter_netlist\" to create the fitter netlist.");
    ok("fit_plan");
    ok("fit_place_init");
    EXPECT_EQ(eval("fit_route_auto"), TCL_ERROR);
    EXPECT_EQ(m_result, "ERROR: wrong stage");
}

TEST_F(Fit2Stages, PlanPlaceRouteFinalizeCommitEachStage)
{
    plan_and_place();
    ok("fit_route_init");
    EXPECT_EQ(ok("fit_route_auto"), "1");
    EXPECT_EQ(ok("fit_route_commit"), "1");
    ok("fit_finalize_init");
    EXPECT_EQ(ok("fit_finalize_auto"), "1");
    EXPECT_EQ(ok("fit_finalize_commit"), "1");

    // One commit per stage, the last one final.
    ASSERT_EQ(m_record.commits.size(), 4u);
    EXPECT_TRUE(m_record.commits.back().final_commit);
    // Two events per stage, strictly nested: a stage ends before the next starts. The trailing 1
    // is the success flag; a failed stage ends with 0.
    EXPECT_EQ(m_facade.events, (std::vector<std::string>{
                                   "start Fitter (Plan)", "end Fitter (Plan) 1", "start Fitter (Place)",
                                   "end Fitter (Place) 1", "start Fitter (Route)", "end Fitter (Route) 1",
                                   "start Fitter (Finalize)", "end Fitter (Finalize) 1"}));
    EXPECT_TRUE(m_facade.faults.empty());
    // Route is missing from this list although the route stage ran between place and finalize.
    EXPECT_EQ(ok("set ::drc_stages"), "plan place finalize");
    EXPECT_EQ(FITTER::FFV::PLACE_STAGE::get_instance().events(),
              (std::vector<std::string>{"initialize", "finalize 1"}));
    EXPECT_TRUE(FDI_TIMING_MODEL::is_unload_allowed());
    // Every atom has a site and every net a route.
    EXPECT_EQ(fdrgn_atom_locations().size(), 4u);
    EXPECT_EQ(fdrgn_route_lengths().size(), 3u);
    EXPECT_EQ(frpt_split_stages(), (std::vector<std::string>{"plan", "place", "route", "finalize"}));
}

// An unplaced atom stops the route stage at its init; the stage it opened is
// closed as failed when the next init starts one.
TEST_F(Fit2Stages, RouteInitNeedsAPlacedDesignAndALaterInitGoesOn)
{
    ok("fit_plan");
    ok("fit_place_init");
    // The command completes and gives the failed stage as its result 0, unlike the refused route
    // init below, which is a Tcl error.
    EXPECT_EQ(ok("fit_place_commit -fail"), "0");
    // Placement failed: route's init refuses.
    EXPECT_EQ(eval("fit_route_init"), TCL_ERROR);
    EXPECT_EQ(m_result, k_not_placed);
    EXPECT_TRUE(debug_line("Design is not placed (2 atoms)"));
    // The start event goes out before the placement check, so the refused init leaves a start with
    // no end.
    EXPECT_EQ(m_facade.events.back(), "start Fitter (Route)");
    // The design is placed by other means; the next init ends the open stage.
    fdrgn_place();
    ok("fit_finalize_init");
    EXPECT_TRUE(m_facade.faults.empty());
    const std::vector<std::string> tail(m_facade.events.end() - 2, m_facade.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"end Fitter (Route) 0", "start Fitter (Finalize)"}));
}

TEST_F(Fit2Stages, FixupInRouteByEnvironmentVariable)
{
    plan_and_place();
    ok("fit_route_init");
    // Set only around the one command: the environment belongs to the process, and a value left
    // behind would reach later tests.
    setenv("FIT2_RUN_FIXUP_IN_ROUTE", "1", 1);
    EXPECT_EQ(ok("fit_route_auto"), "1");
    unsetenv("FIT2_RUN_FIXUP_IN_ROUTE");
    const std::vector<std::string> calls = fdrgn_calls();
    // Must stop the test when it fails, since size() - 2 wraps around for a shorter list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "route");
    EXPECT_EQ(calls.back(), "bsyn_post_route_fixup_iter");
    // The fix-up read its own recompile argument.
    EXPECT_TRUE(rrc_is_recompile_place_fixup_flow());
}

TEST_F(Fit2Stages, PlaceCommitWithoutIntermediateSnapshotCommitsNothing)
{
    ok("fit_plan");
    ok("fit_place_init");
    ok("fit_place_auto");
    fdrgn_set_step_failure("write_intermediate_snapshot", true);
    // Taken after plan and auto, so that only a commit made by fit_place_commit would change the
    // count. The command still returns 1 and the stage ends as successful.
    const size_t commits = m_record.commits.size();
    EXPECT_EQ(ok("fit_place_commit"), "1");
    EXPECT_EQ(m_record.commits.size(), commits);
    EXPECT_EQ(FITTER::FFV::PLACE_STAGE::get_instance().events().back(), "finalize 1");
    EXPECT_EQ(m_facade.events.back(), "end Fitter (Place) 1");
}

// A commit after a failed route run stores the routed snapshot as failed.
TEST_F(Fit2Stages, RouteCommitAfterAFailedRouteCommitsAsFailed)
{
    plan_and_place();
    ok("fit_route_init");
    fdrgn_set_step_failure("route", true);
    EXPECT_EQ(ok("fit_route_auto"), "0");
    // Switched off before the commit, so the commit's 0 comes from the remembered result of the
    // route run and not from the step failing a second time.
    fdrgn_set_step_failure("route", false);
    EXPECT_EQ(ok("fit_route_commit"), "0");
    ASSERT_FALSE(m_record.commits.empty());
    EXPECT_FALSE(m_record.commits.back().ok);
    EXPECT_EQ(m_facade.events.back(), "end Fitter (Route) 0");
}

TEST_F(Fit2Stages, ConditionalCommitRouteLeavesTheStageOpenUntilTheNextInit)
{
    plan_and_place();
    ok("fit_route_init");
    ok("fit_route_auto");
    // With this flag on, the commit returns 1 but sends no end event. The next init then closes
    // the stage, and does so with 0.
    rrc_set_recompile_conditional_commit(true);
    EXPECT_EQ(ok("fit_route_commit"), "1");
    rrc_set_recompile_conditional_commit(false);
    EXPECT_EQ(m_facade.events.back(), "start Fitter (Route)");
    ok("fit_finalize_init");
    EXPECT_TRUE(m_facade.faults.empty());
    EXPECT_EQ(m_facade.events[m_facade.events.size() - 2], "end Fitter (Route) 0");
}

TEST_F(Fit2Stages, GlobalRouteOpensNoFacadeStage)
{
    plan_and_place();
    // Comparing the count before and after shows that none of the three global route commands adds
    // a start or an end.
    const size_t events = m_facade.events.size();
    ok("fit_global_route_init");
    EXPECT_EQ(ok("fit_global_route_auto"), "1");
    EXPECT_EQ(ok("fit_global_route_commit"), "1");
    EXPECT_EQ(m_facade.events.size(), events);
    EXPECT_EQ(fdrgn_region_demand().at(-1), 3);
}

TEST_F(Fit2Stages, PlanWithEveryPartitionSkippingRunsNoPlanner)
{
    RAPID_RECOMPILE_FLOW flow;
    flow.current_stage_skippable = true;
    RAPID_RECOMPILE_OP::set_flow(flow);
    ok("fit_plan");
    RAPID_RECOMPILE_OP::clear_flow();
    EXPECT_EQ(PCC_PERIPH_FLOW::plan_count(), 0);
    // Skipping leaves out the planner only: the plan stage is still initialized, given its hints
    // and finalized, and the ending message is still posted.
    EXPECT_EQ(FITTER::FFV::PLAN_PERIPH_PLACE_STAGE::get_instance().events(),
              (std::vector<std::string>{"initialize", "hints 1", "finalize 1"}));
    EXPECT_TRUE(posted(12517));
}

TEST_F(Fit2Stages, PlanEndsWithItsElapsedTimeAndFailsAfterEarlierErrors)
{
    ok("fit_plan");
    EXPECT_EQ(PCC_PERIPH_FLOW::plan_count(), 1);
    // The text check in the loop proves nothing if no 12517 was recorded; the flag makes that case
    // fail.
    bool found = false;
    for (const MSG_RECORD &r : msg_recorded())
    {
        if (r.id == 12517)
        {
            found = true;
            // rfind with position 0 is a prefix test; the time that follows varies from run to run
            // and is left unchecked.
            EXPECT_EQ(r.text.rfind("Periphery placement operations ending: elapsed time is ", 0), 0u) << r.text;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(m_record.stage_reports, (std::vector<S>{S::PLAN}));

    // A suppressed 12517 is not posted.
    FIT2_ENV::destroy();
    // The first run recorded a 12517, which would otherwise satisfy posted() below.
    msg_clear_recorded();
    MSG_INDEX::get_default_index()->set_suppressed(12517, true);
    ok("fit_plan");
    MSG_INDEX::get_default_index()->set_suppressed(12517, false);
    EXPECT_FALSE(posted(12517));

    // An error posted earlier in the run fails the stage.
    FIT2_ENV::destroy();
    m_facade.events.clear();
    fit2_post_message(new_EFIT2_COULD_NOT_CREATE_FITTER_NETLIST());
    EXPECT_EQ(eval("fit_plan"), TCL_ERROR);
    EXPECT_EQ(m_facade.events.back(), "end Fitter (Plan) 0");
}

TEST_F(Fit2Stages, PlanFailures)
{
    PCC_PERIPH_FLOW::set_step_failure("plan", true);
    EXPECT_EQ(eval("fit_plan"), TCL_ERROR);
    EXPECT_TRUE(posted(16297));
    // A failed planner leaves the environment in place, marked as not ok; the failing script below
    // leaves none at all.
    EXPECT_FALSE(FIT2_ENV::get(nullptr)->get_ok());
    PCC_PERIPH_FLOW::set_step_failure("plan", false);

    // A failing ECO script is the command's error.
    FIT2_ENV::destroy();
    EXPECT_EQ(eval("fit_plan -recompile"), TCL_ERROR);
    // The test's interpreter does not know load_package, so the script stops there and Tcl's own
    // text becomes the command's result.
    EXPECT_EQ(m_result, "invalid command name \"load_package\"");
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
}

TEST_F(Fit2Stages, ForwardersPassTheirOptionsAsOneList)
{
    // Tcl procs take the place of the internal commands; args gathers what was passed and ::got
    // keeps it for the checks. An option that is not given still holds its position as {} or 0, so
    // the positions checked below are fixed. The last proc shows that an error passes through
    // unchanged.
    ok("proc fit_place_internal {args} { set ::got $args; return placed }\n"
       "proc fit_retime_internal {args} { set ::got $args }\n"
       "proc fit_route_internal {args} { error {route broke} }");
    EXPECT_EQ(ok("fit_place -recompile -post_place bsyn"), "placed");
    EXPECT_EQ(ok("llength $::got"), "7");
    EXPECT_EQ(ok("lindex $::got 3"), "bsyn");
    EXPECT_EQ(ok("lindex $::got 5"), "1");
    ok("fit_retime");
    EXPECT_EQ(ok("set ::got"), "{} 0 0 {} 0 {}");
    EXPECT_EQ(eval("fit_route"), TCL_ERROR);
    EXPECT_EQ(m_result, "route broke");
}

TEST_F(Fit2Stages, QueriesOfTheFlowScript)
{
    EXPECT_EQ(ok("fit_in_place_stage"), "0");
    EXPECT_EQ(ok("fit_in_plan_stage"), "0");
    // The braces keep the semicolon from ending the Tcl command, so the text arrives as one
    // argument. It is refused before plan, and afterwards it is stored word for word.
    EXPECT_EQ(eval("fit_bsyn_unit {x; exit 1}"), TCL_ERROR);
    ok("fit_plan");
    EXPECT_EQ(ok("fit_in_plan_stage"), "1");
    EXPECT_EQ(ok("fit_bsyn_unit {x; exit 1}"), "1");
    EXPECT_EQ(fdrgn_bsyn_commands(), (std::vector<std::string>{"x; exit 1"}));
    // The sample family has no flux retimer; a pass-through family does.
    EXPECT_EQ(ok("is_flux_retimer_enabled_in_fitter_flow"), "0");
    // Three conditions are met one at a time: the family alone gives 0, enabling the retimer gives
    // 1, and turning the configuration switch off brings it back to 0.
    m_facade.family = DEV_FAMILY_PELLISH;
    EXPECT_EQ(ok("is_flux_retimer_enabled_in_fitter_flow"), "0") << "the retimer is not enabled";
    CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(true);
    EXPECT_EQ(ok("is_flux_retimer_enabled_in_fitter_flow"), "1");
    cfg_set_off("fit2_enable_fit_retime");
    EXPECT_EQ(ok("is_flux_retimer_enabled_in_fitter_flow"), "0");
    cfg_clear_value("fit2_enable_fit_retime");
    CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(false);
}
} // namespace
