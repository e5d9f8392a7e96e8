/*
 * Drives the fitter's database expert through load, commit, report and unload on a small stored
 * design, and checks the snapshots, files, messages and process-wide objects that each step leaves
 * behind. Most tests build a FIT2_EXPERT_FIXTURE, which supplies the store, the settings and the
 * expert; they load first, and usually commit before they write a report or go on to a later
 * stage. The rule tests need no load: they ask a bare expert, or one whose held state is put in
 * through a small subclass. Posted messages and save counts are shared by the whole process, so
 * several tests clear the messages or compare counts around the step they examine.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cmp_facade.h"
#include "fit2_commands.h"
#include "fit2_database_expert_fixture.h"
#include "fit2_reports.h"
#include "kcu_facade_util.h"
#include "khd_database.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "kvfacade_settable.h"
#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "netlistedits/netlistedits.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"
#include "atomutils/atomutils_report.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "siliconutils/siliconutils.h"

namespace
{
using S = FIT2_ENV::STAGE;
using SNAP = KHD_SNAPSHOT_BASE;

// The expert with its held state set directly, for the stage rules.
class EXPERT_PROBE : public FIT2_DATABASE_EXPERT_KDB
{
public:
    // Writes the held state as it comes, so that a test can pair any design, output snapshot and
    // facade without running a load. The caller keeps the design: the test that uses this destroys
    // it by name afterwards.
    void hold(KHD_DESIGN *design, KHD_SNAPSHOT output, CMP_FACADE *facade)
    {
        m_khd_design = design;
        m_output_ss = output;
        m_facade = facade;
    }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so a missing copy shows up as a mismatch against the expected text.
std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A plain substring match over the whole line, in the order of the posted lines. "Error" therefore
// collects every error line, while a number in brackets such as "(20274)" picks out one message.
std::vector<std::string> lines_with(const std::string &needle)
{
    std::vector<std::string> out;
    for (const std::string &line : kvtest::posted_lines())
    {
        if (line.find(needle) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

// The expert here holds no design, so these are the answers that follow from the stage and the
// settings alone. That is why finalize reads routed in this table; the cases where it reads
// retimed need a held design and have a table of their own.
TEST(Fit2DatabaseExpertRules, StagesReadAndWriteTheirSnapshots)
{
    struct ROW
    {
        S stage;
        bool gr_after_early_place;
        SNAP::ENUM input;
        SNAP::ENUM output;
    };
    // Global route stands twice: its output is placed either way, and the switch only moves its
    // input from placed back to early_placed. The last row casts 42, which is none of the named
    // stages above, to show that an unknown stage answers NONE for both snapshots.
    const ROW rows[] = {
        {S::NONE, false, SNAP::NONE, SNAP::SYNTHESIZED},
        {S::PLAN, false, SNAP::SYNTHESIZED, SNAP::PLANNED},
        {S::EARLY_PLACE, false, SNAP::PLANNED, SNAP::EARLY_PLACED},
        {S::LATE_PLACE, false, SNAP::EARLY_PLACED, SNAP::PLACED},
        {S::PLACE, false, SNAP::PLANNED, SNAP::PLACED},
        {S::GLOBAL_ROUTE, false, SNAP::PLACED, SNAP::PLACED},
        {S::GLOBAL_ROUTE, true, SNAP::EARLY_PLACED, SNAP::PLACED},
        {S::ROUTE, false, SNAP::PLACED, SNAP::ROUTED},
        {S::RETIME, false, SNAP::ROUTED, SNAP::RETIMED},
        {S::FASTFORWARD, false, SNAP::ROUTED, SNAP::FASTFORWARD},
        {S::FINALIZE, false, SNAP::ROUTED, SNAP::FINALIZED},
        {static_cast<S>(42), false, SNAP::NONE, SNAP::NONE},
    };
    FIT2_DATABASE_EXPERT_KDB expert;
    for (const ROW &row : rows)
    {
        // Settings outlive a row. Without this, gr_after_early_place set for the seventh row would
        // still be on for the rows after it.
        cfg_clear_all_values();
        if (row.gr_after_early_place)
            cfg_set_on("gr_after_early_place");
        EXPECT_EQ(expert.get_input_snapshot(row.stage), KHD_SNAPSHOT(row.input)) << row.stage;
        EXPECT_EQ(expert.get_output_snapshot(row.stage), KHD_SNAPSHOT(row.output)) << row.stage;
    }
    cfg_clear_all_values();
    // An expert that has loaded nothing has no facade yet, but its flag already answers true.
    EXPECT_EQ(expert.get_facade(), nullptr);
    EXPECT_TRUE(expert.query_flag());
}

// Finalize reads retimed where the design is retimed in the flow.
TEST(Fit2DatabaseExpertRules, FinalizeReadsRetimedWhereRetimingApplies)
{
    // Two sources can decide whether retiming applies. Before a load has completed it is the
    // project's family; afterwards it is the facade's family together with the retimer setting.
    // Each row fills both, so that the one which should not count is seen to be ignored.
    struct ROW
    {
        const char *what;
        const char *project_family;
        bool held;                 // a design is held
        bool loaded;               // a load has completed
        bool retimer;              // the facade's flow runs the retimer
        int base_family;           // of the facade
        const char *switch_on;     // "fit2_finalize_try_retime" or "force_disable_flux_retimer"
        // The snapshots the store holds, which the sample design is written with.
        std::vector<std::string> stored;
        SNAP::ENUM input;
    };
    // The rows work in pairs that differ in one thing. The second and third change only the
    // project family, and the input goes from retimed to routed. In the loaded rows the project
    // family is Drovenal throughout, yet the facade's PELLISH family with the retimer on gives
    // retimed. With fit2_finalize_try_retime the store decides: {"routed"} gives routed,
    // {"routed", "retimed"} gives retimed.
    const ROW rows[] = {
        {"no design", "Sarndel", false, false, false, 0, nullptr, {"synthesized"}, SNAP::ROUTED},
        {"first load, retiming family", "Sarndel", true, false, false, 0, nullptr, {"synthesized"}, SNAP::RETIMED},
        {"first load, other family", "Drovenal", true, false, false, 0, nullptr, {"synthesized"}, SNAP::ROUTED},
        {"loaded, retimer on", "Drovenal", true, true, true, DEV_FAMILY_PELLISH, nullptr, {"routed"}, SNAP::RETIMED},
        {"loaded, retimer off", "Drovenal", true, true, false, DEV_FAMILY_PELLISH, nullptr, {"routed"},
         SNAP::ROUTED},
        {"loaded, no retiming family", "Drovenal", true, true, true, DEV_FAMILY_DROVENAL, nullptr, {"routed"},
         SNAP::ROUTED},
        {"try retime, routed compiled", "Drovenal", true, true, true, DEV_FAMILY_PELLISH, "fit2_finalize_try_retime",
         {"routed"}, SNAP::ROUTED},
        {"try retime, retimed compiled", "Drovenal", true, true, true, DEV_FAMILY_PELLISH,
         "fit2_finalize_try_retime", {"routed", "retimed"}, SNAP::RETIMED},
        {"retimer disabled, nothing compiled", "Drovenal", true, true, true, DEV_FAMILY_PELLISH,
         "force_disable_flux_retimer", {"synthesized"}, SNAP::RETIMED},
    };
    for (const ROW &row : rows)
    {
        kvfixtures::STORED_DESIGN layout = fit2_sample_design(row.stored);
        layout.family = row.project_family;
        FIT2_EXPERT_FIXTURE f(layout, {{"FAMILY", row.project_family}});
        TEST_CMP_FACADE_SETTABLE facade;
        facade.set_families(row.base_family, row.base_family);
        // This setting is static and not part of the fixture, so it is turned off again below,
        // before the next row starts.
        CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(row.retimer);
        if (row.switch_on != nullptr)
            cfg_set_on(row.switch_on);
        EXPERT_PROBE probe;
        KHD_DESIGN *design = row.held ? KHD_ROOT::get().create_design("probe") : nullptr;
        // NONE as the held output is how the expert sees that no load has completed; ROUTED stands
        // for a finished one.
        probe.hold(design, row.loaded ? SNAP::ROUTED : SNAP::NONE, &facade);
        EXPECT_EQ(probe.get_input_snapshot(S::FINALIZE), KHD_SNAPSHOT(row.input)) << row.what;
        CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(false);
        // The design is registered by name in the process-wide root. It has to go before the next
        // row creates another "probe".
        if (design != nullptr)
            KHD_ROOT::get().destroy_design("probe");
    }
}

// The caller owns what the factory returns and deletes it. The choice is made from the setting at
// the moment of the call, so the expert made before the switch is the plain one and the one made
// after it is the reporting variant.
TEST(Fit2DatabaseExpertRules, FactoryMakesTheReportingVariantOnRequest)
{
    // No fixture is built here, so the test resets the process state itself, before it starts and
    // again at the end, to keep the switch from reaching later tests.
    fit2_reset_process_state();
    FIT2_DATABASE_EXPERT *plain = fit2_create_database_expert();
    EXPECT_EQ(dynamic_cast<FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING *>(plain), nullptr);
    delete plain;
    cfg_set_on("fit2_testing_mock_db_expert_kdb_reporting");
    FIT2_DATABASE_EXPERT *mock = fit2_create_database_expert();
    ASSERT_NE(dynamic_cast<FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING *>(mock), nullptr);
    // The reporting variant answers false to both report calls even though nothing has been
    // loaded.
    EXPECT_FALSE(mock->write_fitter_report());
    EXPECT_FALSE(mock->write_per_stage_report(S::PLAN));
    delete mock;
    fit2_reset_process_state();
}

// The pin state list's file names are the revision's in lower case.
TEST(Fit2DatabaseExpertLoad, PinStateListCopiedUnderTheLowerCaseRevisionName)
{
    // The stored design and the fixture both get the mixed-case "Top_Rev", while the file that
    // synthesis leaves is "top_rev.map.psl". The load has to lower the case for the source name
    // and for the target name alike.
    kvfixtures::STORED_DESIGN layout = fit2_sample_design();
    layout.revision = "Top_Rev";
    FIT2_EXPERT_FIXTURE f(layout, {{"FAMILY", "Drovenal"}}, true, "Top_Rev");
    std::filesystem::create_directories(f.db_file(""));
    std::ofstream(f.db_file("top_rev.map.psl")) << "pin state list\n";
    ASSERT_TRUE(f.load(S::PLAN)) << testing::PrintToString(kvtest::posted_lines());
    EXPECT_EQ(read_file(f.db_file("top_rev.cmp.psl")), "pin state list\n");
    // On a file system that tells case apart this shows that no second copy was made under the
    // revision's own spelling.
    EXPECT_FALSE(std::filesystem::exists(f.db_file("Top_Rev.cmp.psl")));
}

// One load call does all of what follows: it reads synthesized, sets up the facade and the
// netlist-edit state, copies synthesis's files and moves the design on to planned. No commit is
// made here, so each check is about the load alone.
TEST(Fit2DatabaseExpertLoad, FirstLoadForPlanLoadsSynthesizedAndCommitsPlanned)
{
    FIT2_EXPERT_FIXTURE f;
    std::filesystem::create_directories(f.db_file(""));
    std::ofstream(f.db_file("top.map.psl")) << "pin state list\n";
    // An old copy is planted so that the load has to replace it. The journal below gets no old
    // copy, which covers the case where the target does not exist yet.
    std::ofstream(f.db_file("top.cmp.psl")) << "stale\n";
    std::ofstream(f.db_file("top.map.ldb")) << "synthesis journal\n";
    ASSERT_TRUE(f.load(S::PLAN)) << testing::PrintToString(kvtest::posted_lines());
    EXPECT_TRUE(f.has_debug_line("Loading KHD design from \"synthesized\" snapshot"));
    EXPECT_EQ(f.expert().get_current_input_snapshot(), KHD_SNAPSHOT(SNAP::SYNTHESIZED));
    EXPECT_EQ(f.expert().get_current_output_snapshot(), KHD_SNAPSHOT(SNAP::PLANNED));
    ASSERT_NE(f.expert().get_design(), nullptr);
    // The held design already stands at the output snapshot after the load; the commit later
    // writes that snapshot and does not move the design to it.
    EXPECT_EQ(f.expert().get_design()->get_db_utils().get_current_snapshot(), KHD_SNAPSHOT(SNAP::PLANNED));
    EXPECT_EQ(f.expert().get_part(), "DRV16F672C6");
    EXPECT_EQ(f.expert().get_family(), DEV_FAMILY_DROVENAL);
    // The facade is the frame's and the holder's.
    EXPECT_NE(f.expert().get_facade(), nullptr);
    // One facade is shared by the expert, the process-wide holder and the environment. A second
    // facade in any of the three would let settings made through one go unseen by the others.
    EXPECT_EQ(f.expert().get_facade(), KCU_FACADE_UTIL::get_instance()->get_facade());
    EXPECT_EQ(f.env->get_facade(), f.expert().get_facade());
    // The fitter's copy of the logic database.
    EXPECT_EQ(read_file(f.db_file("top.cmp.psl")), "pin state list\n");
    // Written whole: nothing beside the files.
    EXPECT_EQ(kvtest::folder_entries(f.db_file("")), (std::vector<std::string>{"top.cmp.ldb", "top.cmp.psl", "top.map.ldb", "top.map.psl"}));
    // The journal goes from top.map.ldb to top.cmp.ldb with its content unchanged.
    EXPECT_EQ(read_file(f.db_file("top.cmp.ldb")), "synthesis journal\n");
    ASSERT_NE(LOGDB_DATABASE::get_database(), nullptr);
    EXPECT_EQ(LOGDB_DATABASE::get_database()->get_type(), 2);
    // The netlist-edit state covers the top netlist.
    ASSERT_NE(AMM_ATOM_MOD_MANAGER::get(), nullptr);
    EXPECT_EQ(AMM_ATOM_MOD_MANAGER::get()->get_flow(), 0);
    // The partition summary is in the fitter report.
    RDB_REPORT *fit = RDB_REPORT::get_report("top", fit2_fitter_report_type());
    // The report is used through the pointer in the next check, so the test has to stop here if
    // there is none.
    ASSERT_NE(fit, nullptr);
    EXPECT_NE(fit->get_main_folder()->find_object(fit->get_main_folder()->get_name() + " " +
                                                  RDB_SYNTH_PARTITION_SUMMARY),
              nullptr);
    // Started once and none left alive: the load ends what it starts, and does so within the call.
    EXPECT_EQ(MPP_ROOT::get_start_count(), 1);
    EXPECT_EQ(MPP_ROOT::get_live_count(), 0);
    // Up to route the stored timing netlist is stale.
    EXPECT_EQ(TDB_MANAGER::get()->get_disk_delete_count(), 1);
    EXPECT_TRUE(TDB_MANAGER::get()->is_khd_enabled());
    EXPECT_TRUE(hdb_is_get_global_namespace_function_disabled());
    // The load can succeed and still post an error, so the posted lines are checked apart from its
    // answer.
    EXPECT_TRUE(lines_with("Error").empty()) << testing::PrintToString(kvtest::posted_lines());
}

// Each row turns on at most one option of a plan load and names the snapshot that must be read. It
// also says whether the partition summary belongs in the fitter report; only the pdp row goes
// without it.
TEST(Fit2DatabaseExpertLoad, LoadVariantsAsTable)
{
    struct ROW
    {
        const char *what;
        bool incremental;
        bool pdp;
        bool seeded;
        const char *loaded_line;
        bool summary;
    };
    const ROW rows[] = {
        {"plain", false, false, false, "Loading KHD design from \"synthesized\" snapshot", true},
        {"incremental", true, false, false, "Loading KHD design from \"planned\" snapshot", true},
        {"pdp", false, true, false, "Loading KHD design from \"synthesized\" snapshot", false},
        {"seed 0", false, false, true, "Loading KHD design from \"synthesized\" snapshot", true},
    };
    for (const ROW &row : rows)
    {
        // Both snapshots are stored for every row. The plain row thus shows that planned is passed
        // over although it is there, and the incremental row has a planned snapshot to start from.
        FIT2_EXPERT_FIXTURE f(fit2_sample_design({"synthesized", "planned"}));
        unsigned seed = 0;
        // The seed goes in by pointer, and null means that none was given. Zero is therefore a
        // real seed, which the last row relies on.
        ASSERT_TRUE(f.load(S::PLAN, "", row.seeded ? &seed : nullptr, row.incremental, row.pdp))
            << row.what << testing::PrintToString(kvtest::posted_lines());
        EXPECT_TRUE(f.has_debug_line(row.loaded_line)) << row.what;
        EXPECT_EQ(f.expert().is_pdp_mode(), row.pdp) << row.what;
        RDB_FOLDER_OBJECT *main = RDB_REPORT::get_report("top", fit2_fitter_report_type())->get_main_folder();
        EXPECT_EQ(main->find_object(main->get_name() + " " + RDB_SYNTH_PARTITION_SUMMARY) != nullptr, row.summary)
            << row.what;
        // The seed is looked up in the revision's settings, where the load stores it as text: 0
        // becomes "0". Without a seed the option must be absent, not present with a default value.
        const HDB_OPTION *seed_option = f.expert().get_facade()->get_revision_section()->find_single_option(843);
        if (row.seeded)
        {
            ASSERT_NE(seed_option, nullptr) << row.what;
            EXPECT_EQ(seed_option->get_string_value(), "0");
            EXPECT_TRUE(f.has_debug_line("Setting seed (KDB) \"0\""));
        }
        else
        {
            EXPECT_EQ(seed_option, nullptr) << row.what;
        }
    }
}

// Both dumps are asked for in one load and land in the fixture's folder. The first is checked by
// its presence only, the netlist dump also by a pin name of the sample design.
TEST(Fit2DatabaseExpertLoad, DebugDumpsOfTheFirstLoad)
{
    FIT2_EXPERT_FIXTURE f;
    cfg_set_on("dump_all_dtraits");
    cfg_set_on("fit2_dump_initial_netlist");
    ASSERT_TRUE(f.load(S::PLAN));
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "dtrait_dump_at_fit_load"));
    const std::string dump = read_file(f.dir.path() / "fit2_initial_netlist.dump");
    EXPECT_NE(dump.find("p0_pin_in"), std::string::npos) << dump;
}

// A debug dump of the first load that cannot be written (a folder holds its
// name) fails the load with an error naming it; the folder stays.
TEST(Fit2DatabaseExpertLoad, DebugDumpsThatCannotBeWrittenFailTheLoad)
{
    struct CASE
    {
        const char *setting;
        const char *file;
    };
    // Each case turns on one dump and blocks that dump's file, so the error can come from that
    // write alone.
    for (const CASE &c : {CASE{"dump_all_dtraits", "dtrait_dump_at_fit_load"},
                          CASE{"fit2_dump_initial_netlist", "fit2_initial_netlist.dump"}})
    {
        SCOPED_TRACE(c.setting);
        FIT2_EXPERT_FIXTURE f;
        cfg_set_on(c.setting);
        const std::filesystem::path file = f.dir.path() / c.file;
        // A folder in the file's place stops the write for every user. Taking away write
        // permission would not do, since root can write all the same.
        std::filesystem::create_directory(file);
        EXPECT_FALSE(f.load(S::PLAN));
        const std::vector<std::string> posted = kvtest::posted_lines();
        const std::string error = "Error (20036): Can't write file \"" + file.string() + "\" -- Is a directory";
        // Other lines may be posted around the error, so it is looked for among them, but as a
        // whole line with the full path and the system's reason.
        EXPECT_NE(std::find(posted.begin(), posted.end(), error), posted.end()) << testing::PrintToString(posted);
        EXPECT_TRUE(std::filesystem::is_directory(file));
        // Cleared before the next case, so that only one dump is asked for at a time.
        cfg_clear_value(c.setting);
    }
}

// The map journal is copied for the fitter under the whole revision name,
// each revision's beside the others'; a journal that is no regular file
// fails the load, named, and one that cannot be written (or whose old copy
// cannot be removed) fails it too, the pin state list's old copy left as it
// was.
TEST(Fit2DatabaseExpertLoad, PinStateListsOfRevisionsAndFailedCopies)
{
    // Names with dots show that the suffix is added to the whole revision name. A copy that cut at
    // the last dot would turn "rev.v2" into "rev.cmp.psl"; the right target is "rev.v2.cmp.psl".
    // "..x" does the same for a name that begins with dots.
    for (const std::string revision : {"rev", "rev.v2", "..x"})
    {
        SCOPED_TRACE(revision);
        kvfixtures::STORED_DESIGN layout = fit2_sample_design();
        layout.revision = revision;
        FIT2_EXPERT_FIXTURE f(layout, {{"FAMILY", "Drovenal"}}, true, revision);
        std::filesystem::create_directories(f.db_file(""));
        kvtest::write_file(f.db_file(revision + ".map.psl"), "list of " + revision + "\n");
        // Another revision's copy in the same folder.
        kvtest::write_file(f.db_file("other.cmp.psl"), "other's\n");
        ASSERT_TRUE(f.load(S::PLAN)) << testing::PrintToString(kvtest::posted_lines());
        EXPECT_EQ(read_file(f.db_file(revision + ".cmp.psl")), "list of " + revision + "\n");
        // A revision's load must leave the copy of another revision in the same folder alone.
        EXPECT_EQ(read_file(f.db_file("other.cmp.psl")), "other's\n");
    }

    // Both of synthesis's files the fitter starts from: the pin state list
    // and the entry journal (whose old copy is removed before the copy).
    enum KIND
    {
        FOLDER,
        // A plain open of a named pipe for reading waits until somebody writes to it. The load has
        // to look at the kind of file first, or this row would hang and not fail.
        FIFO,
        // The source is an ordinary file, but the write of its copy breaks off at a file size
        // limit.
        FULL_DISK,
        // The target is a folder with a file in it, so the old copy cannot be removed.
        TARGET_FOLDER,
    };
    struct ROW
    {
        const char *from;
        const char *to;
        KIND kind;
    };
    // The same three faults are tried on both files. The blocked target is tried on the journal
    // only, because that is the copy whose old file is removed first.
    const ROW rows[] = {
        {"top.map.psl", "top.cmp.psl", FOLDER},        {"top.map.psl", "top.cmp.psl", FIFO},
        {"top.map.psl", "top.cmp.psl", FULL_DISK},     {"top.map.ldb", "top.cmp.ldb", FOLDER},
        {"top.map.ldb", "top.cmp.ldb", FIFO},          {"top.map.ldb", "top.cmp.ldb", FULL_DISK},
        {"top.map.ldb", "top.cmp.ldb", TARGET_FOLDER},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(std::string(row.from) + " " + std::to_string(row.kind));
        FIT2_EXPERT_FIXTURE f;
        std::filesystem::create_directories(f.db_file(""));
        const std::string from = f.db_file(row.from);
        const std::string to = f.db_file(row.to);
        const bool journal = std::string(row.to) == "top.cmp.ldb";
        if (row.kind == FOLDER)
            std::filesystem::create_directory(from);
        if (row.kind == FIFO)
        {
            ASSERT_EQ(mkfifo(from.c_str(), 0600), 0);
        }
        if (row.kind == FULL_DISK)
            kvtest::write_file(from, "a file longer than the limit\n");
        // Writing a file below the target's path turns the target into a folder that is not empty,
        // and removing it then fails with "Directory not empty". For the pin state list an old
        // copy is planted instead, to see whether it survives.
        if (row.kind == TARGET_FOLDER)
            kvtest::write_file(std::filesystem::path(to) / "inside", "");
        else if (!journal)
            kvtest::write_file(to, "stale\n");
        bool loaded = true;
        {
            // The limit covers the load only. It lives in this block so that it is gone before the
            // checks below, and it is optional so that the other rows run without one. The source
            // is 29 bytes long, so a limit of 8 cuts its copy short.
            std::optional<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (row.kind == FULL_DISK)
                limit.emplace(8);
            loaded = f.load(S::PLAN);
        }
        EXPECT_FALSE(loaded);
        // A fault on the writing side names the target with the system's reason; a source that is
        // no regular file is named itself, and the target does not appear.
        const std::string error =
            row.kind == FULL_DISK       ? "Error (20036): Can't write file \"" + to + "\" -- File too large"
            : row.kind == TARGET_FOLDER ? "Error (20036): Can't write file \"" + to + "\" -- Directory not empty"
                                        : "Error (20037): Can't read file -- \"" + from + "\" is not a regular file";
        const std::vector<std::string> posted = kvtest::posted_lines();
        EXPECT_NE(std::find(posted.begin(), posted.end(), error), posted.end()) << testing::PrintToString(posted);
        // A failed copy must not leave a short or empty file where a complete one stood, so the
        // old list is compared in full. The journal gives no such promise, as its old copy is
        // removed before the copying starts.
        if (!journal)
        {
            EXPECT_EQ(read_file(to), "stale\n");
        }
    }
}

// The fitter's journal is copied by the replacing writer: a copy it refuses
// fails the load with the writer's own reason (here a link at the journals'
// folder that another user made, which the writer does not follow), not
// the system's words for its errno.
TEST(Fit2DatabaseExpertLoad, AJournalCopyRefusedByTheWriterSaysItsReason)
{
    // Giving a file to another user needs root, so for anyone else the case cannot be set up and
    // is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link takes root";
    FIT2_EXPERT_FIXTURE f;
    const std::filesystem::path shared = f.dir.path() / "shared_db";
    const std::filesystem::path db = f.dir.path() / "db";
    kvtest::write_file(shared / "top.map.ldb", "synthesis journal\n");
    // The fixture's own folder has to go first, because the link takes its name. From here on
    // every path under db leads through the link into shared_db.
    std::filesystem::remove_all(db);
    std::filesystem::create_directory_symlink(shared, db);
    // lchown changes the owner of the link itself; chown would follow it and change the folder
    // behind it.
    ASSERT_EQ(::lchown(db.c_str(), 4242, 4242), 0);
    const std::string journal = f.db_file("top.cmp.ldb").string();
    std::string reason;
    // The writer is asked directly, before the load, for its answer to the same path. An empty
    // target means refusal, and the reason it fills in becomes part of the expected error, so the
    // two texts cannot drift apart.
    EXPECT_EQ(fio_replacing_target(journal, &reason), "");
    EXPECT_FALSE(f.load(S::PLAN));
    const std::vector<std::string> posted = kvtest::posted_lines();
    const std::string error = "Error (20036): Can't write file \"" + journal + "\" -- " + reason;
    EXPECT_NE(std::find(posted.begin(), posted.end(), error), posted.end()) << testing::PrintToString(posted);
    // Looks in the real folder, past the link, to show that nothing was written through it.
    EXPECT_FALSE(std::filesystem::exists(shared / "top.cmp.ldb"));
}

// An option that a user set on the pin's user-visible name has to end up on the instance the pin
// really has. An option that instance already carries wins, and the user's value for it then stays
// where it was.
TEST(Fit2DatabaseExpertLoad, UserPinOptionsMoveToThePinsOwnInstance)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    KHD_PARTITION &top = f.expert().get_design()->get_top_partition();
    HDB_INSTANCE_NAME *root = top.get_hdb().get_design_root();
    HDB_INSTANCE_NAME *own = root->create_child("pin_in_pad");
    HDB_INSTANCE_NAME *user = root->create_child("data_in");
    CDB_ATOM_NODE *pin = nullptr;
    // Takes the first pin among the top partition's own atoms; which pin it is does not matter,
    // since its names are set by the test.
    for (CDB_ATOM_NODE *atom : top.get_netlist().nodes(CDB_TRAVERSE::LOCAL))
    {
        if (atom->is_pin() && pin == nullptr)
            pin = atom;
    }
    ASSERT_NE(pin, nullptr);
    pin->set_instance_name(own);
    // The move finds the user's instance through this link from the pin, so the link must be made
    // before the call. It is cleared only after the move.
    CUT_ATOM_IO::set_user_pin_iname(pin, user);
    // Both instances hold this option, which is the conflict case: "kept" must stay on the pin's
    // own instance. Option 1001 is on the user's side only and is the one that moves.
    own->set_string_option(ACF_VARIABLE_TYPE_FAMILY, "kept");
    user->set_string_option(ACF_VARIABLE_TYPE_FAMILY, "not moved");
    user->set_string_option(1001, "LVDS");
    // The load has posted debug lines of its own. They are cleared so that the list compared below
    // holds the move's line and nothing else.
    msg_clear_recorded();
    fit2_move_user_pin_options();
    CUT_ATOM_IO::clear_user_pin_inames();
    EXPECT_EQ(own->find_single_option(ACF_VARIABLE_TYPE_FAMILY)->get_string_value(), "kept");
    ASSERT_NE(own->find_single_option(1001), nullptr);
    EXPECT_EQ(own->find_single_option(1001)->get_string_value(), "LVDS");
    // Moved, not copied: the option must be gone from the user's instance.
    EXPECT_EQ(user->find_single_option(1001), nullptr);
    EXPECT_NE(user->find_single_option(ACF_VARIABLE_TYPE_FAMILY), nullptr);
    EXPECT_EQ(f.debug_lines(),
              std::vector<std::string>{"Moving option from top|data_in to top|pin_in_pad for assignment 1001 = LVDS"});
}

// When synthesis left no pin state list, the load still succeeds but removes the fitter's old
// copy, which would otherwise pass for the present one. A source that is there but is no regular
// file fails the load instead.
TEST(Fit2DatabaseExpertLoad, MissingMapFileRemovesTheStaleFitterCopy)
{
    FIT2_EXPERT_FIXTURE f;
    std::filesystem::create_directories(f.db_file(""));
    std::ofstream(f.db_file("top.cmp.psl")) << "stale\n";
    ASSERT_TRUE(f.load(S::PLAN));
    EXPECT_FALSE(std::filesystem::exists(f.db_file("top.cmp.psl")));
}

// Each row breaks one precondition of the device and expects one error. An empty part means that
// none was asked for, and the chip family is the one the stored design was synthesized for, if it
// differs from the settings.
TEST(Fit2DatabaseExpertLoad, DeviceChecksPostTheirMessages)
{
    struct ROW
    {
        const char *what;
        const char *settings_family;
        const char *chip_family;
        const char *part;
        const char *switch_on;
        // DEV_DEVICE_INVALID here means that the row leaves every device installed.
        DEV_DEVICE_ENUM uninstalled;
        std::vector<std::string> errors;
    };
    // The checks have an order, and some rows need a switch to get past an earlier one. Drovenal E
    // is turned down with 11788 unless fit2_all_family_tcl_fitter_support is on, so the row for
    // its unsupported part turns it on to reach 11789. The two family rows differ only in the
    // part: without one the message is 11783, with DRV16F672C6 it is 11782 and names the part.
    const ROW rows[] = {
        {"auto", "Drovenal", "", "auto", nullptr, DEV_DEVICE_INVALID,
         {"Error (11785): Use of the AUTO device part is not supported for family Drovenal. Ensure a valid device "
          "part is selected before running the Fitter."}},
        {"AUTO any case", "Drovenal", "", "AuTo", nullptr, DEV_DEVICE_INVALID,
         {"Error (11785): Use of the AUTO device part is not supported for family Drovenal. Ensure a valid device "
          "part is selected before running the Fitter."}},
        {"no part", "Drovenal", "", "XYZ", nullptr, DEV_DEVICE_INVALID,
         {"Error (11778): Device part \"XYZ\" is illegal"}},
        {"uninstalled", "Drovenal", "", "DRV45F1152I5", nullptr, DEV_DEVICE_DRV45,
         {"Error (11789): The device \"DRV45\" is not valid as not all the required device files are installed"}},
        {"unsupported part", "Drovenal E", "", "DRE50F484C8", "fit2_all_family_tcl_fitter_support",
         DEV_DEVICE_INVALID,
         {"Error (11789): The device \"DRE50\" is not valid as not all the required device files are installed"}},
        {"no Tcl fitter", "Drovenal E", "", "", nullptr, DEV_DEVICE_INVALID,
         {"Error (11788): Interactive use of the Korvane Fitter (korvane_fit) is not supported using the device "
          "family Drovenal E"}},
        {"other synthesized family", "Drovenal", "Drovenal E", "", "fit2_all_family_tcl_fitter_support",
         DEV_DEVICE_INVALID,
         {"Error (11783): Analysis and Synthesis (korvane_map) must be run using device family Drovenal before "
          "running the Fitter (korvane_fit)"}},
        {"other synthesized family with part", "Drovenal", "Drovenal E", "DRV16F672C6",
         "fit2_all_family_tcl_fitter_support", DEV_DEVICE_INVALID,
         {"Error (11782): Analysis and Synthesis (korvane_map) must be run using device family Drovenal before "
          "running the Fitter (korvane_fit) with device part DRV16F672C6"}},
    };
    for (const ROW &row : rows)
    {
        kvfixtures::STORED_DESIGN layout = fit2_sample_design();
        layout.family = row.settings_family;
        layout.chip_family = row.chip_family;
        FIT2_EXPERT_FIXTURE f(layout, {{"FAMILY", row.settings_family}});
        if (row.switch_on != nullptr)
            cfg_set_on(row.switch_on);
        if (row.uninstalled != DEV_DEVICE_INVALID)
            DEV_PART_MANAGER::get().set_device_installed(row.uninstalled, false);
        EXPECT_FALSE(f.load(S::PLAN, row.part)) << row.what;
        // The part manager is shared by the process. The one device that a row takes away is put
        // back right after the load, before any check, so that later rows and tests find it
        // installed.
        DEV_PART_MANAGER::get().set_device_installed(DEV_DEVICE_DRV45, true);
        // Compares the whole list of errors, so a second error that merely follows from the first
        // would fail the row too.
        EXPECT_EQ(lines_with("Error"), row.errors) << row.what;
        // A refused load must not count as done: the output snapshot stays NONE, as before any
        // load.
        EXPECT_EQ(f.expert().get_current_output_snapshot(), KHD_SNAPSHOT(SNAP::NONE)) << row.what;
    }
}

// The counterpart of the "no Tcl fitter" row above: the same family and no part, but with the
// switch on the load goes through.
TEST(Fit2DatabaseExpertLoad, TclFitterSwitchAdmitsEveryFamily)
{
    kvfixtures::STORED_DESIGN layout = fit2_sample_design();
    layout.family = "Drovenal E";
    FIT2_EXPERT_FIXTURE f(layout, {{"FAMILY", "Drovenal E"}});
    cfg_set_on("fit2_all_family_tcl_fitter_support");
    EXPECT_TRUE(f.load(S::PLAN)) << testing::PrintToString(kvtest::posted_lines());
    EXPECT_TRUE(lines_with("(11788)").empty());
}

// The last argument leaves out the tool frame, and the facade can only be made with one. The load
// then answers false with a debug line.
TEST(Fit2DatabaseExpertLoad, WithoutAFrameTheLoadFailsCleanly)
{
    FIT2_EXPERT_FIXTURE f(fit2_sample_design(), {{"FAMILY", "Drovenal"}}, false);
    EXPECT_FALSE(f.load(S::PLAN));
    EXPECT_TRUE(f.has_debug_line("No tool frame: the facade cannot be created"));
    // Nothing posted: the netlist command posts its own error then.
    EXPECT_TRUE(lines_with("Error").empty());
    EXPECT_EQ(f.expert().get_facade(), nullptr);
    // Unloading after a load that failed early has to work as well, and must leave no design
    // behind.
    f.unload();
    EXPECT_FALSE(KHD_ROOT::get().has_design(""));
}

TEST(Fit2DatabaseExpertLoad, HeldDesignMovesOnlyFromItsOutput)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    // Finalize reads routed while planned is held; an incremental later load
    // cannot be served either. The design stays where it was.
    EXPECT_TRUE(f.env->set_stage(nullptr, S::FINALIZE));
    // The first load's lines are dropped, so that the checks below see only what the two refused
    // loads say.
    msg_clear_recorded();
    // Planned is held and finalize reads routed, so the design cannot be moved. The refusal is a
    // false answer and a debug line, not an error.
    EXPECT_FALSE(f.expert().load(S::FINALIZE, "", nullptr, false, false, false));
    EXPECT_TRUE(f.has_debug_line(
        "Cannot move KHD design from \"planned\" to \"routed\" snapshot: the stage does not read the held snapshot"));
    // Place does read planned, so the snapshot rule alone would let this one through; it is the
    // incremental flag that cannot be served with a design already held.
    EXPECT_FALSE(f.expert().load(S::PLACE, "", nullptr, false, true, false));
    // The expert's record and the design's own snapshot are checked apart, as a refused move could
    // change one and not the other.
    EXPECT_EQ(f.expert().get_current_output_snapshot(), KHD_SNAPSHOT(SNAP::PLANNED));
    EXPECT_EQ(f.expert().get_design()->get_db_utils().get_current_snapshot(), KHD_SNAPSHOT(SNAP::PLANNED));
    EXPECT_TRUE(lines_with("Error").empty());
}

// A second load with a design already held does not read the store again. It says "Moving", not
// "Loading", and goes on from planned, the output of plan and the input of place, to placed.
TEST(Fit2DatabaseExpertLoad, PlaceMovesThePlannedDesignOn)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    ASSERT_TRUE(f.expert().commit(true, false, false));
    ASSERT_TRUE(f.load(S::PLACE)) << testing::PrintToString(kvtest::posted_lines());
    EXPECT_TRUE(f.has_debug_line("Moving KHD design to \"planned\" snapshot"));
    EXPECT_EQ(f.expert().get_current_input_snapshot(), KHD_SNAPSHOT(SNAP::PLANNED));
    EXPECT_EQ(f.expert().get_current_output_snapshot(), KHD_SNAPSHOT(SNAP::PLACED));
    EXPECT_EQ(f.expert().get_design()->get_db_utils().get_current_snapshot(), KHD_SNAPSHOT(SNAP::PLACED));
}

TEST(Fit2DatabaseExpertCommit, CommitCasesAsTable)
{
    // What commit answers, whether a state was saved, and how the design is marked are separate
    // results, and the rows show that they do not follow from one another.
    struct ROW
    {
        const char *what;
        bool ok;
        bool force_disable;
        bool global_route;
        bool result;
        bool written;
        bool good;
        bool post_commit_check;
    };
    // A failed stage is still written and commit still answers true; only the good marks are
    // withheld. With commits disabled the answer is false and nothing is saved, yet the old marks
    // are taken away all the same. Global route answers true without saving or marking anything;
    // its output is placed, the same snapshot as its input.
    const ROW rows[] = {
        {"good stage", true, false, false, true, true, true, true},
        {"failed stage", false, false, false, true, true, false, false},
        {"commit disabled", true, true, false, false, false, false, false},
        {"global route", true, false, true, true, false, true, false},
    };
    // The post-commit check reads its switch: a count far above every other
    // switch's shows each read.
    const char *const post_check_switch = "check_for_no_fxpi_reg_connections";
    // The query names only the most read switch and gives its count. If another switch leads, the
    // answer is 0, which counts as not read.
    auto post_check_reads = [post_check_switch] {
        std::string name;
        const uint64_t count = cfg_get_single_most_accessed_ini(name);
        return name == post_check_switch ? count : 0;
    };
    for (const ROW &row : rows)
    {
        FIT2_EXPERT_FIXTURE f;
        ASSERT_TRUE(f.load(S::PLAN)) << row.what;
        if (row.global_route)
        {
            // Global route needs a placed design, so plan and place are loaded and committed
            // first. Their messages and saves come before the counts taken below.
            ASSERT_TRUE(f.expert().commit(true, false, false));
            ASSERT_TRUE(f.load(S::PLACE));
            ASSERT_TRUE(f.expert().commit(true, false, false));
            f.env->set_stage(nullptr, S::GLOBAL_ROUTE);
            ASSERT_TRUE(f.expert().load(S::GLOBAL_ROUTE, "", nullptr, false, false, false))
                << testing::PrintToString(f.debug_lines());
        }
        if (row.force_disable)
            cfg_set_on("force_disable_commit");
        KHD_DESIGN &design = *f.expert().get_design();
        HDB_NAMESPACE &flat = design.get_flat_state().get_hdb();
        // Both marks are set, as for a design compiled before and now being compiled again. A good
        // commit must keep COMPILED and drop STARTED, and a failed one must drop both.
        flat.set_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
        flat.set_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED);
        // Taken after all the preparation, so that only saves made by the commit under test raise
        // the count.
        const int saves = kdb_get_state_save_count();
        // Starts the switch at 1000000000, so a single read takes it past that number and the
        // check below sees it. With no read it stays exactly there, and the comparison is false.
        cfg_set_access_count(post_check_switch, 1000000000);
        EXPECT_EQ(f.expert().commit(row.ok, false, false), row.result) << row.what;
        EXPECT_EQ(post_check_reads() > 1000000000, row.post_commit_check) << row.what;
        // Put back to 0, or the switch would go on leading the access counts after this row.
        cfg_set_access_count(post_check_switch, 0);
        EXPECT_EQ(kdb_get_state_save_count() > saves, row.written) << row.what;
        if (!row.global_route)
        {
            EXPECT_EQ(design.get_flat_state().get_chip_db()->is_netlist_good(), row.good) << row.what;
            EXPECT_EQ(flat.has_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED), row.good) << row.what;
            EXPECT_FALSE(flat.has_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED)) << row.what;
        }
        else
        {
            // Nothing marked either.
            EXPECT_TRUE(flat.has_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED));
        }
        if (row.written)
        {
            // The message appears once for each row that wrote, also for the failed stage. The
            // rows that write all stand at plan, so the snapshot named is planned.
            EXPECT_EQ(lines_with("(20274)"),
                      std::vector<std::string>{"Info (20274): Successfully committed planned database."});
        }
    }
}

// The rapid-recompile commit saves the flat block alone and removes the
// partitions' states of the snapshot; it answers whether the flat block was
// saved, and names the state (or its file) that was not, and why.
TEST(Fit2DatabaseExpertCommit, SkipToFinalizeSavesOnlyTheFlatBlock)
{
    // Saving can fail in two ways: the store's own failing save, which names the state's folder,
    // or a write that the system refuses, which names a file in it.
    struct ROW
    {
        const char *what;
        bool flat_save_fails;
        bool full_disk = false; // the tests' full disk rather than the store's failing save
    };
    const ROW rows[] = {{"saved", false}, {"not saved", true}, {"not saved, a full disk", true, true}};
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        FIT2_EXPERT_FIXTURE f;
        ASSERT_TRUE(f.load(S::PLAN));
        RAPID_RECOMPILE_FLOW flow;
        // The flow lists retimed as skippable while the commit below is for planned, and the
        // partitions' states of planned are still left out.
        flow.skippable = {SNAP::RETIMED};
        RAPID_RECOMPILE_OP::set_flow(flow);
        const int saves = kdb_get_state_save_count();
        msg_clear_recorded();
        // Names the flat block's state: design top, snapshot planned, iteration 1. The same path
        // serves for the folder that is made to fail and for the folder the error must name.
        KDB_PATH flat(f.kdb().get_vlnv("top"));
        flat.set_snapshot("planned");
        flat.set_iteration("1");
        if (row.flat_save_fails && !row.full_disk)
            kdb_fail_state_save(1);
        {
            std::optional<kvtest::FAILED_WRITE> full_disk;
            // The failure is in force only while this object lives, so it is over before the store
            // is read again below.
            if (row.full_disk)
                full_disk.emplace(kvtest::WRITE_FAILURE_KIND::FULL_DISK, f.kdb().state_folder(flat) + "/state.hdr");
            EXPECT_EQ(f.expert().commit(true, false, false), !row.flat_save_fails);
        }
        kdb_fail_state_save(0);
        // One save is counted in the failing rows too, so this shows that only the flat block was
        // attempted and that it was not tried again.
        EXPECT_EQ(kdb_get_state_save_count() - saves, 1);
        EXPECT_TRUE(f.has_debug_line(
            "Skipped writing snapshot on disk for RAPID RECOMPILE skip-to-finalize flow for snapshot planned"));
        // Lists what is left of one partition for this snapshot; there must be no state, whether
        // or not the flat block was saved.
        KDB_PATH part(f.kdb().get_vlnv("part_1"));
        part.set_snapshot("planned");
        std::vector<std::string> left;
        for (const KDB_PATH &p : f.kdb().list_states(part))
            left.push_back(p.to_string());
        EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
        flat.set_iteration("");
        // A save that failed must leave no half-written state that a later run would find.
        EXPECT_EQ(f.kdb().list_states(flat).size(), row.flat_save_fails ? 0u : 1u);
        // Put back because the expected error below builds the state's folder from this path.
        flat.set_iteration("1");
        const std::vector<std::string> errors = lines_with("Error");
        if (row.full_disk)
        {
            // The first model file of the flat block's state, and the
            // system's reason.
            const std::string head = "Error (21905): The Tavrin Korvane software is unable to write the file \"" +
                                     f.kdb().state_folder(flat) + "/1.";
            const std::string tail = "\": File too large.";
            // There must be exactly one error, and the lines below read it by index. Only its
            // beginning and its end are compared, since the rest of the file name is not fixed
            // here.
            ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
            EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
            // The smaller of the two lengths keeps the start from going below zero. A line of 10
            // characters against the tail's 18 gives 10 - 10 = 0 and a plain mismatch; 10 - 18
            // would wrap round and substr would throw.
            EXPECT_EQ(errors[0].substr(errors[0].size() - std::min(errors[0].size(), tail.size())), tail);
            continue;
        }
        const std::vector<std::string> failed = {
            "Error (21905): The Tavrin Korvane software is unable to write the file \"" +
            f.kdb().state_folder(flat) + "\": database file could not be read or written."};
        EXPECT_EQ(errors, row.flat_save_fails ? failed : std::vector<std::string>{});
    }
}

// A commit marks only the partitions that were there before the snapshot it writes. Top is
// recorded here as first appearing in planned, the very snapshot being committed, so its marks
// must come out as they went in: STARTED still set, COMPILED not.
TEST(Fit2DatabaseExpertCommit, PartitionsFirstRecordedLaterAreNotMarked)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    KHD_DESIGN &design = *f.expert().get_design();
    KHD_PARTITION &top = design.get_top_partition();
    design.set_first_snapshot(top, SNAP::PLANNED);
    top.get_hdb().set_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED);
    ASSERT_TRUE(f.expert().commit(true, false, false));
    EXPECT_TRUE(top.get_hdb().has_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED));
    EXPECT_FALSE(top.get_hdb().has_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED));
}

TEST(Fit2DatabaseExpertUnload, UnloadReleasesEverythingAndAllowsAnotherRun)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    ASSERT_TRUE(f.expert().commit(true, false, false));
    // The count covers the whole process, so the check is for exactly one more than before. It
    // would also catch an unload that destroys the manager twice.
    const int destroyed = AMM_ATOM_MOD_MANAGER::get_destroy_count();
    f.unload();
    // After the unload every shared holder must be empty: the design root, the netlist-edit
    // manager, the expert, the facade holder, the frame and the logic database. Anything left
    // would be taken up by the next run in this process.
    EXPECT_FALSE(KHD_ROOT::get().has_design(""));
    EXPECT_EQ(AMM_ATOM_MOD_MANAGER::get(), nullptr);
    EXPECT_EQ(AMM_ATOM_MOD_MANAGER::get_destroy_count(), destroyed + 1);
    EXPECT_EQ(f.expert().get_facade(), nullptr);
    EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), nullptr);
    EXPECT_EQ(f.frame->get_facade(), nullptr);
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
    FIT2_ENV::destroy();

    // A second run in the same process loads and commits again.
    f.env = FIT2_ENV::create();
    // The fixture's note that it has unloaded belongs to the environment just destroyed. The new
    // one has a load of its own to undo.
    f.unloaded = false;
    msg_clear_recorded();
    ASSERT_TRUE(f.load(S::PLAN)) << testing::PrintToString(kvtest::posted_lines());
    // Plan starts from synthesized again, although the first run has already committed planned to
    // the store.
    EXPECT_TRUE(f.has_debug_line("Loading KHD design from \"synthesized\" snapshot"));
    EXPECT_EQ(f.expert().get_current_output_snapshot(), KHD_SNAPSHOT(SNAP::PLANNED));
    EXPECT_TRUE(f.expert().commit(true, false, false));

    // A third run places from the snapshot the second one committed.
    f.unload();
    FIT2_ENV::destroy();
    f.env = FIT2_ENV::create();
    f.unloaded = false;
    msg_clear_recorded();
    // Place is the first load of this run, so it reads planned from the store. The "Loading" line
    // tells this apart from moving a design that is already held.
    ASSERT_TRUE(f.load(S::PLACE)) << testing::PrintToString(kvtest::posted_lines());
    EXPECT_TRUE(f.has_debug_line("Loading KHD design from \"planned\" snapshot"));
    EXPECT_TRUE(f.expert().commit(true, false, false));
}

TEST(Fit2DatabaseExpertReports, StageReportsAreSkippedInMinimalAndPdpModes)
{
    FIT2_EXPERT_FIXTURE f;
    // Turned on before the load; afterwards the expert reports minimal mode.
    cfg_set_on("fit2_minimal_fitter_reports");
    ASSERT_TRUE(f.load(S::PLAN));
    EXPECT_TRUE(f.expert().is_minimal_reports());
    const int stores = rdb_get_report_store_count("top", fit2_fitter_report_type());
    // A skipped report is a success, so the answer is true, and the unchanged store count is what
    // shows that nothing was written.
    EXPECT_TRUE(f.expert().write_per_stage_report(S::PLAN));
    EXPECT_EQ(rdb_get_report_store_count("top", fit2_fitter_report_type()), stores);
}

TEST(Fit2DatabaseExpertReports, StageAndFinalReportsAreStoredAsReportModels)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    ASSERT_TRUE(f.expert().commit(true, false, false));
    // Later counts are compared with this one, because the load and the commit may have stored the
    // report already.
    const int stores = rdb_get_report_store_count("top", fit2_fitter_report_type());
    EXPECT_TRUE(f.expert().write_per_stage_report(S::PLAN));
    EXPECT_EQ(rdb_get_report_store_count("top", fit2_fitter_report_type()), stores + 1);
    // Report models are kept under a name of their own, the design's name with "_reports", at the
    // snapshot the expert has reached.
    KDB_PATH path(f.kdb().get_vlnv("top_reports"));
    path.set_snapshot("planned");
    path = f.kdb().complete_path(path, 5);
    path.set_model_name("fitter_report");
    std::error_code ec;
    std::unique_ptr<KDB_MODEL> stored(f.kdb().read_model(path, &ec));
    // The system's reason is printed along with the path, so a failed read can be told apart from
    // a wrong type in the check that follows.
    ASSERT_NE(stored, nullptr) << path.to_string() << " " << ec.message();
    const auto *report = dynamic_cast<const RDB_MODEL *>(stored.get());
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->get_bytes().find("Fitter report for top"), std::string::npos) << report->get_bytes();
    EXPECT_NE(report->get_bytes().find("Plan Stage"), std::string::npos) << report->get_bytes();
    EXPECT_TRUE(f.expert().write_fitter_report());
    // The second of the two stores, one for the stage report and one for the final report.
    EXPECT_EQ(rdb_get_report_store_count("top", fit2_fitter_report_type()), stores + 2);
    // The final report replaces the stage's: one stored state.
    KDB_PATH all(f.kdb().get_vlnv("top_reports"));
    all.set_snapshot("planned");
    EXPECT_EQ(f.kdb().list_states(all).size(), 1u);
}

// A report whose report model cannot be stored fails, with the error that
// says why: another run holds the database's write lock past the bound (an
// open of the lock file of its own holds it as another process's would), or
// the state's save fails. The model stored before is kept. A good report
// stores its model and answers success.
TEST(Fit2DatabaseExpertReports, AReportWhoseModelIsNotStoredFails)
{
    enum FAULT
    {
        NONE,
        LOCK_HELD,
        SAVE_FAILS,
    };
    struct ROW
    {
        const char *what;
        bool final_report;
        FAULT fault;
    };
    const ROW rows[] = {
        {"stage report stored", false, NONE},
        {"stage report, the write lock held by another run", false, LOCK_HELD},
        {"stage report, its save fails", false, SAVE_FAILS},
        {"final report, its save fails", true, SAVE_FAILS},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        FIT2_EXPERT_FIXTURE f;
        ASSERT_TRUE(f.load(S::PLAN));
        ASSERT_TRUE(f.expert().commit(true, false, false));
        // A first good report gives the store a model to lose. The failing rows need it to show
        // that the earlier one is kept.
        ASSERT_TRUE(f.expert().write_per_stage_report(S::PLAN));
        KDB_PATH path(f.kdb().get_vlnv("top_reports"));
        path.set_snapshot("planned");
        path.set_iteration("1");
        // Reads the model afresh from the store on each call. It works on a copy of the path,
        // because the path without a model name is needed again for the expected error.
        const auto stored = [&] {
            KDB_PATH model = path;
            model.set_model_name("fitter_report");
            std::unique_ptr<KDB_MODEL> read(f.kdb().read_model(model));
            const auto *report = dynamic_cast<const RDB_MODEL *>(read.get());
            return report != nullptr ? report->get_bytes() : std::string("<none>");
        };
        const std::string before = stored();
        // The marker must not be there yet, or finding it after the good row would prove nothing.
        ASSERT_EQ(before.find("Marked Table"), std::string::npos);
        // What this report adds, stored only when its model is.
        RDB_REPORT::get_report("top", fit2_fitter_report_type())
            ->get_main_folder()
            ->add_object_to_list(rdb_create_table("Marked Table"));

        const std::string folder = f.kdb().get_folder();
        const std::string lock_file = (std::filesystem::path(folder) / KDB_WRITE_LOCK_FILE).string();
        THR_IP_MUTEX other_run(lock_file);
        if (row.fault == LOCK_HELD)
        {
            // This lock call answers nonzero when it has the lock. Without it the row would run as
            // a normal report, so the test stops here.
            ASSERT_NE(thr_ip_mutex_lock(&other_run), 0);
        }
        // Cuts the wait to one second, so the locked row ends quickly. The messages expected below
        // quote this number.
        kdb_set_lock_wait_seconds(1);
        if (row.fault == SAVE_FAILS)
            kdb_fail_state_save(1);
        msg_clear_recorded();
        const bool written =
            row.final_report ? f.expert().write_fitter_report() : f.expert().write_per_stage_report(S::PLAN);
        // The failing save, the wait and the lock are all put back before the checks, so that
        // reading the store below is not affected by them.
        kdb_fail_state_save(0);
        kdb_set_lock_wait_seconds(KDB_LOCK_WAIT_SECONDS);
        thr_ip_mutex_unlock(&other_run);

        EXPECT_EQ(written, row.fault == NONE);
        std::vector<std::string> said;
        // A run that meets the lock first says that it is waiting, and posts the error only when
        // the wait is over.
        if (row.fault == LOCK_HELD)
            said = {"Info (7971): Another run is writing to the project database in the folder \"" + folder +
                        "\": this run waits up to 1 seconds for its lock file \"" + lock_file + "\".",
                    "Error (7972): Cannot write to the project database in the folder \"" + folder +
                        "\": another run has held its lock file \"" + lock_file +
                        "\" for more than 1 seconds. Let that run end (continue or end a stopped one), then run "
                        "this step again."};
        if (row.fault == SAVE_FAILS)
            said = {"Error (21905): The Tavrin Korvane software is unable to write the file \"" +
                    f.kdb().state_folder(path) + "\": database file could not be read or written."};
        // The waiting line is an Info and the word "Error" does not find it, so it is collected
        // first and the errors are added after it, in the order of the expected list. For the good
        // row both are empty.
        std::vector<std::string> lines = lines_with("(7971)");
        for (const std::string &line : lines_with("Error"))
            lines.push_back(line);
        EXPECT_EQ(lines, said);
        if (row.fault == NONE)
        {
            EXPECT_NE(stored().find("Marked Table"), std::string::npos);
        }
        else
        {
            // Compared whole, so a model partly replaced would fail as well as one that is gone.
            EXPECT_EQ(stored(), before);
        }
    }
}
} // namespace

// The place stage removes the early-place snapshot it makes stale. Another
// run holds the database's write lock and the wait is one try: the removal
// answers false with the lock's error, so that the stage fails, and the
// snapshot stays. Once the lock is free, it goes.
TEST(Fit2DatabaseExpert, TheEarlyPlaceRemovalRefusedByTheWriteLockFailsTheStage)
{
    FIT2_EXPERT_FIXTURE f;
    ASSERT_TRUE(f.load(S::PLAN));
    kvfixtures::STORED_DESIGN early_placed = fit2_sample_design();
    // Writes only early_placed into the store that already holds the design, as if the early place
    // stage had been committed there.
    early_placed.snapshots = {"early_placed"};
    ASSERT_TRUE(kvfixtures::write_stored_design(f.kdb(), early_placed));
    KDB_PATH early(f.kdb().get_vlnv("top"));
    early.set_snapshot("early_placed");
    // The snapshot must be there to begin with, or its absence at the end would say nothing.
    ASSERT_EQ(f.kdb().list_states(early).size(), 1u);
    bool removed = true;
    std::string refused_line;
    {
        // The lock is held for this block only. Leaving the block frees it, and the second call
        // below depends on that.
        const kvtest::WRITE_LOCK_HELD_ELSEWHERE other_run(f.kdb().get_folder());
        ASSERT_TRUE(other_run.is_held());
        // The expected line is taken while the holder still exists, since it is used after the
        // block has ended.
        refused_line = other_run.refused_line();
        msg_clear_recorded();
        removed = fit2_invalidate_early_place_snapshot(f.env);
    }
    EXPECT_FALSE(removed);
    EXPECT_EQ(lines_with("Error"), std::vector<std::string>{refused_line});
    EXPECT_EQ(f.kdb().list_states(early).size(), 1u);

    // The same call as before, now with the lock free: the refusal left nothing behind that would
    // stop a later try.
    EXPECT_TRUE(fit2_invalidate_early_place_snapshot(f.env));
    EXPECT_TRUE(f.kdb().list_states(early).empty());
}
