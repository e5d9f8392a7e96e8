// A whole fitter run through the commands, with the database expert on a
// stored design: plan, place, route and finalize each commit their snapshot,
// the final report is written and the run ends with nothing filed.
#include <gtest/gtest.h>

#include <tcl.h>

#include "fit2_database_expert_fixture.h"
#include "fit2_tcl.h"
#include "ioplanner/ioplanner.h"
#include "placeroute/fdrgn_engine.h"
#include "scriptbind/scriptbind.h"
#include "timingnetlist/timingnetlist.h"

namespace
{
class Fit2FlowKdb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fdrgn_reset_for_test();
        PCC_PERIPH_FLOW::reset_for_test();
        msg_set_echo(false);
        m_interp = stcl_create_interpreter();
        ASSERT_EQ(Fitter_Init(m_interp), TCL_OK);
        ASSERT_EQ(pcc_provide_tcl_package(m_interp), 0);
        ASSERT_EQ(eval("proc ::initialize_drc {} { return 1 }\n"
                       "namespace eval ::kfit2_default_fitter_flow { proc run_drc {stage} { return 1 } }"),
                  TCL_OK);
    }
    void TearDown() override
    {
        stcl_delete_interpreter();
        fdrgn_reset_for_test();
        msg_set_echo(true);
    }
    int eval(const std::string &script)
    {
        const int code = Tcl_EvalEx(m_interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        m_result = Tcl_GetStringResult(m_interp);
        return code;
    }
    void ok(const std::string &script) { EXPECT_EQ(eval(script), TCL_OK) << script << ": " << m_result; }

    Tcl_Interp *m_interp = nullptr;
    std::string m_result;
};

TEST_F(Fit2FlowKdb, EveryStageCommitsItsSnapshotAndTheRunEndsClean)
{
    FIT2_EXPERT_FIXTURE f;
    ok("fit_plan");
    for (const char *stage : {"place", "route", "finalize"})
    {
        ok(std::string("fit_") + stage + "_init");
        ok(std::string("fit_") + stage + "_auto");
        EXPECT_EQ(m_result, "1") << stage;
        ok(std::string("fit_") + stage + "_commit");
        EXPECT_EQ(m_result, "1") << stage;
    }
    // Every pin and core atom of the three partitions has a site.
    EXPECT_EQ(fdrgn_atom_locations().size(), 18u);
    for (const char *snapshot : {"planned", "placed", "routed", "final"})
    {
        KDB_PATH path(f.kdb().get_vlnv("root_partition"));
        path.set_snapshot(snapshot);
        EXPECT_FALSE(f.kdb().list_states(path).empty()) << snapshot;
    }
    EXPECT_GT(TDB_MANAGER::get()->get_disk_delete_count(), 0) << "the route commit removes the stored netlists";
    ok("write_fitter_report");
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "top.fit.rpt"));
    ok("delete_fitter_netlist");
    f.unloaded = true;
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
    EXPECT_FALSE(KHD_ROOT::get().has_design(""));
}

// A command whose step failed answers the errors the step posted, naming the
// file that could not be read or written.
TEST_F(Fit2FlowKdb, FailedStepsAnswerTheirPostedErrors)
{
    {
        FIT2_EXPERT_FIXTURE f;
        // The map journal to copy is a folder.
        std::filesystem::create_directories(f.db_file("top.map.psl"));
        EXPECT_EQ(eval("create_fitter_netlist"), TCL_ERROR);
        EXPECT_EQ(m_result, "Error (20037): Can't read file -- \"" + f.db_file("top.map.psl").string() +
                                "\" is not a regular file");
        f.unloaded = true;
    }
    FIT2_EXPERT_FIXTURE f;
    ok("fit_plan");
    const std::filesystem::path plan = f.dir.path() / "top.fit.plan.rpt";
    const std::filesystem::path report = f.dir.path() / "top.fit.rpt";
    for (const std::filesystem::path &file : {plan, report})
    {
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
    }
    EXPECT_EQ(eval("write_per_stage_report"), TCL_ERROR);
    EXPECT_EQ(m_result, "Error (20036): Can't write file \"" + plan.string() +
                            "\" -- Is a directory\nError (20430): Failed to generate compilation reports for the plan "
                            "stage. Please ensure you have enough disk space.");
    EXPECT_EQ(eval("write_fitter_report"), TCL_ERROR);
    EXPECT_EQ(m_result, "Error (20036): Can't write file \"" + report.string() +
                            "\" -- Is a directory\nError (20429): Failed to generate compilation reports. Please "
                            "ensure you have enough disk space.");
    ok("delete_fitter_netlist");
    f.unloaded = true;
}

// A failed later step keeps the run; an unknown snapshot ends it, and the
// next create_fitter_netlist starts again.
TEST_F(Fit2FlowKdb, UnknownSnapshotEndsTheRunAndANewOneStarts)
{
    FIT2_EXPERT_FIXTURE f;
    ok("create_fitter_netlist");
    EXPECT_EQ(eval("create_fitter_netlist -stage place -snapshot bogus"), TCL_ERROR);
    EXPECT_EQ(m_result, "Invalid snapshot name");
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
    EXPECT_FALSE(KHD_ROOT::get().has_design(""));
    ok("create_fitter_netlist");
    EXPECT_TRUE(FIT2_ENV::exists(nullptr));
    ok("delete_fitter_netlist");
    f.unloaded = true;
}
} // namespace
