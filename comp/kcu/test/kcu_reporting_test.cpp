// Report-table helpers, the flow skeleton, the report files, the elapsed-time
// rows and the parallel elapsed-time file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "kcu_facade_impl.h"
#include "kcu_reporting_sys.h"
#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "panelnames/panelnames.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Checks the report helpers from the bottom up: cells and tables, elapsed-time texts, the text
// file that parallel tools share, and at last the report files on disk and the lock between
// processes. The file tests build a flow report skeleton, hang one tool folder with a summary
// under it and write it out to a temporary folder. They share process-wide state: the output
// directory, configuration values, pinned host facts and recorded messages. So a test pins or
// clears what it depends on before the call, and puts the output directory back at its end.
std::vector<std::string> report_object_names(const RDB_FOLDER_OBJECT &folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *o : folder.get_objects())
        names.push_back(o->get_name());
    return names;
}

// Report texts contain the time, the host and the memory peak, so these are fixed for as long as
// the object lives. The destructor drops every pin, including one set outside this object, so two
// of these must not overlap.
struct PINNED
{
    PINNED()
    {
        gen_pin_for_test(GEN_PIN_DATE_AND_TIME, "Sun Dec 13 12:00:00 2026");
        gen_pin_for_test(GEN_PIN_HOST_NAME, "buildhost");
        gen_pin_for_test(GEN_PIN_OS_NAME, "Linux");
        gen_pin_for_test(GEN_PIN_OS_VERSION, "6.1");
        gen_pin_for_test(GEN_PIN_HW_NAME, "x86_64");
        gen_pin_for_test(GEN_PIN_PEAK_VIRTUAL_MEMORY, "104857600");
    }
    ~PINNED() { gen_unpin_all_for_test(); }
};
} // namespace

TEST(KcuReportHelpers, RowsAndEmptyRemoval)
{
    KCU_REPORT_DATA_ROW row;
    // The third argument is the number of decimals, so 2.5 becomes "2.50". Integers and strings
    // take no such argument and go in as they are; the calls append, so their order is the column
    // order.
    kcu_add_elem_to_report_table_data_row(2.5, row, 2);
    kcu_add_elem_to_report_table_data_row(-3, row);
    kcu_add_elem_to_report_table_data_row(std::string("x"), row);
    EXPECT_EQ(row, (KCU_REPORT_DATA_ROW{"2.50", "-3", "x"}));

    // A folder holding only a folder with a header-only table goes entirely.
    RDB_FOLDER_OBJECT root("root");
    RDB_FOLDER_OBJECT *outer = rdb_get_folder_by_name(&root, "outer", true);
    RDB_FOLDER_OBJECT *inner = rdb_get_folder_by_name(outer, "inner", true);
    // The call makes the table with its header row. With no data row after it, the table still
    // counts as empty.
    kcu_get_table_object(inner, "t", {"A", "B"});
    RDB_FOLDER_OBJECT *kept = rdb_get_folder_by_name(&root, "kept", true);
    RDB_TABLE_OBJECT *full = kcu_get_table_object(kept, "full", {"A"});
    kcu_add_data_row_to_report_table({"1"}, full);
    // The helper takes the address of the pointer so that it can null it once the folder is gone.
    // inner was part of the removed tree, so it must not be used after this call.
    kcu_check_and_remove_empty_folder(&outer);
    EXPECT_EQ(outer, nullptr);
    EXPECT_EQ(report_object_names(root), (std::vector<std::string>{"kept"}));
    // The main folder itself stays, even when empty.
    RDB_FOLDER_OBJECT lonely("lonely");
    RDB_FOLDER_OBJECT *p = &lonely;
    // lonely is a local object without a parent, so a removal that deleted it would free memory
    // that was not allocated on the heap.
    kcu_check_and_remove_empty_folder(&p);
    EXPECT_EQ(p, &lonely);

    // The search includes the folder it starts from, not just what lies below it.
    EXPECT_EQ(kcu_find_folder(&root, "root"), &root);
    // The name is taken by another kind of object, so the caller gets null and has to check for it
    // before adding rows.
    EXPECT_EQ(kcu_get_table_object(&root, "kept", {"A"}), nullptr); // a folder, not a table
    // With the switch off, the debug variant returns null and leaves the folder as it was, so
    // callers need a null check here too. The value is cleared afterwards to keep it from reaching
    // later tests.
    cfg_set_value("kcu_show_debug_synth_rpt_panels", "off");
    EXPECT_EQ(kcu_get_debug_table_object(&root, "dbg", {"A"}), nullptr);
    EXPECT_EQ(root.find_object("dbg"), nullptr);
    cfg_clear_value("kcu_show_debug_synth_rpt_panels");
}

TEST(KcuElapsedTime, ParseFormatAndStageSuffix)
{
    struct CASE
    {
        const char *text;
        int64_t seconds;
    };
    // Three fields are hours, minutes and seconds; a fourth in front is days, so "2:00:00:05" is 2
    // * 86400 + 5 = 172805. Too few fields, letters, a sign or a number too large for the type
    // give 0, which a caller can't tell from a real zero time.
    for (const CASE &c : {CASE{"2:00:00:05", 172805}, CASE{"10:00:00", 36000}, CASE{"1:2", 0},
                          CASE{"1:01:01:01", 90061}, CASE{"01:01:01", 3661}, CASE{"", 0}, CASE{"a:b:c", 0},
                          CASE{"99999999999999999999:00:00:00", 0}, CASE{"-1:00:00", 0}})
        EXPECT_EQ(kcu_parse_elapsed_time(c.text), c.seconds) << c.text;
    // Formatting must yield a text the parser accepts, with the days kept, since a time over 24
    // hours would otherwise shrink on the way back.
    EXPECT_EQ(kcu_parse_elapsed_time(kcu_format_elapsed_time(172805)), 172805);

    struct SUFFIX
    {
        const char *command_line;
        const char *suffix;
    };
    // The stages come out in a fixed order whatever the order on the command line: "--route
    // --plan" gives "Plan, Route". An option has to match as a whole word, so "--placement_x" is
    // not a place stage, but its case doesn't matter.
    for (const SUFFIX &c : {SUFFIX{"kfit top --route --plan", " (Plan, Route)"}, SUFFIX{"kfit top", ""},
                            SUFFIX{"kfit top --late_place", " (Late Place)"},
                            SUFFIX{"kfit top --placement_x", ""}, SUFFIX{"kfit --PLACE --plan", " (Plan, Place)"}})
        EXPECT_EQ(kcu_get_fitter_stage_suffix(c.command_line), c.suffix) << c.command_line;
}

TEST(KcuElapsedTime, ParallelFileMerge)
{
    // The tool's own row, cell by cell: name, elapsed time and memory. The merge writes one column
    // line for each cell.
    const std::vector<std::string> own{"Fitter", "00:00:10", "100 MB"};
    // Another tool's block is still empty: not the last; the own entries are
    // put in place and empty lines go.
    KCU_PARALLEL_MERGE m = kcu_merge_parallel_elapsed_text(
        "header\n\n<module:Fitter>\nold\n</module:Fitter>\n<module:Timing Analyzer>\n</module:Timing Analyzer>\n",
        "Fitter", 10, own);
    EXPECT_FALSE(m.last);
    // The line "old" is gone because the tool's block is replaced, not extended. The entry line
    // with the time comes first, then the columns.
    EXPECT_EQ(m.output_lines,
              (std::vector<std::string>{"header", "<module:Fitter>", "elapsed_time_entry:00:00:10",
                                        "elapsed_time_entry_column:Fitter", "elapsed_time_entry_column:00:00:10",
                                        "elapsed_time_entry_column:100 MB", "</module:Fitter>",
                                        "<module:Timing Analyzer>", "</module:Timing Analyzer>"}));
    // All filled: the longest time and the other rows in file order.
    m = kcu_merge_parallel_elapsed_text("<module:fitter>\n</module:fitter>\n<module:A>\nelapsed_time_entry:00:01:00\n"
                                        "elapsed_time_entry_column:A\nelapsed_time_entry_column:00:01:00\n</module:A>\n"
                                        "<module:B>\nelapsed_time_entry:00:00:30\nelapsed_time_entry_column:B\n"
                                        "</module:B>\n",
                                        "Fitter", 10, own);
    // The own block was empty in the text, yet this is the last tool: its entries are filled in by
    // this very merge. The tag "fitter" matches "Fitter" without regard to case.
    EXPECT_TRUE(m.last);
    // The longest of the own 10 seconds, A's 60 and B's 30.
    EXPECT_EQ(m.max_elapsed, 60);
    // The own row is left out, since the caller already has it. Rows may differ in length: B gave
    // one column.
    EXPECT_EQ(m.other_rows, (std::vector<std::vector<std::string>>{{"A", "00:01:00"}, {"B"}}));
    // Any text reads without failing.
    m = kcu_merge_parallel_elapsed_text(std::string("<module:\0x>\n</module:>>\nelapsed_time_entry:", 40), "x", 0, {});
    EXPECT_TRUE(m.last || !m.last);
}

// How each kind of line is told: a module tag anywhere in its line with a
// name of one character or more, an entry or column field at its line's
// start up to a carriage return. Lines of any length read (the file is
// another process's).
TEST(KcuElapsedTime, ParallelFileLineForms)
{
    // Names and cells this long would overrun a fixed line buffer or exhaust the stack of a
    // recursive pattern match.
    const std::string huge_name(200000, 'm');
    const std::string huge_cell(200000, 'c');
    struct ROW
    {
        const char *name;
        std::string text;
        bool last;
        int64_t max_elapsed;
        std::vector<std::vector<std::string>> other_rows;
    };
    // In the expected rows, {{}} means one module was found that gave no cells, and {} means no
    // module row at all. A time of 120 shows that "00:02:00" was read; 10 is the own time passed
    // in and shows that the entry was ignored, as it is outside a module block or after a leading
    // blank.
    const std::vector<ROW> rows = {
        {"a tag inside its line", "x <module:A> y\nelapsed_time_entry:00:02:00\n</module:A>\n", true, 120, {{}}},
        {"an empty name is no tag; a later one is",
         "<module:><module:A>\nelapsed_time_entry_column:a\n</module:A>\n", true, 10, {{"a"}}},
        {"a tag without its end", "<module:A\nelapsed_time_entry:00:02:00\n", true, 10, {}},
        {"a closing tag opens nothing", "</module:A>\nelapsed_time_entry:00:02:00\n", true, 10, {}},
        {"a field ends at a carriage return",
         "<module:A>\nelapsed_time_entry:00:02:00\rjunk\nelapsed_time_entry_column:a\rb\n</module:A>\n", true, 120,
         {{"a"}}},
        {"empty fields and fields not at the start",
         "<module:A>\nelapsed_time_entry:\nelapsed_time_entry_column:\r\n elapsed_time_entry:00:02:00\n</module:A>\n",
         true, 10, {{}}},
        {"an empty block is not the last", "<module:A>\n</module:A>\n", false, 10, {}},
        {"a long name and a long cell",
         "<module:" + huge_name + ">\nelapsed_time_entry_column:" + huge_cell + "\n</module:" + huge_name + ">\n",
         true, 10, {{huge_cell}}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        // No text here has a block for "Fitter", so the modules found are other tools' and the own
        // row can stay empty.
        const KCU_PARALLEL_MERGE m = kcu_merge_parallel_elapsed_text(row.text, "Fitter", 10, {});
        EXPECT_EQ(m.last, row.last);
        EXPECT_EQ(m.max_elapsed, row.max_elapsed);
        EXPECT_EQ(m.other_rows, row.other_rows);
    }
}

TEST(KcuReportFiles, SkeletonFilesAndSummary)
{
    PINNED pinned;
    kvtest::TEMP_DIR dir;
    // The output directory is set for the whole process, so the old one is kept to be put back at
    // the end.
    const std::string saved_out = gen_get_project_output_directory();
    gen_set_project_output_directory(dir.path().string());
    KCU_FACADE_IMPL facade("top", dir.path().string(), "top", "exm");
    RDB_REPORT flow("top");
    kcu_create_report_skeleton(flow, &facade);
    RDB_FOLDER_OBJECT *flow_folder = flow.get_main_folder();
    // The skeleton fixes the order of the panels before a tool adds its own; tool folders are
    // appended after these.
    EXPECT_EQ(report_object_names(*flow_folder),
              (std::vector<std::string>{RDB_LEGAL_STR, "Flow Summary", RDB_FLOW_SETTINGS,
                                        RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS, "Flow Time Elapsed",
                                        RSTR_PANEL_USER_NAME_FLOW_OS_SUMMARY, "Flow Log"}));
    kcu_append_flow_log(flow_folder, "first");
    kcu_append_flow_log(flow_folder, "second");
    // The log is one text object that grows: both calls end up in the same panel, with a line
    // break after each text.
    EXPECT_EQ(*static_cast<RDB_TEXT_OBJECT *>(flow_folder->find_object("Flow Log"))->get_text(), "first\nsecond\n");

    RDB_FOLDER_OBJECT *app = rdb_get_folder_by_name(flow_folder, "Example", true);
    RDB_SUMMARY_TABLE_OBJECT *summary = kcu_get_summary_table_object(app, "Example Summary");
    summary->set_data("Example Status", "Successful - Sun Dec 13 12:00:00 2026");
    summary->set_data("Revision", "top");
    // This setting is wanted for the next write alone and is cleared straight after it, so that
    // the later writes run without it.
    cfg_set_user_ini_value(15, "on");
    EXPECT_TRUE(
        kcu_output_report_files(app, flow_folder, "Example", "exm", "EXM", "top", "kexm top", true, true, false));
    cfg_clear_user_ini_values();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "top.exm.rpt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "top.flow.rpt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "top.cmp.rpt"));
    // The summary file has one "name : value" line for each entry, in the order they were set.
    EXPECT_EQ(kvtest::read_file(dir.path() / "top.exm.summary"),
              "Example Status : Successful - Sun Dec 13 12:00:00 2026\nRevision : top\n");

    kcu_output_report_files(app, flow_folder, "Example", "exm", "EXM", "top", nullptr, false, false, true);
    const std::string flow_text = kvtest::read_file(dir.path() / "top.flow.rpt");
    EXPECT_NE(flow_text.find("Flow report for top"), std::string::npos);
    // The table of contents lists no sub-folder and no message panel.
    const std::string toc = flow_text.substr(0, flow_text.find("\n\n", flow_text.find("Table of Contents")));
    EXPECT_EQ(toc.find("Example"), std::string::npos);
    EXPECT_EQ(toc.find(RDB_FLOW_MESSAGE_RPT_NAME), std::string::npos);

    // A revision that is not one plain file name writes nothing.
    kcu_output_report_files(app, flow_folder, "Example", "exm", "EXM", "../evil", nullptr, true, false, false);
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "evil.exm.rpt"));

    // An output folder not yet made is made; one that cannot be made fails
    // the write, whichever file it is.
    gen_set_project_output_directory((dir.path() / "out" / "reports").string());
    EXPECT_TRUE(kcu_output_report_files(app, flow_folder, "Example", "exm", "EXM", "top", nullptr, true, false, false));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "reports" / "top.exm.summary"));
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // next call. A folder can't be made below a plain file.
    std::ofstream(dir.path() / "blocked") << "a file";
    gen_set_project_output_directory((dir.path() / "blocked" / "reports").string());
    // The flags choose which files are written, so a failure has to come back on each path, not
    // just from the first file.
    for (const bool skip_app : {false, true})
        EXPECT_FALSE(
            kcu_output_report_files(app, flow_folder, "Example", "exm", "EXM", "top", nullptr, false, false, skip_app));
    EXPECT_FALSE(kcu_output_report_files(app, flow_folder, "Example", "exm", "EXM", "top", nullptr, true, true, true));
    gen_set_project_output_directory(saved_out);
}

TEST(KcuReportLock, SecondHolderWaitsAndLockDiesWithHolder)
{
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "r.lock").string();
    THR_IP_MUTEX first(path);
    // A result other than 0 means the lock was taken. The rest makes no sense without it, so the
    // test ends here if it fails.
    ASSERT_NE(thr_ip_mutex_lock(&first), 0);
    // The rival has to be another process, because the lock works between processes. It can't use
    // the test's checks, so it answers through its exit code: 1 if it got the lock, 0 if the lock
    // was busy.
    const pid_t child = fork();
    if (child == 0)
    {
        THR_IP_MUTEX second(path);
        // _exit skips the destructors and exit handlers copied from the parent; otherwise the
        // child would remove the temporary folder the parent still uses.
        _exit(thr_ip_mutex_try_lock(&second) != 0 ? 1 : 0);
    }
    int status = 0;
    // Waiting before the unlock makes sure the child tried while the lock was held.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0); // busy while held
    thr_ip_mutex_unlock(&first);
    const pid_t holder = fork();
    if (holder == 0)
    {
        THR_IP_MUTEX mine(path);
        thr_ip_mutex_lock(&mine);
        _exit(0); // ends without unlocking
    }
    // The holder must be gone before the next try, or the lock could still be busy for a good
    // reason.
    waitpid(holder, &status, 0);
    THR_IP_MUTEX again(path);
    // Nobody unlocked it, so getting it here shows that the lock ended with its process and a
    // crashed tool can't block the next one.
    EXPECT_NE(thr_ip_mutex_try_lock(&again), 0);
    thr_ip_mutex_unlock(&again);
    // A name with a slash gets no mutex, so callers have to be ready for null.
    EXPECT_EQ(RDB_REPORT::get_interprocess_mutex("a/b", RDB_REPORT_TYPE{1, 0}), nullptr);
}

namespace
{
// A flow report skeleton with one tool folder and its summary, for a
// revision.
struct REVISION_REPORT
{
    explicit REVISION_REPORT(const std::string &revision, const std::filesystem::path &db)
        : facade("top", db.string(), revision, "exm"), flow(revision)
    {
        kcu_create_report_skeleton(flow, &facade);
        app = rdb_get_folder_by_name(flow.get_main_folder(), "Example", true);
        RDB_SUMMARY_TABLE_OBJECT *summary = kcu_get_summary_table_object(app, "Example Summary");
        summary->set_data("Revision", revision);
    }
    // The revision is passed again because the file names are built from it, apart from the name
    // the report was made with.
    bool write(const std::string &revision)
    {
        return kcu_output_report_files(app, flow.get_main_folder(), "Example", "exm", "EXM", revision, nullptr, true,
                                       false, false);
    }
    // Members are built in this order and destroyed in reverse, so the facade exists before the
    // report whose skeleton is made from it, and outlives it.
    KCU_FACADE_IMPL facade;
    RDB_REPORT flow;
    // Points into the folder tree of flow, so it is valid only as long as flow is.
    RDB_FOLDER_OBJECT *app = nullptr;
};
} // namespace

// Each revision's files keep its whole name, the extension appended: two
// revisions in one folder, whatever dots or blanks their names hold, never
// write each other's files. A name that cannot name a file in the folder
// writes none and is refused with the characters that make it so.
TEST(KcuReportFiles, RevisionsKeepTheirOwnFiles)
{
    PINNED pinned;
    kvtest::TEMP_DIR dir;
    const std::string saved_out = gen_get_project_output_directory();
    gen_set_project_output_directory(dir.str());
    // Replacing an extension in place of appending one would turn "rev.v2" into "rev.exm.rpt", the
    // file of "rev". "..x" starts with dots but is still a plain file name.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    std::vector<std::string> expected;
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        REVISION_REPORT report(revision, dir.path());
        msg_clear_recorded();
        EXPECT_TRUE(report.write(revision));
        EXPECT_TRUE(kvtest::posted_lines().empty());
        for (const char *extension : {".exm.rpt", ".flow.rpt", ".exm.summary"})
            expected.push_back(revision + extension);
    }
    // The list was built by revision and is sorted to compare with the folder's entries. The exact
    // match, 4 * 3 = 12 names, also shows that no temporary file stayed behind.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kvtest::folder_entries(dir.path()), expected);
    // The contents are read only after the last revision is written, so a later write that hit an
    // earlier revision's file would show.
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        EXPECT_EQ(kvtest::read_file(dir.path() / (revision + ".exm.summary")), "Revision : " + revision + "\n");
        // rfind with position 0 looks at the start alone, so a result of 0 means the text begins
        // with this title.
        EXPECT_EQ(kvtest::read_file(dir.path() / (revision + ".exm.rpt")).rfind("Example report for " + revision + "\n", 0),
                  0u);
        EXPECT_EQ(kvtest::read_file(dir.path() / (revision + ".flow.rpt")).rfind("Flow report for " + revision + "\n", 0),
                  0u);
    }

    struct REFUSED
    {
        std::string revision;
        std::string posted;
    };
    // The message lists the characters at fault together: "a\b/c" gives both slashes. The zero
    // byte needs the explicit length 3, or the string would end after "a"; it is posted as \x00 to
    // be readable.
    const REFUSED refused[] = {
        {"..", "Error (20002): Character . is illegal"},
        {"../evil", "Error (20002): Character / is illegal"},
        {"a\\b/c", "Error (20002): Character \\/ is illegal"},
        {std::string("a\0b", 3), "Error (20002): Character \\x00 is illegal"},
    };
    for (const REFUSED &r : refused)
    {
        SCOPED_TRACE(r.revision);
        REVISION_REPORT report(r.revision, dir.path());
        msg_clear_recorded();
        EXPECT_FALSE(report.write(r.revision));
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{r.posted});
        // The path helper gives an empty path for such a name, so callers must test for that
        // before opening a file.
        EXPECT_EQ(kcu_report_output_path(r.revision, "exm.rpt"), "");
    }
    // Still the list from the accepted revisions: the refused names added nothing.
    EXPECT_EQ(kvtest::folder_entries(dir.path()), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "evil.exm.rpt"));
    gen_set_project_output_directory(saved_out);
}

// A report file that cannot be written fails the write and is named in an
// error with the reason; the file it would have replaced stays as it was and
// no temporary file is left behind. The other files are still written.
TEST(KcuReportFiles, UnwritableFilesAreNamedAndOldFilesStay)
{
    PINNED pinned;
    kvtest::TEMP_DIR dir;
    const std::string saved_out = gen_get_project_output_directory();
    REVISION_REPORT report("top", dir.path());
    const std::filesystem::path out = dir.path() / "out";
    // Kept in sorted order, because it is also compared with the folder's entries at the end.
    const std::vector<std::string> names = {"top.exm.rpt", "top.exm.summary", "top.flow.rpt"};

    // A file where the output folder should be: every file fails, named.
    kvtest::write_file(dir.path() / "blocked", "a file");
    gen_set_project_output_directory((dir.path() / "blocked").string() + "/reports");
    msg_clear_recorded();
    EXPECT_FALSE(report.write("top"));
    const std::string blocked = (dir.path() / "blocked").string() + "/reports/";
    // One error for each file, in the order of writing: tool report, flow report, summary. The
    // first failure doesn't stop the others.
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (20036): Can't write file \"" + blocked + "top.exm.rpt\" -- Not a directory",
                                        "Error (20036): Can't write file \"" + blocked + "top.flow.rpt\" -- Not a directory",
                                        "Error (20036): Can't write file \"" + blocked +
                                            "top.exm.summary\" -- Not a directory"}));
    EXPECT_EQ(kvtest::read_file(dir.path() / "blocked"), "a file");

    // A full disk: the files past the limit fail, named; the old ones stay.
    gen_set_project_output_directory(out.string());
    for (const std::string &name : names)
        kvtest::write_file(out / name, "old " + name);
    msg_clear_recorded();
    {
        // The summary fits; the reports do not.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(64);
        EXPECT_FALSE(report.write("top"));
    }
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (20036): Can't write file \"" + (out / "top.exm.rpt").string() +
                                            "\" -- File too large",
                                        "Error (20036): Can't write file \"" + (out / "top.flow.rpt").string() +
                                            "\" -- File too large"}));
    EXPECT_EQ(kvtest::read_file(out / "top.exm.rpt"), "old top.exm.rpt");
    EXPECT_EQ(kvtest::read_file(out / "top.flow.rpt"), "old top.flow.rpt");
    // The summary was replaced although both reports failed, so the files of one write can be of
    // different age afterwards.
    EXPECT_EQ(kvtest::read_file(out / "top.exm.summary"), "Revision : top\n");
    // The same three names and nothing else: the partly written files were removed.
    EXPECT_EQ(kvtest::folder_entries(out), names);
    gen_set_project_output_directory(saved_out);
}
