/*
 * Checks how a load prepares the stored reports: which objects of an earlier run stay in the
 * fitter and flow reports, and how the flow report links to the fitter report. initialize_rdb is
 * the main entry. It takes the snapshot loaded and the snapshot to be reported, cleans up what the
 * coming run will produce again, and leaves the reports in a store keyed by revision name and
 * report type. That store, the configuration values and the output modes are process-wide, so the
 * fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include "fit2_env.h"
#include "fit2_reports.h"
#include "kvfacade.h"
#include "kvtest.h"
#include "programshell/programshell.h"
#include "runtimeinfo/runtimeinfo.h"
#include "reportstore/rdb_report_kinds.h"
#include "scriptbind/scriptbind.h"
#include "switchreader/switchreader.h"

namespace
{
using SNAP = KHD_SNAPSHOT_BASE;

// Gives the facade a chosen revision name, which is the key the reports are stored under.
class REV_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    explicit REV_FACADE(const std::string &rev) { m_revision = rev; }
};

// Names come in list order, so comparing against a vector checks the order as well as the content.
std::vector<std::string> names_in(const RDB_FOLDER_OBJECT *folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *object : folder->get_objects())
        names.push_back(object->get_name());
    return names;
}

// Listed in flow order, except that the unusual capitals of the last name are deliberate input:
// the fastforward row below still removes that folder, so names are matched without regard to
// case.
const char *const k_stage_folders[] = {"Early Place Stage", "Place Stage", "GR Stage Rpt", "Route Stage",
                                       "Retime Stage",      "Finalize Stage", "rtm FAST forward"};

// The clean-up test also calls SetUp and TearDown itself for each case, on top of the calls made
// by the test framework. Both therefore have to work when run twice in a row.
class Fit2ReportSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FIT2_ENV::destroy();
        RDB_REPORT::free_all_reports();
        cfg_clear_all_values();
        kexe_set_ipc_mode(false);
        kexe_set_ipc_json_mode(false);
        fit2_set_rapid_recompile_skips_stage(false);
        m_interp = stcl_create_interpreter();
        // The reports' locks lie in the database's folder: the test's own.
        gen_set_db_dir_full_name(m_db.str());
    }
    // A member, so the folder is deleted only after TearDown has freed the reports whose locks lie
    // in it.
    kvtest::TEMP_DIR m_db;
    void TearDown() override
    {
        FIT2_ENV::destroy();
        stcl_delete_interpreter();
        RDB_REPORT::free_all_reports();
        cfg_clear_all_values();
        kexe_set_ipc_mode(false);
        kexe_set_ipc_json_mode(false);
        fit2_set_rapid_recompile_skips_stage(false);
    }
    // The fitter report's main folder holding every stage folder and a table.
    RDB_FOLDER_OBJECT *fill_fitter_report(REV_FACADE &facade)
    {
        // This first load makes the report. Objects are added only afterwards, so that the next
        // load finds them as remains of an earlier run.
        initialize_rdb(&facade, KHD_SNAPSHOT(SNAP::SYNTHESIZED), KHD_SNAPSHOT(SNAP::PLANNED), false);
        RDB_FOLDER_OBJECT *main =
            RDB_REPORT::get_report(facade.get_revision_name(), fit2_fitter_report_type())->get_main_folder();
        for (const char *name : k_stage_folders)
            main->add_object_to_list(new RDB_FOLDER_OBJECT(name));
        // A table, not a folder, to show what happens to objects that belong to no stage.
        main->add_object_to_list(rdb_create_table("Fitter Summary"));
        return main;
    }
    Tcl_Interp *m_interp = nullptr;
};

// One load each: the snapshots loaded and reported, the fitter's stage, the
// switches, and the fitter report's objects left.
TEST_F(Fit2ReportSetup, CleanUpLeavesTheStagesBeforeTheRun)
{
    struct CASE
    {
        const char *what;
        int input;
        int report;
        FIT2_ENV::STAGE stage;
        bool pdp;
        bool gr_in_route;
        bool rapid_recompile;
        // In list order. Objects are only removed, never moved, so each expected list is a part of
        // the full one in the same order.
        std::vector<std::string> left;
    };
    // The order in which fill_fitter_report adds them, used by the row where nothing is cleaned.
    const std::vector<std::string> all = {"Early Place Stage", "Place Stage",    "GR Stage Rpt",    "Route Stage",
                                          "Retime Stage",      "Finalize Stage", "rtm FAST forward", "Fitter Summary"};
    // Example: route from placed drops Route, Retime and Finalize and keeps the folders up to the
    // global router. With the global-router reports on, that folder goes too. The plan row drops
    // everything, the table included. In the global route row both snapshots are PLACED, so the
    // stage is what selects the GR folder for removal.
    const CASE cases[] = {
        {"plan", SNAP::SYNTHESIZED, SNAP::PLANNED, FIT2_ENV::PLAN, false, false, false, {}},
        {"place from planned", SNAP::PLANNED, SNAP::PLACED, FIT2_ENV::PLACE, false, false, false,
         {"rtm FAST forward", "Fitter Summary"}},
        {"route from placed", SNAP::PLACED, SNAP::ROUTED, FIT2_ENV::ROUTE, false, false, false,
         {"Early Place Stage", "Place Stage", "GR Stage Rpt", "rtm FAST forward", "Fitter Summary"}},
        {"route, global-router reports on", SNAP::PLACED, SNAP::ROUTED, FIT2_ENV::ROUTE, false, true, false,
         {"Early Place Stage", "Place Stage", "rtm FAST forward", "Fitter Summary"}},
        {"finalize from routed", SNAP::ROUTED, SNAP::FINALIZED, FIT2_ENV::FINALIZE, false, false, false,
         {"Early Place Stage", "Place Stage", "GR Stage Rpt", "Route Stage", "Retime Stage", "rtm FAST forward",
          "Fitter Summary"}},
        {"global route", SNAP::PLACED, SNAP::PLACED, FIT2_ENV::GLOBAL_ROUTE, false, false, false,
         {"Early Place Stage", "Place Stage", "rtm FAST forward", "Fitter Summary"}},
        {"fastforward", SNAP::ROUTED, SNAP::FASTFORWARD, FIT2_ENV::FASTFORWARD, false, false, false,
         {"Early Place Stage", "Place Stage", "GR Stage Rpt", "Route Stage", "Retime Stage", "Finalize Stage",
          "Fitter Summary"}},
        {"pdp mode", SNAP::SYNTHESIZED, SNAP::PLANNED, FIT2_ENV::PLAN, true, false, false, all},
        {"retime, rapid recompile", SNAP::ROUTED, SNAP::RETIMED, FIT2_ENV::RETIME, false, false, true,
         {"Early Place Stage", "Place Stage", "GR Stage Rpt", "Route Stage", "rtm FAST forward"}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives each case an empty store and default switches. The configuration switch and the
        // rapid-recompile flag set by one case would otherwise change the next.
        SetUp();
        REV_FACADE facade("top");
        RDB_FOLDER_OBJECT *main = fill_fitter_report(facade);
        if (c.rapid_recompile)
        {
            // Both objects are missing from the expected list of this row, so the check fails if
            // either of them survives.
            main->add_object_to_list(rdb_create_table("Fitter Messages"));
            main->add_object_to_list(new RDB_FOLDER_OBJECT("Rapid Recompile Section"));
            // Only the rapid-recompile objects go for the flag: the table
            // stands for the kept ones.
            main->remove_object_from_list(main->find_object("Fitter Summary"));
        }
        FIT2_ENV *env = FIT2_ENV::create();
        ASSERT_TRUE(env->set_stage(m_interp, c.stage));
        if (c.gr_in_route)
            cfg_set_on("enable_gr_reports_during_route");
        // Set only after the report has been filled, so the flag affects the load under test and
        // not the one that made the report.
        fit2_set_rapid_recompile_skips_stage(c.rapid_recompile);

        EXPECT_TRUE(initialize_rdb(&facade, KHD_SNAPSHOT(static_cast<SNAP::ENUM>(c.input)),
                                   KHD_SNAPSHOT(static_cast<SNAP::ENUM>(c.report)), c.pdp));
        RDB_REPORT *fit = RDB_REPORT::get_report("top", fit2_fitter_report_type());
        EXPECT_EQ(names_in(fit->get_main_folder()), c.left);
        // The load leaves the main folder current, so panels added next go there.
        EXPECT_EQ(fit->get_current_folder(), fit->get_main_folder());
        TearDown();
    }
}

// The flow report keeps the tool folders of its keep list, the timing-
// analysis objects of earlier snapshots and every object that is no folder.
TEST_F(Fit2ReportSetup, FlowFolderKeepsItsKeepList)
{
    // A plain folder is enough here, since the clean-up works on the folder it is given and needs
    // no stored report.
    RDB_FOLDER_OBJECT flow("main");
    for (const char *name : {"technology MAPPER2", "RTM Fast Forward", "Timing Analyzer (placed)",
                             "Timing Analyzer Summary (fastforward)", "Timing Analyzer (final)", "Power Analyzer",
                             "Assembler", "Timing Analyzer (early_placed)"})
        flow.add_object_to_list(new RDB_FOLDER_OBJECT(name));
    flow.add_object_to_list(rdb_create_table("Assembler Note"));
    flow.add_object_to_list(rdb_create_table("Timing Analyzer Summary (routed)"));
    flow.add_object_to_list(rdb_create_table("Timing Analyzer (placed) Notes"));

    RDB_FOLDER_OBJECT copy("main");
    clean_up_flow_folder(&flow, KHD_SNAPSHOT(SNAP::FASTFORWARD));
    // Eight folders and three tables, all still there.
    EXPECT_EQ(names_in(&flow).size(), 11u) << "fastforward cleans nothing";

    clean_up_flow_folder(&flow, KHD_SNAPSHOT(SNAP::ROUTED));
    // Four of the eleven go: the fastforward summary, the final and routed timing-analysis objects
    // and the Assembler folder. The routed summary is removed although it is a table, while the
    // table named Assembler Note stays although the folder Assembler does not.
    EXPECT_EQ(names_in(&flow), (std::vector<std::string>{"technology MAPPER2", "RTM Fast Forward",
                                                          "Timing Analyzer (placed)", "Power Analyzer",
                                                          "Timing Analyzer (early_placed)", "Assembler Note",
                                                          "Timing Analyzer (placed) Notes"}));

    // At final every earlier snapshot's timing-analysis folders stay.
    RDB_FOLDER_OBJECT at_final("main");
    std::vector<std::string> kept;
    // Seven snapshots with two labels each give fourteen folders. The twelve that are not
    // FINALIZED are expected to stay.
    for (int snap : {SNAP::PLANNED, SNAP::EARLY_PLACED, SNAP::PLACED, SNAP::ROUTED, SNAP::RETIMED, SNAP::FASTFORWARD,
                     SNAP::FINALIZED})
    {
        for (int label : {4, 3})
        {
            // The name is made by the report store's own function, so the test follows the
            // spelling that the clean-up has to recognise.
            const std::string name = rdb_report_type_to_user_string(RDB_REPORT_TYPE{label, snap});
            at_final.add_object_to_list(new RDB_FOLDER_OBJECT(name));
            if (snap != SNAP::FINALIZED)
                kept.push_back(name);
        }
    }
    clean_up_flow_folder(&at_final, KHD_SNAPSHOT(SNAP::FINALIZED));
    EXPECT_EQ(names_in(&at_final), kept);

    // A snapshot that the clean-up has no rule for stops with an internal error and is not passed
    // over in silence. Each of the two functions is given one such snapshot.
    EXPECT_INTERNAL_ERROR(clean_up_sta_folder(&flow, KHD_SNAPSHOT(SNAP::SYNTHESIZED)),
                          "unhandled snapshot - please update this code");
    EXPECT_INTERNAL_ERROR(fit2_clean_up_fitter_folder(&flow, KHD_SNAPSHOT(SNAP::LIVE)),
                          "unhandled snapshot - please update this code");
}

// A first run makes the flow report with its skeleton and the linked fitter
// report; later loads keep one link to the same report.
TEST_F(Fit2ReportSetup, LoadsLinkTheFitterReportOnce)
{
    REV_FACADE facade("linked");
    // Precondition for the test: with a flow report already stored, the first load would not have
    // to build the skeleton.
    ASSERT_FALSE(RDB_REPORT::has_report("linked", fit2_flow_report_type()));
    // With neither output mode on, a load must print nothing.
    testing::internal::CaptureStdout();
    initialize_rdb(&facade, KHD_SNAPSHOT(SNAP::SYNTHESIZED), KHD_SNAPSHOT(SNAP::PLANNED), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    RDB_REPORT *flow = RDB_REPORT::get_report("linked", fit2_flow_report_type());
    RDB_REPORT *fit = RDB_REPORT::get_report("linked", fit2_fitter_report_type());
    EXPECT_NE(flow->find_flow_summary(), nullptr) << "the skeleton's summary";
    // The flow report has no current folder after the load, in contrast to the fitter report.
    EXPECT_EQ(flow->get_current_folder(), nullptr);
    EXPECT_TRUE(RDB_CONCURRENT_ACCESS::is_concurrent_access_only("linked", fit2_flow_report_type()));
    // One load, one store of the fitter report. The three loads below bring the count to 4.
    EXPECT_EQ(rdb_get_report_store_count("linked", fit2_fitter_report_type()), 1);

    struct MODE
    {
        bool ipc;
        bool json;
        const char *out;
    };
    // With both modes on, the plain line is printed and the JSON form is not.
    for (const MODE &m : {MODE{true, false, "refresh_report\n"},
                          MODE{false, true, "{\"object_type\":\"refresh_report\"}\n"},
                          MODE{true, true, "refresh_report\n"}})
    {
        kexe_set_ipc_mode(m.ipc);
        kexe_set_ipc_json_mode(m.json);
        testing::internal::CaptureStdout();
        initialize_rdb(&facade, KHD_SNAPSHOT(SNAP::PLANNED), KHD_SNAPSHOT(SNAP::PLACED), false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), m.out);
    }
    // The same object as before, not an equal copy: later loads reuse the stored flow report.
    EXPECT_EQ(RDB_REPORT::get_report("linked", fit2_flow_report_type()), flow);
    int links = 0;
    for (const RDB_OBJECT *object : flow->get_main_folder()->get_objects())
    {
        if (object->get_name() == RDB_FITTER)
        {
            ++links;
            // Has to stop the test on failure, because the static_cast below is valid only for a
            // link object.
            ASSERT_EQ(object->get_type(), RDB_OBJECT_TYPE_LINK);
            const auto *link = static_cast<const RDB_LINK_RPT_OBJECT *>(object);
            EXPECT_EQ(link->get_link_rpt(), fit);
            EXPECT_EQ(link->get_rev_name(), "linked");
            EXPECT_EQ(link->get_rpt_type(), "fit");
        }
    }
    // Four loads have run by now, so a link added on each load would show as 4.
    EXPECT_EQ(links, 1);
    EXPECT_EQ(RDB_REPORT::get_report("linked", fit2_fitter_report_type()), fit);
    EXPECT_EQ(rdb_get_report_store_count("linked", fit2_fitter_report_type()), 4);
}

// A revision that cannot name a report file is refused by the store, not
// taken for a missing report.
TEST_F(Fit2ReportSetup, UnloadableFitterReportIsAnError)
{
    // The slash makes the name unusable as a single file name, which is a different case from a
    // report that does not exist yet.
    REV_FACADE facade("a/b");
    RDB_CONCURRENT_ACCESS access;
    EXPECT_THROW(fit2_open_fitter_report_link(access, &facade), KORVANE_EXCEPTION);
    // Without the flow report's lock the set-up fails the load.
    EXPECT_FALSE(initialize_rdb(&facade, KHD_SNAPSHOT(SNAP::SYNTHESIZED), KHD_SNAPSHOT(SNAP::PLANNED), false));
}
} // namespace
