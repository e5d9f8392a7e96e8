/*
 * Checks the report files and folders that the fitter writes for a single stage, for an ECO change
 * and for the whole run. In most cases a recording sink replaces the panel builder, so a case
 * compares the panels requested, the folder they went to and the files on disk; the last case uses
 * the real manager to get a pin-out file. The fixture points the output at a temporary folder and
 * opens a project whose revision is "top". The report store, the configuration values and the
 * frame's facade outlive a single call, so the cases free or reset them between runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../rpt/test/rpt_pin_fixture.h"
#include "kvtool_frame.h"
#include "fit2_env.h"
#include "atomutils/cut_rpt_atom_locations.h"
#include "atomutils/cut_rpt_summary.h"
#include "fit2_stage_reports.h"
#include "kcu_framework.h"
#include "kvfacade.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvproject.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_report_kinds.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
using STAGE = FIT2_ENV::STAGE;
using P = RPT_COLLECTOR_PANEL_ENUM;

// Owns a revision and its chip entry and lets a case choose the family. The chip entry is attached
// to the revision by address, so both must live as long as the attachment does.
class FAMILY_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    // A revision with its chip, which the settings panels read.
    explicit FAMILY_FACADE(const std::string &revision = "top") : m_revision(HDB_NAMESPACE::create(revision, revision))
    {
        // The qualified name is needed because this class's own m_revision, a pointer, hides the
        // base's member of the same name.
        TEST_CMP_FACADE_BASE::m_revision = revision;
        m_revision->create_chip("AUTO");
        CDB_CMP_ENTRY::attach_db_entries(m_revision.get())->set_chip_db_entry(&m_chip);
        open_revision_section(m_revision.get(), 0);
    }
    // Runs before the members are destroyed, so the entry is detached while the revision and the
    // chip still exist.
    ~FAMILY_FACADE() override { CDB_CMP_ENTRY::detach_db_entries(m_revision.get()); }
    CDB_CHIP_DB_ENTRY &chip() { return m_chip; }
    DEV_FAMILY_ENUM family = DEV_FAMILY_GENERIC;
    DEV_FAMILY_ENUM get_internal_family() const override { return family; }

private:
    std::unique_ptr<HDB_NAMESPACE> m_revision;
    CDB_CHIP_DB_ENTRY m_chip;
};

// One request to the sink. It holds a copy of the folder's name and not a pointer, because a later
// report may replace the folder.
struct COLLECTED
{
    P panel;
    bool ok;
    std::string folder;
};

// Records every request and files an empty table per panel, as the manager
// files what it builds.
class RECORDING_SINK final : public FIT2_PANEL_SINK
{
public:
    CUT_RPT_REPORT_MODE mode = CUT_RPT_REPORT_MODE::DEFAULT;
    // Turned off, the folders handed to the sink stay empty, which is how the final-report case
    // sees that an empty folder is removed.
    bool file_tables = true;
    std::vector<COLLECTED> collected;
    // The table is named after the panel's number, such as "panel 45"; the checks on folder
    // contents rely on these names and on their order.
    void collect(P panel, bool ok, RDB_FOLDER_OBJECT *folder) override
    {
        collected.push_back({panel, ok, folder->get_name()});
        if (file_tables)
            folder->add_object_to_list(rdb_create_table("panel " + std::to_string(panel)));
    }
    CUT_RPT_REPORT_MODE get_report_mode() const override { return mode; }
    std::vector<std::string> updated;
    void update_resource_usage_tables(RDB_FOLDER_OBJECT *folder) override { updated.push_back(folder->get_name()); }
};

// A sink for each folder the report makes, handing everything to the test's
// one recording sink.
std::unique_ptr<FIT2_PANEL_SINK> forward_to(RECORDING_SINK &sink)
{
    // Holds only a reference, so the recording sink must outlive the sinks made here. The caller
    // owns and destroys these small objects, while the records stay in the test's sink.
    struct FORWARD final : FIT2_PANEL_SINK
    {
        RECORDING_SINK &to;
        explicit FORWARD(RECORDING_SINK &s) : to(s) {}
        void collect(P p, bool ok, RDB_FOLDER_OBJECT *f) override { to.collect(p, ok, f); }
        CUT_RPT_REPORT_MODE get_report_mode() const override { return to.mode; }
        void update_resource_usage_tables(RDB_FOLDER_OBJECT *f) override { to.update_resource_usage_tables(f); }
    };
    return std::make_unique<FORWARD>(sink);
}

// Keeps the folder's own order, so a comparison checks the position of the objects as well as
// their presence.
std::vector<std::string> stage_object_names(const RDB_FOLDER_OBJECT *folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *object : folder->get_objects())
        names.push_back(object->get_name());
    return names;
}

class Fit2StageReports : public ::testing::Test
{
protected:
    // Starts by discarding any environment and configuration left over, because both are reached
    // through static calls and not through the fixture. The project is opened last, when the
    // folders are already set.
    void SetUp() override
    {
        FIT2_ENV::destroy();
        cfg_clear_all_values();
        m_interp = stcl_create_interpreter();
        m_env = FIT2_ENV::create();
        gen_set_project_output_directory(m_dir.str());
        // The reports' locks lie in the database's folder: the project's.
        gen_set_db_dir_full_name(m_project.str());
        // The common panels' settings tables read the open revision.
        ASSERT_EQ(ACF_MANAGER::get_acf_manager()->open_project(m_project.str(), m_project.project(),
                                                               m_project.revision()),
                  ACF_MANAGER::LEGAL);
    }
    // Also called directly by the case that loops over stages, so it must leave a state from which
    // SetUp can run again. It puts back the output folder and the family override, which that case
    // changes.
    void TearDown() override
    {
        ACF_MANAGER::get_acf_manager()->close_project();
        FIT2_ENV::destroy();
        stcl_delete_interpreter();
        cfg_clear_all_values();
        gen_set_project_output_directory("");
        ACF_MANAGER::get_acf_manager()->set_command_line_family_override("");
    }
    // A directory iterator gives no fixed order, so the names are sorted; expected lists must be
    // written in sorted order too.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    kvtest::TEMP_DIR m_dir;
    // The revision name becomes the prefix of the report files, as in top.fit.plan.rpt.
    kvtest::PROJECT_DIR m_project{"top"};
    KV_FITTER_FRAME m_frame;
    FAMILY_FACADE m_facade;
    Tcl_Interp *m_interp = nullptr;
    FIT2_ENV *m_env = nullptr;
    // Built with the fixture, not in SetUp, so a second SetUp within one test leaves its contents
    // as they are.
    RDB_FOLDER_OBJECT m_main{"Fitter"};
};

// The place panels in the order they are requested. The place, early place and late place rows
// share this list and differ only in flag, folder and file.
const std::vector<P> k_place = {
    RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED, RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED,
    RPT_PANEL_REGION_CONSTRAINTS, RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED,
    RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED, RPT_PANEL_PARTITION_SUMMARY_LGM_BASED,
    RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS, RPT_PANEL_FITTER_DUPLICATION_SUMMARY,
    RPT_PANEL_NON_GLOBAL_HIGH_FAN_OUT_SIGNALS, RPT_PANEL_LOGICAL_MEMORIES, RPT_PANEL_PHYSICAL_MEMORIES,
    RPT_PANEL_DSP_BLOCK_SUMMARY, RPT_PANEL_DSP_BLOCK_DETAIL, RPT_PANEL_MESSAGES,
};

TEST_F(Fit2StageReports, DisplayNames)
{
    // An underscore becomes a blank and each word gets a capital: early_place gives "Early Place".
    const std::pair<const char *, const char *> cases[] = {
        {"plan", "Plan"},   {"early_place", "Early Place"}, {"global_route", "Global Route"},
        {"route", "Route"}, {"fastforward", "Fastforward"}, {"finalize", "Finalize"},
    };
    for (const auto &[name, display] : cases)
        EXPECT_EQ(fit2_stage_display_name(name), display);
}

// Each stage's panels in order with their flag, the stage folder appended
// last, and the stage file with its title.
TEST_F(Fit2StageReports, StageFoldersPanelsAndFiles)
{
    struct CASE
    {
        STAGE stage;
        bool ok;
        DEV_FAMILY_ENUM family;
        bool pof_id;
        std::vector<P> panels;
        // The flag expected with every panel of the row. It follows the run's ok value, except for
        // early place, which passes false although the run is ok.
        bool flag;
        const char *folder;
        const char *file;
        const char *title;
    };
    const std::vector<P> finalize = {RPT_PANEL_POWER_SIMULATION_FILES_READ, RPT_PANEL_HSLP_SUMMARY,
                                     RPT_PANEL_PAD_TO_CORE_FANOUT,          RPT_PANEL_MEMORY_CONTENT,
                                     RPT_PANEL_SEU_INPUTS,                  RPT_PANEL_SEU_SUMMARY,
                                     RPT_PANEL_MESSAGES};
    // The full finalize list: the routing usage panel in front, the seven usual panels, and the
    // POF id panel at the end, nine in total. It applies to the row that sets both the other
    // family and the POF id switch.
    std::vector<P> finalize_all = {RPT_PANEL_ROUTING_USAGE_SUMMARY};
    finalize_all.insert(finalize_all.end(), finalize.begin(), finalize.end());
    finalize_all.push_back(RPT_PANEL_PR_POF_ID_SUMMARY);
    // Late place shares its folder and file names with place, and global route has a folder name
    // that does not follow the "... Stage" pattern of the others.
    const CASE cases[] = {
        {FIT2_ENV::LATE_PLACE, true, DEV_FAMILY_GENERIC, false, k_place, true, "Place Stage", "top.fit.place.rpt",
         "Fitter Place Stage Report for top"},
        {FIT2_ENV::EARLY_PLACE, true, DEV_FAMILY_GENERIC, false, k_place, false, "Early Place Stage",
         "top.fit.early_place.rpt", "Fitter Early Place Stage Report for top"},
        {FIT2_ENV::PLACE, false, DEV_FAMILY_GENERIC, false, k_place, false, "Place Stage", "top.fit.place.rpt",
         "Fitter Place Stage Report for top"},
        {FIT2_ENV::ROUTE, true, DEV_FAMILY_GENERIC, false,
         {RPT_PANEL_PLL_DELAY_CHAIN, RPT_PANEL_DELAY_CHAIN, RPT_PANEL_ROUTING_USAGE_SUMMARY, RPT_PANEL_MESSAGES}, true,
         "Route Stage", "top.fit.route.rpt", "Fitter Route Stage Report for top"},
        {FIT2_ENV::FINALIZE, true, DEV_FAMILY_GENERIC, false, finalize, true, "Finalize Stage",
         "top.fit.finalize.rpt", "Fitter Finalize Stage Report for top"},
        {FIT2_ENV::FINALIZE, true, DEV_FAMILY_SARNDEL, true, finalize_all, true, "Finalize Stage",
         "top.fit.finalize.rpt", "Fitter Finalize Stage Report for top"},
        {FIT2_ENV::GLOBAL_ROUTE, true, DEV_FAMILY_GENERIC, false, {RPT_PANEL_MESSAGES}, true, "GR Stage Rpt",
         "top.fit.global_route.rpt", "Fitter Global Route Stage Report for top"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.file);
        // Gives each row a fresh environment and cleared configuration. The temporary folder and
        // m_main survive this, so the files are deleted just below and the main folder is emptied
        // at the end of the loop.
        TearDown();
        SetUp();
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.path()))
            std::filesystem::remove(entry.path());
        // With a table already present, the check that the stage folder is the last object also
        // shows that it was appended behind existing content.
        m_main.add_object_to_list(rdb_create_table("Fitter Summary"));
        m_env->set_ok(c.ok);
        // The family reaches the report through the command-line override; the facade's own family
        // stays generic in all rows.
        ACF_MANAGER::get_acf_manager()->set_command_line_family_override(
            c.family == DEV_FAMILY_SARNDEL ? "Sarndel" : "");
        if (c.pof_id)
            cfg_set_on("fit2_rpt_gen_pr_pof_id");
        RECORDING_SINK sink;
        EXPECT_TRUE(write_per_stage_fit_report(&m_main, c.stage, &m_facade, sink, nullptr));

        // Stops the test on a different count, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(sink.collected.size(), c.panels.size());
        for (size_t i = 0; i < c.panels.size(); ++i)
        {
            EXPECT_EQ(sink.collected[i].panel, c.panels[i]) << i;
            EXPECT_EQ(sink.collected[i].ok, c.flag) << i;
            EXPECT_EQ(sink.collected[i].folder, c.folder) << i;
        }
        ASSERT_FALSE(m_main.get_objects().empty());
        const RDB_OBJECT *last = m_main.get_objects().back();
        EXPECT_EQ(last->get_name(), c.folder);
        EXPECT_EQ(rdb_get_folder_flag(static_cast<const RDB_FOLDER_OBJECT *>(last)), 1);
        // Compares the whole folder, so a second file written by the same stage would fail the
        // row.
        EXPECT_EQ(files(), std::vector<std::string>{c.file});
        EXPECT_NE(kvtest::read_file(m_dir.path() / c.file).find(c.title), std::string::npos);
        // The list is read again on each turn because removal changes it. Without this, a "Place
        // Stage" folder from one row would still be there for the next row that uses the name.
        while (!m_main.get_objects().empty())
            m_main.remove_object_from_list(m_main.get_objects().front());
    }
}

// The routing results move into the route stage; in the block-based mode
// only the listed tables directly inside them are emptied and annotated.
TEST_F(Fit2StageReports, RouteMovesResultsAndClearsBbicTables)
{
    for (CUT_RPT_REPORT_MODE mode : {CUT_RPT_REPORT_MODE::DEFAULT, CUT_RPT_REPORT_MODE::BBIC})
    {
        RDB_FOLDER_OBJECT main("Fitter");
        // The hold folder gets three objects: a listed table, an unlisted one, and a nested folder
        // with a listed table one level deeper. Only the first may lose its row in block-based
        // mode.
        auto *hold = new RDB_FOLDER_OBJECT(RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_FOLDER);
        RDB_TABLE_OBJECT *summary = rdb_create_table(RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_TBL);
        summary->add_row(rdb_create_row({"a", "1"}));
        hold->add_object_to_list(summary);
        RDB_TABLE_OBJECT *other = rdb_create_table("Other");
        other->add_row(rdb_create_row({"b", "2"}));
        hold->add_object_to_list(other);
        // The inner table carries a listed name, so its row surviving shows that the clearing does
        // not descend into subfolders.
        auto *nested = new RDB_FOLDER_OBJECT("Nested");
        RDB_TABLE_OBJECT *deep = rdb_create_table(RDB_GR_CONGESTION_REGIONS_SUMMARY_TABLE_NAME);
        deep->add_row(rdb_create_row({"c", "3"}));
        nested->add_object_to_list(deep);
        hold->add_object_to_list(nested);
        main.add_object_to_list(hold);
        // A second folder to move, again with a listed table directly inside, so that the clearing
        // is seen in both moved folders.
        auto *gr = new RDB_FOLDER_OBJECT(RDB_GR_RPT_NAME);
        RDB_TABLE_OBJECT *congestion = rdb_create_table(RDB_GR_CONGESTION_PEAK_WIRE_DETAILS_TABLE_NAME);
        congestion->add_row(rdb_create_row({"d", "4"}));
        gr->add_object_to_list(congestion);
        main.add_object_to_list(gr);

        RECORDING_SINK sink;
        sink.mode = mode;
        EXPECT_TRUE(write_per_stage_fit_report(&main, FIT2_ENV::ROUTE, &m_facade, sink, nullptr));
        // Both result folders have left the main folder; only the stage folder remains.
        EXPECT_EQ(stage_object_names(&main), std::vector<std::string>{"Route Stage"});
        const auto *stage = static_cast<const RDB_FOLDER_OBJECT *>(main.find_object("Route Stage"));
        // The stage's own panels come first, in the order of the route row above: 45, 44, 60 and
        // 69 are the PLL delay chain, delay chain, routing usage and messages panels. The moved
        // folders follow, hold timing before global router.
        EXPECT_EQ(stage_object_names(stage), (std::vector<std::string>{"panel 45", "panel 44", "panel 60", "panel 69",
                                                             RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_FOLDER,
                                                             RDB_GR_RPT_NAME}));
        const bool bbic = mode == CUT_RPT_REPORT_MODE::BBIC;
        // Reads the tables through the pointers taken before the call, so it relies on the very
        // same objects having been moved and not copied. The one row becomes 0 rows plus the
        // footer in block-based mode, and stays 1 row with an empty footer otherwise.
        EXPECT_EQ(summary->get_number_of_rows(), bbic ? 0 : 1);
        EXPECT_EQ(summary->get_footer(), bbic ? RDB_BBIC_REPORT_NOT_SHOWN : "");
        EXPECT_EQ(congestion->get_number_of_rows(), bbic ? 0 : 1);
        EXPECT_EQ(other->get_number_of_rows(), 1);
        EXPECT_EQ(deep->get_number_of_rows(), 1);
    }
}

// Finalize deletes a hold-timing folder left behind and moves the
// global-router report; retime and fastforward complete folders made before.
TEST_F(Fit2StageReports, FinalizeRetimeAndFastforwardFolders)
{
    m_main.add_object_to_list(new RDB_FOLDER_OBJECT(RDB_REC_DELAY_ADDED_FOR_HOLD_TIMING_SUMMARY_FOLDER));
    // A table here, where the route case uses a folder: finalize picks the router report by its
    // name.
    m_main.add_object_to_list(rdb_create_table(RDB_GR_RPT_NAME));
    RECORDING_SINK sink;
    write_per_stage_fit_report(&m_main, FIT2_ENV::FINALIZE, &m_facade, sink, nullptr);
    EXPECT_EQ(stage_object_names(&m_main), std::vector<std::string>{"Finalize Stage"});
    EXPECT_NE(static_cast<RDB_FOLDER_OBJECT *>(m_main.find_object("Finalize Stage"))->find_object(RDB_GR_RPT_NAME),
              nullptr);

    // The number of debug messages so far, which is also the index of the next one; this singles
    // out what the retime call adds.
    const size_t before = msg_recorded_debug().size();
    // A missing retiming folder is not a failure: the call returns true, leaves a debug line and
    // writes no file.
    EXPECT_TRUE(write_per_stage_fit_report(&m_main, FIT2_ENV::RETIME, &m_facade, sink, nullptr));
    ASSERT_EQ(msg_recorded_debug().size(), before + 1);
    EXPECT_EQ(msg_recorded_debug()[before].text, "Cannot find Retiming Folder");
    EXPECT_EQ(files(), std::vector<std::string>{"top.fit.finalize.rpt"});

    // These two folders must exist before the reports are written: fastforward and retime add to
    // them and do not start their own in the main folder.
    m_main.add_object_to_list(new RDB_FOLDER_OBJECT(RDB_RTM_FAST_FORWARD_FOLDER_NAME));
    m_main.add_object_to_list(new RDB_FOLDER_OBJECT("Retime Stage"));
    // Drops the finalize requests, so that the two entries checked below belong to fastforward and
    // retime.
    sink.collected.clear();
    EXPECT_TRUE(write_per_stage_fit_report(&m_main, FIT2_ENV::FASTFORWARD, &m_facade, sink, nullptr));
    EXPECT_TRUE(write_per_stage_fit_report(&m_main, FIT2_ENV::RETIME, &m_facade, sink, nullptr));
    ASSERT_EQ(sink.collected.size(), 2u);
    EXPECT_EQ(sink.collected[0].folder, "Fastforward Stage");
    EXPECT_EQ(sink.collected[1].folder, "Retime Stage");
    // "Fastforward Stage" received a panel but is not directly in the main folder, and "Retime
    // Stage" appears once, so the folder made before was reused.
    EXPECT_EQ(stage_object_names(&m_main),
              (std::vector<std::string>{"Finalize Stage", RDB_RTM_FAST_FORWARD_FOLDER_NAME, "Retime Stage"}));
    EXPECT_NE(kvtest::read_file(m_dir.path() / "top.fit.fastforward.rpt").find("Fitter Fastforward Stage Report for top"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "top.fit.retime.rpt"));

    // A stage without a value is a programming error and raises an internal error; it is not
    // reported through the return value.
    EXPECT_INTERNAL_ERROR(write_per_stage_fit_report(&m_main, FIT2_ENV::NONE, &m_facade, sink, nullptr),
                          "FIT2_ENV::STAGE should have a value!");
}

// A stage reported twice in one run keeps one folder of its name: the later.
TEST_F(Fit2StageReports, RepeatedStageReplacesItsFolder)
{
    RECORDING_SINK sink;
    write_per_stage_fit_report(&m_main, FIT2_ENV::PLAN, &m_facade, sink, nullptr);
    // Marks the position between the two reports. The final order, with this table first, shows
    // that the old folder is removed and the new one appended, not put in the old one's place.
    m_main.add_object_to_list(rdb_create_table("After Plan"));
    write_per_stage_fit_report(&m_main, FIT2_ENV::PLAN, &m_facade, sink, nullptr);
    EXPECT_EQ(stage_object_names(&m_main), (std::vector<std::string>{"After Plan", "Plan Stage"}));
    // Two runs of 46 panels make 92 requests, yet the folder that remains holds 46 tables: nothing
    // of the first run is carried over.
    EXPECT_EQ(sink.collected.size(), 92u);
    EXPECT_EQ(stage_object_names(static_cast<RDB_FOLDER_OBJECT *>(m_main.find_object("Plan Stage"))).size(), 46u);
}

// Without a stored flow report nothing is written.
TEST_F(Fit2StageReports, NoFlowReportNoStageReport)
{
    // Emptied here because the store does not belong to the fixture and may hold a report from an
    // earlier case.
    RDB_REPORT::free_all_reports();
    EXPECT_FALSE(fit2_write_stage_report(&m_facade, FIT2_ENV::PLACE));
    // A null facade is accepted and gives the same false.
    EXPECT_FALSE(fit2_write_stage_report(nullptr, FIT2_ENV::PLACE));
    EXPECT_TRUE(files().empty());
}

// A stage report file that cannot be written fails the stage's report; an
// output folder not yet made is made.
TEST_F(Fit2StageReports, StageReportFileInTheOutputFolder)
{
    RECORDING_SINK sink;
    // A regular file used as a parent folder: nothing can be created below it, whatever rights the
    // user has.
    std::ofstream(m_dir.path() / "blocked") << "a file";
    gen_set_project_output_directory((m_dir.path() / "blocked" / "reports").string());
    EXPECT_FALSE(write_per_stage_fit_report(&m_main, FIT2_ENV::PLAN, &m_facade, sink, nullptr));
    // Neither "new" nor "reports" exists, so two levels have to be made.
    gen_set_project_output_directory((m_dir.path() / "new" / "reports").string());
    EXPECT_TRUE(write_per_stage_fit_report(&m_main, FIT2_ENV::PLAN, &m_facade, sink, nullptr));
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir.path() / "new" / "reports" / "top.fit.plan.rpt"));
}

// Each revision's stage report keeps the whole revision name: two revisions
// in one output folder, whatever dots or blanks their names hold, keep
// separate files.
TEST_F(Fit2StageReports, StageReportsOfRevisionsStayApart)
{
    RECORDING_SINK sink;
    // Names that collide or change if they are treated as file names with an extension: cutting
    // "rev.v2" at its last dot would leave "rev", the name of the first revision. The other two
    // test leading dots and a blank.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    std::vector<std::string> expected;
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        // Each revision gets its own facade and main folder, while the output folder stays the
        // same, so only the file names keep the reports apart.
        FAMILY_FACADE facade(revision);
        RDB_FOLDER_OBJECT main("Fitter");
        msg_clear_recorded();
        EXPECT_TRUE(write_per_stage_fit_report(&main, FIT2_ENV::PLAN, &facade, sink, nullptr));
        EXPECT_TRUE(kvtest::posted_lines().empty());
        expected.push_back(revision + ".fit.plan.rpt");
    }
    // files() returns sorted names, and the revisions are not listed in that order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
    for (const std::string &revision : revisions)
    {
        const std::string text = kvtest::read_file(m_dir.path() / (revision + ".fit.plan.rpt"));
        // Takes the first line alone and compares it in full, so a shortened or altered revision
        // name in the title is caught as well.
        const std::string title = text.substr(0, text.find('\n'));
        EXPECT_EQ(title, "Fitter Plan Stage Report for " + revision);
    }
    // A revision that names no file writes none: the stage's report fails
    // with the characters that make it so.
    FAMILY_FACADE outside("../top");
    // The slash would lead the file out of the output folder. The name is refused before anything
    // is written, as the unchanged file list confirms.
    RDB_FOLDER_OBJECT main("Fitter");
    msg_clear_recorded();
    EXPECT_FALSE(write_per_stage_fit_report(&main, FIT2_ENV::PLAN, &outside, sink, nullptr));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (20002): Character / is illegal"});
    EXPECT_EQ(files(), expected);
}

// A stage or ECO report that cannot be written fails with an error naming
// the file and the reason; the old file stays.
TEST_F(Fit2StageReports, ReportsThatCannotBeWrittenAreNamed)
{
    RECORDING_SINK sink;
    const std::filesystem::path plan = m_dir.path() / "top.fit.plan.rpt";
    const std::filesystem::path eco = m_dir.path() / "top.fit.eco.rpt";
    // Both files exist beforehand, so the case can tell a failed write that keeps the old text
    // from one that truncates it.
    kvtest::write_file(plan, "old plan report");
    kvtest::write_file(eco, "old eco report");
    RDB_REPORT::free_all_reports();
    // The ECO report is read from the stored report of "top", so the store must be set up; the
    // stage report works on m_main and does not need it.
    initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::SYNTHESIZED), KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::PLANNED),
                   true);
    RDB_FOLDER_OBJECT *fitter = RDB_REPORT::get_report("top", fit2_fitter_report_type())->get_main_folder();
    // The change folder needs a table, because an empty one writes no report and the write would
    // never be tried.
    rdb_get_folder_by_name(fitter, RDB_ECO_CHANGE_FOLDER_NAME, true)->add_object_to_list(rdb_create_table("ECO Changes"));
    struct CASE
    {
        const char *what;
        std::function<bool()> write;
        std::filesystem::path file;
        const char *old_text;
    };
    const CASE cases[] = {
        {"stage report", [&] { return write_per_stage_fit_report(&m_main, FIT2_ENV::PLAN, &m_facade, sink, nullptr); },
         plan, "old plan report"},
        {"ECO change report", [] { return fit2_write_eco_change_report("top"); }, eco, "old eco report"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        msg_clear_recorded();
        {
            // The title line of the plan report alone has 32 characters, so a limit of 16 stops
            // the write. The limit ends with this block, before the results are read.
            kvtest::SCOPED_FILE_SIZE_LIMIT limit(16);
            EXPECT_FALSE(c.write());
        }
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (20036): Can't write file \"" +
                                                                   c.file.string() + "\" -- File too large"});
        EXPECT_EQ(kvtest::read_file(c.file), c.old_text);
    }
    // The same two names as before: a failed write leaves no partial or temporary file next to the
    // old one.
    EXPECT_EQ(files(), (std::vector<std::string>{"top.fit.eco.rpt", "top.fit.plan.rpt"}));
    RDB_REPORT::free_all_reports();
}

// The final report's resource refresh by snapshot and stored locations, the
// preserved-assignments folder kept only when filled.
TEST_F(Fit2StageReports, FinalReportResourceRefresh)
{
    // Each row pairs a snapshot and the clustering mark with three results: the panels built
    // again, whether the resource tables are updated in place, and whether the placer's mark is
    // set afterwards.
    struct CASE
    {
        int snapshot;
        bool clustering;
        std::vector<P> panels; // before the preserved-assignments panel
        bool updated;
        bool placer_mark;
    };
    // The first five of the place panels, in the same order.
    const std::vector<P> rebuild = {RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED,
                                    RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED, RPT_PANEL_REGION_CONSTRAINTS,
                                    RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED,
                                    RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED};
    // From placed onward the existing tables are updated, and from routed onward the placer's mark
    // is set too. An early placed run rebuilds the five panels only if clustering stored
    // locations; fastforward does neither, even with clustering set.
    const CASE cases[] = {
        {KHD_SNAPSHOT_BASE::EARLY_PLACED, false, {}, false, false},
        {KHD_SNAPSHOT_BASE::PLACED, false, {}, true, false},
        {KHD_SNAPSHOT_BASE::ROUTED, false, {}, true, true},
        {KHD_SNAPSHOT_BASE::FINALIZED, false, {}, true, true},
        {KHD_SNAPSHOT_BASE::EARLY_PLACED, true, rebuild, false, false},
        {KHD_SNAPSHOT_BASE::FASTFORWARD, true, {}, false, false},
    };
    m_frame.set_facade(new FAMILY_FACADE);
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.snapshot);
        RDB_REPORT::free_all_reports();
        // These marks are static, so the one set in the routed and finalized rows would otherwise
        // still be seen in the rows after them.
        CUT_RPT_ATOM_LOCATIONS::reset();
        CUT_RPT_ATOM_LOCATIONS::set_clustering_stored_block_locations(c.clustering);
        initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::SYNTHESIZED), KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::PLANNED),
                       true);
        RDB_FOLDER_OBJECT *main = RDB_REPORT::get_report("top", fit2_fitter_report_type())->get_main_folder();
        auto *place = new RDB_FOLDER_OBJECT("Place Stage");
        // One table with the name of a resource panel and one with an unrelated name, to tell a
        // targeted removal from emptying the folder.
        place->add_object_to_list(rdb_create_table("Fitter Resource Usage Summary"));
        place->add_object_to_list(rdb_create_table("Kept"));
        main->add_object_to_list(place);

        RECORDING_SINK sink;
        // Keeps the requested folders empty, which the removal check at the end of the loop needs.
        sink.file_tables = false;
        create_fitter_reports(RDB_REPORT::get_report("top", fit2_flow_report_type()), &m_facade,
                              KHD_SNAPSHOT(static_cast<KHD_SNAPSHOT_BASE::ENUM>(c.snapshot)), false,
                              [&sink](RDB_FOLDER_OBJECT *, CUT_RPT_REPORT_MODE) { return forward_to(sink); });
        std::vector<P> expected = c.panels;
        // Requested in every row, after any rebuilt panels.
        expected.push_back(RPT_PANEL_PRESERVED_ASSIGNMENTS);
        ASSERT_EQ(sink.collected.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(sink.collected[i].panel, expected[i]) << i;
        EXPECT_EQ(sink.updated, c.updated ? std::vector<std::string>{"Place Stage"} : std::vector<std::string>{});
        EXPECT_EQ(CUT_RPT_ATOM_LOCATIONS::did_placer_store_block_locations(), c.placer_mark);
        // In the rebuild row the old resource table is removed and the sink files no new one, so
        // only "Kept" is left: 1. The other rows keep both tables: 2.
        EXPECT_EQ(stage_object_names(place).size(), c.clustering && !c.panels.empty() ? 1u : 2u);
        EXPECT_EQ(main->find_object(RDB_PRESERVED_ASSIGNMENTS_TABLE_NAME), nullptr) << "empty folder removed";
    }
    CUT_RPT_ATOM_LOCATIONS::reset();
    m_frame.set_facade(nullptr);
}

// The final report's equation file is no part of the report: one that
// cannot be written is a warning naming it with the writer's reason, and
// the report goes on; one written is the only message-free case.
TEST_F(Fit2StageReports, EquationFileThatCannotBeWrittenIsAWarning)
{
    CDB_ATOM_NETLIST netlist;
    // The atom is given no location, so its line in the equation file reads "lut_a @ unplaced".
    netlist.add_node("lut_a", CDB_ATOM_TYPE_DSP);
    // The chip refers to a local netlist while the facade belongs to the fixture, so the link is
    // cleared again before the test returns.
    m_facade.chip().set_atom_netlist(&netlist);
    m_frame.set_facade(new FAMILY_FACADE);
    const std::filesystem::path eqn = m_dir.path() / "top.fit.eqn";
    // Frees and sets up the store on each call, so every run reports on the same starting state
    // and differs only in whether the equation file can be written.
    const auto run = [this] {
        RDB_REPORT::free_all_reports();
        initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::SYNTHESIZED),
                       KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::PLANNED), true);
        RECORDING_SINK sink;
        create_fitter_reports(RDB_REPORT::get_report("top", fit2_flow_report_type()), &m_facade,
                              KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::FINALIZED), false,
                              [&sink](RDB_FOLDER_OBJECT *, CUT_RPT_REPORT_MODE) { return forward_to(sink); });
    };
    msg_clear_recorded();
    // A run with nothing in the way comes first: it posts no line, so a line seen in the loop
    // below is due to the failure.
    run();
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
    EXPECT_EQ(kvtest::read_file(eqn), "lut_a @ unplaced\n");
    for (const kvtest::WRITE_FAILURE_KIND kind : kvtest::k_write_failure_kinds)
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(kind));
        // Not every kind of failure can be produced on every machine; those that cannot are
        // skipped and do not fail the test.
        if (!kvtest::FAILED_WRITE::possible(kind))
            continue;
        // remove_all takes a file or a folder and does not mind a missing path, so the start is
        // the same whatever the previous turn left there.
        std::filesystem::remove_all(eqn);
        msg_clear_recorded();
        std::string reason;
        {
            // The failure lasts for this block only. Its reason is read while it is in force and
            // kept outside, because the expected message is built after the block.
            kvtest::FAILED_WRITE failure(kind, eqn);
            reason = failure.reason();
            run();
        }
        // Compares the complete list, so the warning must be the only line: the rest of the report
        // went through without a complaint.
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Warning (20431): The equation file \"" + eqn.string() +
                                           "\" could not be written -- " + reason});
        std::filesystem::remove_all(eqn);
        std::filesystem::remove(eqn.string() + ".elsewhere");
    }
    RDB_REPORT::free_all_reports();
    m_facade.chip().set_atom_netlist(nullptr);
    m_frame.set_facade(nullptr);
}

// One switch read more than two million times is an internal error; exactly
// two million passes.
TEST_F(Fit2StageReports, TooManySwitchReads)
{
    RDB_FOLDER_OBJECT flow("Flow");
    m_frame.set_facade(new FAMILY_FACADE);
    // The access counts are shared by the whole process; they are cleared before and after so that
    // reads made by other tests do not count.
    cfg_clear_usage();
    // Sets the counter directly in place of two million real reads. The limit itself still passes,
    // so the check is "greater than" and not "at least".
    cfg_set_access_count("hot_switch", 2000000);
    write_fitter_reports(&m_main, &flow, "");
    cfg_set_access_count("hot_switch", 2000001);
    EXPECT_INTERNAL_ERROR(write_fitter_reports(&m_main, &flow, ""),
                          "INI variable hot_switch was accessed 2000001 times in the fitter.  Please fix this.");
    cfg_clear_usage();
    m_frame.set_facade(nullptr);
}

// The switch that disables the check is read once per process, so a fresh
// process shows it.
TEST_F(Fit2StageReports, TooManySwitchReadsDisabled)
{
    // In this style the child starts the test program again and runs only this test. A forked
    // child would inherit the switch value already read by the test before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Reaching the last statements is the proof: an internal error would end the child without
    // "passed" and exit code 0. _Exit leaves at once, without running destructors or exit handlers
    // in the child.
    EXPECT_EXIT(
        {
            RDB_FOLDER_OBJECT flow("Flow");
            m_frame.set_facade(new FAMILY_FACADE);
            cfg_set_on("kfit_disable_access_too_many_times_ini_ie");
            cfg_set_access_count("hot_switch", 2000001);
            write_fitter_reports(&m_main, &flow, "");
            std::fprintf(stderr, "passed\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "passed");
}

// An ECO flow's change folder becomes its own report file; an empty or
// missing one writes nothing.
TEST_F(Fit2StageReports, EcoChangeReport)
{
    RDB_REPORT::free_all_reports();
    initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::SYNTHESIZED), KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::PLANNED),
                   true);
    // Called before the test asks for the change folder and again when it holds nothing; neither
    // call may write a file, which is checked once after both.
    fit2_write_eco_change_report("top");
    RDB_FOLDER_OBJECT *main = RDB_REPORT::get_report("top", fit2_fitter_report_type())->get_main_folder();
    RDB_FOLDER_OBJECT *eco = rdb_get_folder_by_name(main, RDB_ECO_CHANGE_FOLDER_NAME, true);
    fit2_write_eco_change_report("top");
    EXPECT_TRUE(files().empty());
    // One table is enough to make the folder count as filled, and the third call writes the file.
    eco->add_object_to_list(rdb_create_table("ECO Changes"));
    fit2_write_eco_change_report("top");
    EXPECT_EQ(files(), std::vector<std::string>{"top.fit.eco.rpt"});
    EXPECT_NE(kvtest::read_file(m_dir.path() / "top.fit.eco.rpt").find("Fitter ECO Change Report for top"),
              std::string::npos);
    RDB_REPORT::free_all_reports();
}

// The whole final report: without a stored flow report nothing; at
// fastforward only the flow report's file, else the fitter's files too, the
// ECO change report in an ECO flow at final, and the flow log gets the
// command line. An output folder not yet made is made; one that cannot be
// written fails the report.
TEST_F(Fit2StageReports, FinalReportFiles)
{
    // Removes any report from an earlier case, so the first call finds none and must return false
    // without writing.
    RDB_REPORT::free_all_reports();
    EXPECT_FALSE(fit2_write_fitter_report(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::FINALIZED), false));
    EXPECT_TRUE(files().empty());

    // The state of the output folder before the report is written: present, missing together with
    // its parent, or impossible to make because the parent is a file.
    enum OUTPUT
    {
        MADE,
        NOT_YET_MADE,
        BLOCKED_BY_A_FILE,
    };
    struct CASE
    {
        const char *what;
        int snapshot;
        bool eco;
        OUTPUT output;
        bool result;
        std::vector<std::string> files;
    };
    // The routed row has the ECO flow on and a filled change folder but expects no ECO file, so
    // the flow flag alone is not enough. The file lists are in sorted order, as the names read
    // back are sorted.
    const CASE cases[] = {
        {"fastforward", KHD_SNAPSHOT_BASE::FASTFORWARD, false, MADE, true, {"top.flow.rpt"}},
        {"final", KHD_SNAPSHOT_BASE::FINALIZED, false, MADE, true, {"top.fit.rpt", "top.flow.rpt"}},
        {"final, ECO flow", KHD_SNAPSHOT_BASE::FINALIZED, true, MADE, true,
         {"top.fit.eco.rpt", "top.fit.rpt", "top.flow.rpt"}},
        {"routed, ECO flow", KHD_SNAPSHOT_BASE::ROUTED, true, MADE, true,
         {"top.fit.rpt", "top.flow.rpt"}},
        {"output folder not yet made", KHD_SNAPSHOT_BASE::FINALIZED, false, NOT_YET_MADE, true,
         {"top.fit.rpt", "top.flow.rpt"}},
        {"output folder blocked", KHD_SNAPSHOT_BASE::FINALIZED, false, BLOCKED_BY_A_FILE, false, {}},
        {"output folder blocked, fastforward", KHD_SNAPSHOT_BASE::FASTFORWARD, false, BLOCKED_BY_A_FILE, false, {}},
    };
    m_frame.set_facade(new FAMILY_FACADE);
    cfg_clear_usage();
    kexe_set_command_line("kfit top --rev=top");
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The previous row may have left "out" as a folder with files or as a plain file;
        // remove_all clears both.
        std::filesystem::remove_all(m_dir.path() / "out");
        const std::filesystem::path out = m_dir.path() / "out" / "reports";
        if (c.output == MADE)
            std::filesystem::create_directories(out);
        if (c.output == BLOCKED_BY_A_FILE)
            std::ofstream(m_dir.path() / "out") << "a file";
        gen_set_project_output_directory(out.string());
        // Set in every row, since the value stays in force after the call, and put back to false
        // after the loop.
        fit2_set_recompile_eco_flow(c.eco);
        initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::RETIMED),
                       KHD_SNAPSHOT(static_cast<KHD_SNAPSHOT_BASE::ENUM>(c.snapshot)), true);
        RDB_FOLDER_OBJECT *main = RDB_REPORT::get_report("top", fit2_fitter_report_type())->get_main_folder();
        // Filled in every row, so that a missing ECO file is due to the flow or the snapshot and
        // never to an empty folder.
        rdb_get_folder_by_name(main, RDB_ECO_CHANGE_FOLDER_NAME, true)
            ->add_object_to_list(rdb_create_table("ECO Changes"));
        // Taken after the set-up, so the one extra store belongs to the report call. It is
        // expected in the blocked rows too: the fitter report is stored even if its files cannot
        // be written.
        const int stores = rdb_get_report_store_count("top", fit2_fitter_report_type());
        EXPECT_EQ(fit2_write_fitter_report(&m_facade, KHD_SNAPSHOT(static_cast<KHD_SNAPSHOT_BASE::ENUM>(c.snapshot)),
                                           false),
                  c.result);
        EXPECT_EQ(rdb_get_report_store_count("top", fit2_fitter_report_type()), stores + 1);
        std::vector<std::string> written;
        // False when "out" is a file, which leaves the list empty, as the blocked rows expect.
        if (std::filesystem::is_directory(out))
        {
            for (const auto &entry : std::filesystem::directory_iterator(out))
                written.push_back(entry.path().filename().string());
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files);
        if (c.result)
        {
            // Read only in the rows that succeed, because the blocked ones have no flow file to
            // look into.
            const std::string flow = kvtest::read_file(out / "top.flow.rpt");
            EXPECT_NE(flow.find("kfit top --rev=top\n"), std::string::npos) << flow;
        }
        RDB_REPORT::free_all_reports();
    }
    fit2_set_recompile_eco_flow(false);
    kexe_set_command_line("");
    m_frame.set_facade(nullptr);
}

// The flow summary's processing status after a run: 1 when it went well, 2
// after a failed stage; a fastforward report leaves it alone.
TEST_F(Fit2StageReports, FlowSummaryStatusFollowsTheRun)
{
    struct CASE
    {
        const char *what;
        int snapshot;
        bool ok;
        // An empty list means that no such refresh may happen at all, which is the expectation for
        // fastforward even after a failed stage.
        std::vector<int> statuses; // of the type-1 summary refreshes
    };
    const CASE cases[] = {
        {"successful run", KHD_SNAPSHOT_BASE::FINALIZED, true, {1}},
        {"failed stage", KHD_SNAPSHOT_BASE::FINALIZED, false, {2}},
        {"failed stage, fastforward", KHD_SNAPSHOT_BASE::FASTFORWARD, false, {}},
    };
    m_frame.set_facade(new FAMILY_FACADE);
    const std::filesystem::path out = m_dir.path() / "out";
    std::filesystem::create_directories(out);
    gen_set_project_output_directory(out.string());
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        const KHD_SNAPSHOT snapshot(static_cast<KHD_SNAPSHOT_BASE::ENUM>(c.snapshot));
        // The run's outcome reaches the report through the environment, not as an argument; false
        // here takes the place of a stage that failed.
        m_env->set_ok(c.ok);
        initialize_rdb(&m_facade, KHD_SNAPSHOT(KHD_SNAPSHOT_BASE::RETIMED), snapshot, true);
        // Cleared after the store is set up and just before the report is written, so that only
        // refreshes made by the report are counted.
        cut_rpt_clear_summary_updates();
        fit2_write_fitter_report(&m_facade, snapshot, false);
        std::vector<int> statuses;
        for (const CUT_RPT_SUMMARY_UPDATE &u : cut_rpt_summary_updates())
        {
            // Refreshes of other summary types may be recorded as well; they are not part of this
            // check.
            if (u.summary_type == 1)
                statuses.push_back(u.status);
        }
        EXPECT_EQ(statuses, c.statuses);
        RDB_REPORT::free_all_reports();
    }
    m_env->set_ok(true);
    m_frame.set_facade(nullptr);
}
// A design of one input pin on a bonded pad of a part with a pin-out file.
void add_one_pin(PIN_TABLE_FIXTURE &f)
{
    f.basic().set_family_enum(static_cast<DEV_FAMILY_ENUM>(51));
    f.device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{"DRV16F672C6"}));
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    DEV_PKG_INFO *pkg = f.device->get_pkg_info();
    pads->set_int_data(4, 4);
    pkg->set_bank_vccio_voltage(1, DEV_VOLTAGE_3_3V);
    const int pad = pads->add_pad("A1_0", 1000, 1);
    pads->get_pad(pad)->set_bool_data(0, true);
    const int pin = pkg->add_pin("A1");
    pkg->set_pin_bool_data(pin, 0, true);
    // The link is made in both directions: the package maps the pin to the pad, and the pad's
    // integer entry 1 holds the pin's index.
    pkg->add_pin_pad(pin, pad);
    pads->get_pad(pad)->set_int_data(1, pin);
    // The atom sits on the pad through its location index: 1000, the base given to add_pad, plus
    // the index that call returned. With index 0 the location is 1000.
    kvfixtures::add_io_pin(*f.nl, "d_in", CDB_PORT_DIRECTION_INPUT).pad->set_location_index(1000 + pad);
}

// An output folder that the project's setting names but no run has made yet:
// the plan stage's pin-out file (written while its panels are collected) and
// the stage report (written after them) both land in it.
TEST_F(Fit2StageReports, TheOutputFolderIsMadeBeforeThePinOutFileIsWritten)
{
    // A plain file that the third row uses as a parent folder, so that folder cannot be made.
    kvtest::write_file(m_dir.path() / "blocked", "a file");
    struct CASE
    {
        const char *folder; // below the test's folder
        bool made;
    };
    const CASE cases[] = {
        {"output", true},
        {"output2/pins", true},
        {"blocked/output", false},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.folder);
        // A new device and netlist for each row, so the pin added below is the only one.
        PIN_TABLE_FIXTURE f(51, 50);
        add_one_pin(f);
        const std::filesystem::path out = m_dir.path() / c.folder;
        gen_set_project_output_directory(out.string());
        msg_clear_recorded();
        RDB_FOLDER_OBJECT main("Fitter");
        // Declared outside the block because it is checked after the manager and the sink are
        // gone.
        bool written = false;
        {
            // The real manager is needed here: the pin-out file is written while it collects the
            // plan panels, which a recording sink would not do.
            RPT_MANAGER manager(&f.facade, &main, CUT_RPT_REPORT_MODE::DEFAULT);
            FIT2_MANAGER_SINK sink(manager);
            written = write_per_stage_fit_report(&main, FIT2_ENV::PLAN, &f.facade, sink, nullptr);
        }
        EXPECT_EQ(written, c.made);
        if (c.made)
        {
            EXPECT_TRUE(kvtest::posted_lines().empty()) << ::testing::PrintToString(kvtest::posted_lines());
            // Both files must be there, and nothing else in the folder.
            EXPECT_EQ(kvtest::folder_entries(out), (std::vector<std::string>{"top.fit.plan.rpt", "top.pin"}));
            EXPECT_NE(kvtest::read_file(out / "top.pin").find("d_in"), std::string::npos);
        }
        else
        {
            // A folder below a file cannot be made: each file's error names
            // it, and the stage report fails.
            const std::string pin = (out / "top.pin").string();
            const std::string report = (out / "top.fit.plan.rpt").string();
            // The order of the two lines follows the order of the writes: the pin-out file is
            // tried during collection, the stage report after it. The pin-out failure is only a
            // warning; the error belongs to the stage report, whose failure makes the call return
            // false.
            EXPECT_EQ(kvtest::posted_lines(),
                      (std::vector<std::string>{"Warning (21640): The pin-out file \"" + pin +
                                   "\" could not be written -- Not a directory. The report's pin table is complete.",
                               "Error (20036): Can't write file \"" + report + "\" -- Not a directory"}));
        }
    }
}
} // namespace
