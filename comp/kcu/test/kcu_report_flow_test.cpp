// A tool run's reporting on the frame: folder preparation, common panels and
// summary, the report files against golden copies, and the inter-process
// modes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "atomutils/cut_rpt_summary.h"
#include "chipstate/chipstate.h"
#include "netlistcore/netlistcore.h"
#include "kcu_facade_impl.h"
#include "kvtest.h"
#include "kcu_framework_fixture.h"
#include "kcu_reporting_sys.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Keeps the folder's own order, so comparing the result checks the order of the panels as well as
// which ones are there.
std::vector<std::string> names_of(const RDB_FOLDER_OBJECT &folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *o : folder.get_objects())
        names.push_back(o->get_name());
    return names;
}

// A frame with a facade on a revision ("top" unless named), the machine
// answers pinned, and the output folder a temporary one.
struct REPORT_RUN
{
    // Reports and switch usage are shared by the whole process, so both are emptied before the
    // frame is built. The section must exist before the facade opens it, and the facade must be
    // complete before the frame gets it. The report output and the database folder both end up in
    // the frame's temporary folder.
    explicit REPORT_RUN(const std::string &revision = "top")
    {
        KCU_FRAME_FIXTURE::pin_report_machine();
        RDB_REPORT::free_all_reports();
        cfg_clear_usage();
        frame = std::make_unique<KCU_FRAME_FIXTURE>();
        section = HDB_NAMESPACE::create(revision, revision);
        auto *facade = new KCU_FACADE_IMPL("top.kpf", (frame->dir.path() / "db").string(), revision,
                                           frame->frame.get_short_app_name());
        // The facade gets a plain pointer, so the section has to stay alive for as long as the
        // facade uses it.
        facade->open_revision_section(section.get(), 0);
        frame->frame.set_facade(facade);
        frame->frame.set_cap(revision.c_str());
        gen_set_project_output_directory(frame->dir.str());
        gen_set_db_dir_full_name((frame->dir.path()).string());
    }
    // The facade is taken off the frame while the section it opened is still alive. Next the
    // global settings a test may have changed are put back, then the frame and the section go, and
    // the pinned machine answers are released last.
    ~REPORT_RUN()
    {
        frame->frame.set_facade(nullptr);
        RDB_REPORT::free_all_reports();
        gen_set_project_output_directory("");
        gen_set_db_dir_full_name("");
        thr_set_interprocess_mode(false);
        frame.reset();
        section.reset();
        gen_unpin_all_for_test();
    }
    KCU_FRAMEWORK *fw() { return &frame->frame; }
    std::unique_ptr<KCU_FRAME_FIXTURE> frame;
    std::unique_ptr<HDB_NAMESPACE> section;
};
} // namespace

TEST(KcuReportFlow, PinnedRunWritesGoldenFiles)
{
    REPORT_RUN run;
    // With all reports freed there is nothing to reuse, so this call builds the skeleton that the
    // steps after it fill. Writing the files comes last, once the summary and the panels are in
    // place.
    kcu_prep_report_folder(run.fw());
    EXPECT_TRUE(KCU_FRAME_FIXTURE::has_debug_line("Report does not exist...creating skeleton"));
    kcu_add_common_summary(run.fw(), true, nullptr);
    // The switch is set and read before the panels are added, so that the switch use they can
    // report is the same in each run.
    cfg_set_value("kcu_example_switch", "on");
    cfg_is_on("kcu_example_switch");
    kcu_add_common_panels(run.fw(), nullptr, nullptr, true);
    kcu_output_report_to_file(run.fw(), "tool top", true, false);

    const std::string short_name = run.fw()->get_short_app_name();
    const char *data = std::getenv("KORVANE_TEST_DATA");
    // Stops the test when the variable is unset, because a path cannot be built from a null
    // pointer below.
    ASSERT_NE(data, nullptr);
    // Two of the files carry the tool's short name and the flow report does not. Each golden copy
    // has the same name with "report_" in front, for example "report_top.flow.rpt".
    for (const std::string &file : {"top." + short_name + ".rpt", std::string("top.flow.rpt"),
                                    "top." + short_name + ".summary"})
    {
        const std::string written = kvtest::read_file(run.frame->dir.path() / file);
        const std::filesystem::path golden = std::filesystem::path(data) / ("report_" + file);
        // With this variable set, the golden copy is overwritten before it is read back, so the
        // comparison then passes whatever was written. The stream is a temporary and closes at the
        // end of the statement, which puts the text on disk in time.
        if (std::getenv("KORVANE_UPDATE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << written;
        EXPECT_EQ(written, kvtest::read_file(golden)) << file;
    }
}

TEST(KcuReportFlow, FailedRunAndFlowStatus)
{
    REPORT_RUN run;
    kcu_prep_report_folder(run.fw());
    // The failure flag decides the status: the text "Done" passed with it does not appear. The
    // date is constant because the fixture pins the machine answers.
    RDB_SUMMARY_TABLE_OBJECT *summary = kcu_add_common_summary(run.fw(), false, "Done");
    const std::string app = run.fw()->get_app_name();
    EXPECT_EQ(summary->get_data(app + " Status"), "Failed - Sun Dec 13 12:00:00 2026");
    RDB_SUMMARY_TABLE_OBJECT *flow = run.fw()->get_facade()->get_current_rdb_flow_report()->find_flow_summary();
    ASSERT_NE(flow, nullptr);
    // The flow-wide status has the tool's name in front, since the flow summary is shared by
    // several tools.
    EXPECT_EQ(flow->get_data("Flow Status"), app + " Failed - Sun Dec 13 12:00:00 2026");
}

TEST(KcuReportFlow, IncrementalKeepsPartitionPanels)
{
    REPORT_RUN run;
    kcu_prep_report_folder(run.fw());
    RDB_FOLDER_OBJECT *app = kcu_get_flow_folder(run.fw())->find_object(run.fw()->get_app_name())
                                 ? static_cast<RDB_FOLDER_OBJECT *>(
                                       kcu_get_flow_folder(run.fw())->find_object(run.fw()->get_app_name()))
                                 : nullptr;
    ASSERT_NE(app, nullptr);
    // Only names starting with "Partition" in that exact case are kept, so both "Summary x" and
    // "partition c" are dropped.
    for (const char *name : {"Partition a", "Summary x", "Partition b", "partition c"})
        kcu_get_table_object(app, name, {"A"});
    kcu_incr_prep_report_folder(run.fw());
    // The folder is looked up again after each preparation instead of trusting the old pointer,
    // which the preparation may have made stale.
    app = static_cast<RDB_FOLDER_OBJECT *>(kcu_get_flow_folder(run.fw())->find_object(run.fw()->get_app_name()));
    EXPECT_EQ(names_of(*app), (std::vector<std::string>{"Partition a", "Partition b"}));
    // Only partition panels: the folder is emptied.
    kcu_incr_prep_report_folder(run.fw());
    app = static_cast<RDB_FOLDER_OBJECT *>(kcu_get_flow_folder(run.fw())->find_object(run.fw()->get_app_name()));
    // The first call had other panels to drop and kept the partition ones. This time nothing but
    // "Partition a" and "Partition b" was left, and that case empties the folder.
    EXPECT_TRUE(app->get_objects().empty());
    // A normal run starts the folder anew.
    kcu_get_table_object(app, "Partition z", {"A"});
    kcu_prep_report_folder(run.fw());
    app = static_cast<RDB_FOLDER_OBJECT *>(kcu_get_flow_folder(run.fw())->find_object(run.fw()->get_app_name()));
    EXPECT_TRUE(app->get_objects().empty());
}

// The flow summary refresh gets the compiled chip's netlist once the
// revision has entries; entries without a chip are an internal error.
TEST(KcuReportFlow, SummaryRefreshPassesTheChipNetlist)
{
    REPORT_RUN run;
    CDB_ATOM_NETLIST compiled;
    CDB_ATOM_NETLIST *netlist = &compiled;
    // The entries attached below hold the address of this local, so they must be replaced or
    // detached before it goes out of scope.
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(netlist);
    struct ROW
    {
        const char *name;
        bool attach;
        bool with_chip;
        const void *expected;
    };
    // The first row has no entries at all, which is allowed and passes a null netlist. The second
    // has entries with a chip and must pass that chip's netlist.
    for (const ROW &row : {ROW{"before any load", false, false, nullptr}, ROW{"chip entry", true, true, netlist}})
    {
        SCOPED_TRACE(row.name);
        // Each row starts from a section without entries, whatever the row before it attached.
        CDB_CMP_ENTRY::detach_db_entries(run.section.get());
        if (row.attach)
            CDB_CMP_ENTRY::attach_db_entries(run.section.get())->set_chip_db_entry(row.with_chip ? &chip : nullptr);
        // Cleared just before the preparation, so the single update expected below can only come
        // from this row.
        cut_rpt_clear_summary_updates();
        kcu_prep_report_folder(run.fw());
        ASSERT_EQ(cut_rpt_summary_updates().size(), 1u);
        EXPECT_EQ(cut_rpt_summary_updates()[0].summary_type, 0);
        EXPECT_EQ(cut_rpt_summary_updates()[0].atom_netlist, row.expected);
    }
    // Fresh entries without a chip: unlike having no entries, this state is an error, and the
    // expression checked below names both conditions.
    CDB_CMP_ENTRY::attach_db_entries(run.section.get());
    EXPECT_EQ(kvtest::internal_error_of([&] { kcu_prep_report_folder(run.fw()); }).expression,
              "db_entries != NULL && db_entries->get_chip_db_entry() != NULL");
    CDB_CMP_ENTRY::detach_db_entries(run.section.get());
}

TEST(KcuReportFlow, UnkarModeBypassesSummaryAndIpcJsonRefreshes)
{
    REPORT_RUN run;
    setenv("KORVANE_UNKAR_MODE", "1", 1);
    kexe_set_ipc_json_mode(true);
    std::ostringstream captured;
    // The refresh message goes to standard output, so the stream's buffer is swapped to catch it.
    // The old buffer is put back before the checks, because the stream must not keep pointing at a
    // local buffer once the test ends.
    std::streambuf *old = std::cout.rdbuf(captured.rdbuf());
    kcu_prep_report_folder(run.fw());
    std::cout.rdbuf(old);
    unsetenv("KORVANE_UNKAR_MODE");
    EXPECT_TRUE(msg_was_posted(13198));
    // Compares all of the captured output, so one extra line or a second refresh would fail the
    // test.
    EXPECT_EQ(captured.str(), "{\"object_type\":\"refresh_report\"}\n");
}

TEST(KcuReportFlow, ElapsedTimeRowsAndTotal)
{
    REPORT_RUN run;
    kcu_prep_report_folder(run.fw());
    RDB_FOLDER_OBJECT *flow = kcu_get_flow_folder(run.fw());
    // Two calls give two entries. With the header and the total that makes four rows, so the total
    // is at index 3.
    kcu_report_elapsed_time(run.fw());
    kcu_report_elapsed_time(run.fw());
    auto *table = static_cast<RDB_TABLE_OBJECT *>(flow->find_object("Flow Time Elapsed"));
    ASSERT_EQ(table->get_number_of_rows(), 4);
    EXPECT_EQ(table->get_row(3)->at(0)->get_string(), "Total");
    EXPECT_EQ(table->get_row(3)->at(2)->get_string(), "None");

    // In inter-process mode with another tool unfinished the table stays and
    // the file gets the own entries.
    thr_set_interprocess_mode(true);
    const std::filesystem::path file = run.frame->dir.path() / "top.parallel.txt";
    const std::string app = run.fw()->get_app_name();
    // Both modules have an empty block, so the other tool counts as unfinished. The temporary
    // stream closes with the statement, so the file is complete before the next call opens it.
    std::ofstream(file) << "<module:" << app << ">\n</module:" << app << ">\n<module:Other>\n</module:Other>\n";
    kcu_report_elapsed_time(flow, run.fw());
    // Still four rows: this run's time went to the file and not to the table.
    EXPECT_EQ(table->get_number_of_rows(), 4);
    std::ifstream in(file);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // The run's own time so far, as hours, minutes and seconds (how long
    // depends on the machine, so only the form is held).
    ASSERT_EQ(second.size(), std::string("elapsed_time_entry:00:00:00").size()) << second;
    EXPECT_EQ(second.substr(0, 19), "elapsed_time_entry:");
    // The prefix takes 19 characters, so the digits of hh:mm:ss start at index 19 and the colons
    // are at 21 and 24.
    for (size_t i = 19; i < second.size(); ++i)
        EXPECT_TRUE((i == 21 || i == 24) ? second[i] == ':' : std::isdigit(static_cast<unsigned char>(second[i]))) << second;
    thr_set_interprocess_mode(false);
}

// The parallel elapsed-time file of each revision keeps the whole revision
// name: revisions run side by side in one database folder merge their own
// files.
TEST(KcuReportFlow, ParallelFilesOfRevisionsStayApart)
{
    // One folder for all the revisions, declared outside the loop because it has to outlive each
    // run.
    kvtest::TEMP_DIR db;
    // Names that go wrong if the part after a dot is cut off as an extension: "rev.v2" would then
    // share the file of "rev". The others try leading dots and a space.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        REPORT_RUN run(revision);
        // Must follow the construction of the run, which points the database folder at its own
        // temporary one.
        gen_set_db_dir_full_name(db.str());
        const std::string app = run.fw()->get_app_name();
        kvtest::write_file(db.path() / (revision + ".parallel.txt"),
                           "<module:" + app + ">\n</module:" + app + ">\n<module:Other>\n</module:Other>\n");
        kcu_prep_report_folder(run.fw());
        thr_set_interprocess_mode(true);
        // Drops what the preparation posted, so the check below sees only messages from the
        // elapsed-time step.
        msg_clear_recorded();
        EXPECT_TRUE(kcu_report_elapsed_time(run.fw()));
        EXPECT_TRUE(kvtest::posted_lines().empty());
    }
    // Checked in a second pass, after all the runs have ended, so a later revision that overwrote
    // an earlier one's file would be noticed.
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        // Each file got its own revision's entries.
        EXPECT_NE(kvtest::read_file(db.path() / (revision + ".parallel.txt")).find("\nelapsed_time_entry:"),
                  std::string::npos);
    }
}

// A parallel file that is no regular file, is beyond the bound, or cannot be
// rewritten fails the elapsed-time step with an error that names it; so does
// its lock held by another run past the bound of the wait, which says at
// once that it waits, and a named pipe at its lock's name, refused at once.
// The file stays as it was.
TEST(KcuReportFlow, ParallelFileRefusalsAndFailedWrites)
{
    REPORT_RUN run;
    kcu_prep_report_folder(run.fw());
    RDB_FOLDER_OBJECT *flow = kcu_get_flow_folder(run.fw());
    const std::filesystem::path file = run.frame->dir.path() / "top.parallel.txt";
    const std::string app = run.fw()->get_app_name();
    // A well-formed file with another tool still to finish. The cases that use it can fail only
    // because of the lock or the write, not because of the content.
    const std::string unfinished =
        "<module:" + app + ">\n</module:" + app + ">\n<module:Other>\n</module:Other>\n";
    const std::string quoted = "\"" + file.string() + "\"";
    enum KIND
    {
        FIFO,
        FOLDER,
        TOO_LARGE,
        FULL_DISK,
        LOCK_HELD,
        LOCK_PIPE,
    };
    struct CASE
    {
        KIND kind;
        // The lines expected in the order they are posted. The error is the last one, which is why
        // the trace below uses back().
        std::vector<std::string> posted;
    };
    const std::string folder = run.frame->dir.path().string();
    const std::string lock_file = file.string() + ".lock";
    const CASE cases[] = {
        {FIFO, {"Error (20037): Can't read file -- " + quoted + " is not a regular file"}},
        {FOLDER, {"Error (20037): Can't read file -- " + quoted + " is not a regular file"}},
        {TOO_LARGE, {"Error (20037): Can't read file -- " + quoted + " is larger than " +
                     std::to_string(KCU_PARALLEL_FILE_LIMIT) + " bytes"}},
        {FULL_DISK, {"Error (20036): Can't write file \"" + file.string() + "\" -- File too large"}},
        {LOCK_HELD,
         {"Info (7971): Another run is writing to the revision's reports in the folder \"" + folder +
              "\": this run waits up to 1 seconds for its lock file \"" + lock_file + "\".",
          "Error (7972): Cannot write to the revision's reports in the folder \"" + folder +
              "\": another run has held its lock file \"" + lock_file +
              "\" for more than 1 seconds. Let that run end (continue or end a stopped one), then run this step "
              "again."}},
        {LOCK_PIPE,
         {"Error (7974): Cannot write to the revision's reports in the folder \"" + folder + "\": its lock file \"" +
          lock_file + "\" is a named pipe, not a regular file, and is not opened. Have it removed, then run this "
          "step again."}},
    };
    thr_set_interprocess_mode(true);
    // Keeps the held-lock case short, and is the "1 seconds" in its messages. The fixture does not
    // restore this bound, so the test does so at its end.
    kdb_set_lock_wait_seconds(1);
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.posted.back());
        // The previous case may have left a pipe, a folder or a plain file under this name, and
        // remove_all handles each of them.
        std::filesystem::remove_all(file);
        std::string before;
        if (c.kind == FIFO)
        {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        if (c.kind == FOLDER)
            std::filesystem::create_directory(file);
        // One byte over the limit, the smallest size that has to be refused.
        if (c.kind == TOO_LARGE)
            before = std::string(KCU_PARALLEL_FILE_LIMIT + 1, '\n');
        if (c.kind == FULL_DISK || c.kind == LOCK_HELD || c.kind == LOCK_PIPE)
            before = unfinished;
        // Starts each case without a lock file, which also makes the name free for the pipe.
        std::filesystem::remove(lock_file);
        if (c.kind == LOCK_PIPE)
        {
            ASSERT_EQ(mkfifo(lock_file.c_str(), 0666), 0);
        }
        if (!before.empty())
            kvtest::write_file(file, before);
        // Another open of the lock file holds it, as another process would.
        THR_IP_MUTEX other_run(lock_file);
        if (c.kind == LOCK_HELD)
        {
            // Zero would mean the lock was not taken, and the case would then test nothing.
            ASSERT_NE(thr_ip_mutex_lock(&other_run), 0);
        }
        msg_clear_recorded();
        {
            // The limit applies to the process, so it is confined to this block: the file is set
            // up before it and the checks run after it has been lifted.
            std::optional<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.kind == FULL_DISK)
                limit.emplace(16);
            EXPECT_FALSE(kcu_report_elapsed_time(flow, run.fw()));
        }
        // Runs in each case, also where nothing was locked, so that a held lock does not reach the
        // next round.
        thr_ip_mutex_unlock(&other_run);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
        // The pipe and folder cases have no earlier content to compare, and reading the pipe could
        // block because nothing writes to it.
        if (!before.empty())
        {
            EXPECT_EQ(kvtest::read_file(file), before);
        }
        // A refused or failed write must not leave its temporary file in the folder.
        for (const std::string &name : kvtest::folder_entries(run.frame->dir.path()))
        {
            EXPECT_EQ(name.find(".korvane-write-"), std::string::npos) << name;
        }
    }
    std::filesystem::remove_all(file);
    // Puts the usual bound back for the tests that follow in the same process.
    kdb_set_lock_wait_seconds(KDB_LOCK_WAIT_SECONDS);
    thr_set_interprocess_mode(false);
}

TEST(KcuReportFlow, IniUsageOsRowGeneratedFilesAndEquations)
{
    REPORT_RUN run;
    kcu_prep_report_folder(run.fw());
    const std::string app = run.fw()->get_app_name();
    // No INI file: header, empty row, the internal switches.
    cfg_clear_usage();
    // The switch is set and then read after the usage was cleared, so it is the only one in the
    // table. That gives four rows: header, empty row, label and the switch.
    cfg_set_value("kcu_inner", "7");
    cfg_get_int_value("kcu_inner", 0);
    RDB_TABLE_OBJECT *usage = kcu_collect_ini_usage(run.fw());
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->get_name(), app + " INI Usage");
    ASSERT_EQ(usage->get_number_of_rows(), 4);
    EXPECT_EQ(usage->get_row(0)->at(0)->get_string(), "Option");
    EXPECT_TRUE(usage->get_row(1)->empty());
    EXPECT_EQ(usage->get_row(2)->at(0)->get_string(), "Internally Set INI's: ");
    EXPECT_EQ(usage->get_row(3)->at(1)->get_string(), "7");
    // The collected table is not in any folder, so the caller has to delete it.
    delete usage;
    cfg_clear_usage();
    // With no usage recorded the result is null and not an empty table.
    EXPECT_EQ(kcu_collect_ini_usage(run.fw()), nullptr);

    // An empty host name has to show as "None" in the panel, not as a blank cell.
    gen_pin_for_test(GEN_PIN_HOST_NAME, "");
    kcu_report_operating_system(run.fw());
    auto *os = static_cast<RDB_TABLE_OBJECT *>(kcu_get_flow_folder(run.fw())->find_object("Flow OS Summary"));
    EXPECT_EQ(os->get_row(1)->at(1)->get_string(), "None");

    CMP_FACADE *facade = run.fw()->get_facade();
    kcu_add_generated_file(facade, "Netlist", "top.vo");
    kcu_add_generated_file(facade, "Delays", "top.sdo");
    // An entry with an empty kind is dropped, so the table has its header and two rows.
    kcu_add_generated_file(facade, "", "ignored");
    auto *files = static_cast<RDB_TABLE_OBJECT *>(kcu_get_exe_folder(run.fw())->find_object(app + " Generated Files"));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->get_number_of_rows(), 3);

    cfg_set_user_ini_value(17, "on");
    // While this switch is on no panel is added. Clearing it and repeating the same call adds the
    // panel, so the switch alone makes the difference.
    cfg_set_value("cut_skip_eqn_writer", "on");
    kcu_add_equations_panel(run.fw(), "FIT", FIO_PATH("top.eqn"));
    EXPECT_EQ(kcu_get_exe_folder(run.fw())->find_object(app + " Equations"), nullptr);
    cfg_clear_value("cut_skip_eqn_writer");
    kcu_add_equations_panel(run.fw(), "FIT", FIO_PATH("top.eqn"));
    RDB_OBJECT *eq = kcu_get_exe_folder(run.fw())->find_object(app + " Equations");
    ASSERT_NE(eq, nullptr);
    // The module name passed in is recorded as the panel's creator.
    EXPECT_EQ(eq->get_creator_module(), "FIT");
    cfg_clear_user_ini_values();
}

TEST(KcuReportFlow, TclReportIsForgottenWhenFreed)
{
    REPORT_RUN run;
    kcu_prep_report_folder(run.fw());
    RDB_REPORT *report = run.fw()->get_facade()->get_current_rdb_report();
    // Passing a report here also makes it the remembered one, which a later call with null falls
    // back on.
    kcu_write_report_files_for_tcl(run.fw(), report);
    RDB_REPORT::free_all_reports();
    // The remembered report is gone: nothing is written and nothing crashes.
    kcu_write_report_files_for_tcl(run.fw(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(run.frame->dir.path() /
                                         ("top." + std::string(run.fw()->get_short_app_name()) + ".rpt")));
}

TEST(KcuReportFlow, IniVarsFromAnAssignment)
{
    REPORT_RUN run;
    // Without a section there is nothing to read from, so the call only leaves a debug line.
    kcu_process_ini_vars(nullptr, ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_TRUE(KCU_FRAME_FIXTURE::has_debug_line("No korvane.ini variables to set (cap_inst does not exist)"));
    // The option's text is itself a "name=value" pair, and processing it turns the named switch
    // on.
    run.section->set_string_option(ACF_VARIABLE_TYPE_FAMILY, "kcu_from_asgn=on");
    kcu_process_ini_vars(run.section.get(), ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_TRUE(cfg_is_on("kcu_from_asgn"));
    // Switch values are shared by the whole process and the fixture does not clear them.
    cfg_clear_all_values();
}
