/*
 * Tests the checks on assignments that preserve, import or export design partitions, by result and
 * by posted messages. Tests of the combined check build a project from a list of assignments, run
 * check_directives() on its design and compare the boolean and the recorded lines with the case.
 * Others hand ACF_ASSIGNMENT objects straight to the function under test. The message record and
 * the switches live outside the design, so tests either rebuild the fixture for each case or clear
 * the record themselves.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "khd_check_design_fixture.h"
#include "khd_check_directives.h"
#include "khd_cli.h"
#include "khd_database.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
namespace fs = std::filesystem;

constexpr auto FINAL = ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_FINAL;
constexpr auto SYNTHESIZED = ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED;
constexpr auto KDB_FILE_OPTION = ACF_VARIABLE_TYPE_KDB_FILE_PARTITION;

std::string error(uint32_t id, const std::string &text) { return msg_format_line(MSG_POST_TYPE_ERROR, id, text); }

std::string write_denied(const std::string &variable, const std::string &value)
{
    return msg_format_line(MSG_POST_TYPE_WARNING, 20442,
                           "Write denied for assignment \"" + variable + "\" value \"" + value +
                               "\" when accessing the specified file. Check for file write permission if file "
                               "exists, or directory write and access permission if file does not exist.");
}

// Partitions a, b and a's child c; the extra assignments follow.
std::vector<A> partitions_and(const std::vector<A> &extra)
{
    // Each entry holds a setting, its value and its target. The name "pa" serves in a value such
    // as "pa@final", the path "top|a" as a target. Since top|a|c lies below top|a while top|b
    // stands beside it, a case can pick a parent, a child or an unrelated partition by path alone.
    std::vector<A> all = {{"PARTITION", "pa", "top|a"}, {"PARTITION", "pb", "top|b"}, {"PARTITION", "pc", "top|a|c"}};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

bool check_directives(KHD_CHECK_DESIGN_FIXTURE &f, KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::PLACED,
                      bool errors_as_warnings = false)
{
    return f.design->get_db_utils().check_for_bad_preserve_or_kdb_file_partition_directives(snapshot,
                                                                                            errors_as_warnings);
}

// The root can be preserved by an assignment or by a command-line value, and both must give error
// 19824 when nothing lifts it. A reconfigurable or reserved-core partition on top|b is enough to
// lift it, and so is the skip switch.
TEST(KhdDirectives, TheRootPartitionIsPreservedOnlyBesideReconfigurablePartitions)
{
    kvtest::TEMP_DIR dir;
    // The folder "missing" is never created, so no file can be made at this path and the export
    // warning must come.
    const std::string unwritable = (dir.path() / "missing/out.kdb").string();
    const std::string on_root = error(19824, "A Preservation Level setting cannot be applied to the root partition.  "
                                             "Remove the preservation assignment associated with the root partition "
                                             "before recompiling the design.");
    struct CASE
    {
        const char *what;
        bool root_preserved;
        std::vector<A> assignments;
        std::string preserve_value;
        bool skip_switch;
        bool ok;
        std::vector<std::string> posted;
    };
    const A pr = {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|b"};
    const A reserved = {"ROOT_PARTITION_REUSE", "ON", "top|b"};
    const std::vector<CASE> cases = {
        {"an assignment", true, {}, "", false, false, {on_root}},
        {"an assignment beside a reconfigurable partition", true, {pr}, "", false, true, {}},
        {"an assignment beside a reserved-core partition", true, {reserved}, "", false, true, {}},
        {"an assignment with the switch on", true, {}, "", true, true, {}},
        {"a command-line value", false, {}, "root_partition@final", false, false, {on_root}},
        {"a command-line value beside a reconfigurable partition",
         false,
         {pr},
         "root_partition@final",
         false,
         true,
         {}},
        {"another partition's value", false, {}, "pa@final", false, true, {}},
        {"the export warnings follow a failure",
         true,
         {{"EXPORT_PARTITION_SNAPSHOT_FINAL", unwritable, "top|a"}},
         "",
         false,
         false,
         {on_root, write_denied("EXPORT_PARTITION_SNAPSHOT_FINAL", unwritable)}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The loop clears neither the messages nor the switches, so each case depends on a fixture
        // of its own. Built once outside the loop, it would carry one case's assignments into the
        // next.
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions_and(c.assignments));
        if (c.root_preserved)
        {
            ASSERT_TRUE(
                ACF_MANAGER::get_acf_manager()->set_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, "|", "final"));
        }
        if (!c.preserve_value.empty())
            KHD_CLI::get().set("preserve", c.preserve_value);
        if (c.skip_switch)
            cfg_set_value("khd_skip_root_preservation_check", "on");
        // The last case expects the root's error followed by the warning about the unwritable
        // export, so a failure must not end the check early.
        EXPECT_EQ(check_directives(f), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
        // The debug line tells where the preservation came from, so the text looked for depends on
        // whether a command-line value was given. It must appear exactly when the check fails: for
        // pa@final the command-line text must be absent.
        EXPECT_EQ(kvtest::has_debug_line("KHD", c.preserve_value.empty()
                                                    ? "An ACF assignment preserves the root partition in a design "
                                                      "without PR or COTS partitions."
                                                    : "A command-line option preserves the root partition in a "
                                                      "design without PR or COTS partitions."),
                  !c.ok);
    }
}

// Both assignments carry the library argument, yet one warning is expected for the two, and its
// text names neither target.
TEST(KhdDirectives, ImportsWithALibraryArePostedOnce)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions_and({}));
    for (const char *target : {"top|a", "top|b"})
    {
        ACF_MGR_INPUT_PARAMETERS params(KDB_FILE_OPTION);
        params.set_to(target);
        // Dropping the four characters of "top|" leaves a.kdb for top|a and b.kdb for top|b, so
        // the files differ.
        params.set_value(std::string(target).substr(4) + ".kdb");
        params.add_argument(ACF_ARGUMENT_TYPE_LIBRARY, "work");
        ASSERT_NE(ACF_MANAGER::get_acf_manager()->set_assignment(params), nullptr);
    }
    // Passing true for errors_as_warnings does not turn the result into a pass: false is expected
    // although the one posted line is a warning.
    EXPECT_FALSE(check_directives(f, KHD_SNAPSHOT::PLACED, true));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_WARNING, 19325,
                  "One or more KDB File Partition assignments have the \"library\" argument defined. The "
                  "\"library\" argument is not supported for the KDB File Partition assignment.")});
}

TEST(KhdDirectives, ImportsBelowAPreservedPartitionAndTargetsThatAreNoPartitions)
{
    // Error 19934 is also what khd_check_import_test.cpp expects for an import below a preserved
    // partition, so here it belongs to top|a|c under top|a. That leaves 20292 for top|x, where no
    // partition exists. It comes first although its assignment is listed last, so the lines do not
    // follow the order of the list.
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions_and({{"PRESERVE", "final", "top|a"},
                                                           {"KDB_FILE_PARTITION", "c.kdb", "top|a|c"},
                                                           {"KDB_FILE_PARTITION", "x.kdb", "top|x"}}));
    EXPECT_FALSE(check_directives(f));
    EXPECT_EQ(posted_heads(), (std::vector<std::string>{"Error (20292)", "Error (19934)"}));
}

TEST(KhdExportFiles, FileKeysAreAbsoluteAndCompareByBytes)
{
    // A relative export name counts as a file in the current directory. The expected messages
    // therefore show cwd in front: x.kdb becomes cwd/x.kdb and collides with the absolute spelling
    // of the same file.
    const std::string cwd = FIO_FILE_SYSTEM::get_current_directory().fullpath();
    auto overwritten = [](const std::string &key) {
        return error(20422, "Multiple partitions specify the file name \"" + key +
                                "\" to export the synthesized or final snapshot. Choose different file names to save "
                                "exported partitions.");
    };
    // The cases hold pointers to these assignments, so the objects must stay alive until the loop
    // has ended.
    const ACF_ASSIGNMENT final_rel(FINAL, "x.kdb", "top|a", false, 0);
    const ACF_ASSIGNMENT final_abs(FINAL, cwd + "/x.kdb", "top|b", false, 0);
    const ACF_ASSIGNMENT final_upper(FINAL, "X.kdb", "top|b", false, 0);
    const ACF_ASSIGNMENT synthesized_x(SYNTHESIZED, "x.kdb", "top|c", false, 0);
    const ACF_ASSIGNMENT synthesized_y(SYNTHESIZED, "y.kdb", "top|a", false, 0);
    const ACF_ASSIGNMENT import_x(KDB_FILE_OPTION, "x.kdb", "top|c", false, 0);
    const ACF_ASSIGNMENT import_y(KDB_FILE_OPTION, "y.kdb", "top|c", false, 0);
    const ACF_ASSIGNMENT import_z(KDB_FILE_OPTION, "z.kdb", "top|b", false, 0);
    struct CASE
    {
        const char *what;
        ACF_ASSIGNMENT_COLL finals, synthesized, imports;
        bool ok;
        std::vector<std::string> posted;
    };
    // Two exports to one file fail, whatever the mix of final and synthesized, and the same
    // assignment listed twice counts as two. Importing an exported file fails too: x.kdb and y.kdb
    // each give an error, in import order, while z.kdb gives none because nothing exports it. One
    // file imported twice passes here; the combined check has its own rule for that.
    const std::vector<CASE> cases = {
        {"a relative and an absolute name", {&final_rel, &final_abs}, {}, {}, false, {overwritten(cwd + "/x.kdb")}},
        {"names that differ in case", {&final_rel, &final_upper}, {}, {}, true, {}},
        {"a final and a synthesized export", {&final_rel}, {&synthesized_x}, {}, false, {overwritten(cwd + "/x.kdb")}},
        {"two synthesized exports", {}, {&synthesized_y, &synthesized_y}, {}, false, {overwritten(cwd + "/y.kdb")}},
        {"imports of exported files",
         {&final_rel},
         {&synthesized_y},
         {&import_x, &import_y, &import_z},
         false,
         {error(20417, "The file \"" + cwd +
                           "/x.kdb\" is imported by the KDB_FILE_PARTIITON assignment but is also "
                           "specified for exporting the synthesized or final snapshot. Choose different file names to "
                           "save exported partitions."),
          error(20417, "The file \"" + cwd +
                           "/y.kdb\" is imported by the KDB_FILE_PARTIITON assignment but is also "
                           "specified for exporting the synthesized or final snapshot. Choose different file names to "
                           "save exported partitions.")}},
        {"one file imported twice", {}, {}, {&import_z, &import_z}, true, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        msg_clear_recorded();
        EXPECT_EQ(check_export_file_names_not_overwritten(c.finals, c.synthesized, c.imports, false), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}

TEST(KhdExportFiles, UnwritableExportLocationsWarnAndProbesLeaveOthersFilesAlone)
{
    kvtest::TEMP_DIR dir;
    const fs::path read_only = dir.path() / "read_only.kdb";
    kvtest::write_file(read_only, "kept");
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    kvtest::write_file(dir.path() / "writable.kdb", "kept too");
    struct CASE
    {
        std::string value;
        bool warned;
    };
    // A missing folder and a path that is itself a folder must warn. An unused path and an
    // existing writable file must not, so the probe has to cope with both a new and a present
    // file.
    const std::vector<CASE> cases = {
        {(dir.path() / "none/out.kdb").string(), true},
        // A superuser may write a read-only file: the system's answer decides.
        {read_only.string(), !FIO_FILE_SYSTEM::can_write(read_only)},
        {dir.str(), true},
        {(dir.path() / "new.kdb").string(), false},
        {(dir.path() / "writable.kdb").string(), false},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.value);
        msg_clear_recorded();
        warn_on_unwritable_export_location(ACF_ASSIGNMENT(FINAL, c.value, "top|a", false, 0),
                                           "EXPORT_PARTITION_SNAPSHOT_FINAL");
        EXPECT_EQ(kvtest::posted_lines(),
                  c.warned ? std::vector<std::string>{write_denied("EXPORT_PARTITION_SNAPSHOT_FINAL", c.value)}
                           : std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(dir.path() / "new.kdb")) << "the probe file goes again";
    // Contents are compared because a probe that truncated an existing file would post no warning
    // and still destroy what it held.
    EXPECT_EQ(kvtest::read_file(read_only), "kept");
    EXPECT_EQ(kvtest::read_file(dir.path() / "writable.kdb"), "kept too");

    // A file that another process makes between the test and the create is
    // not the probe's: it stays.
    const fs::path raced = dir.path() / "raced.kdb";
    // Writing the file from this hook makes the race happen on every run. The lambda refers to the
    // local variable raced, so the empty hook has to replace it before that variable goes out of
    // scope.
    fio_set_before_create_hook([&](const FIO_PATH &) { kvtest::write_file(raced, "theirs"); });
    msg_clear_recorded();
    warn_on_unwritable_export_location(ACF_ASSIGNMENT(SYNTHESIZED, raced.string(), "top|a", false, 0),
                                       "EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED");
    fio_set_before_create_hook({});
    EXPECT_EQ(kvtest::read_file(raced), "theirs");
    EXPECT_TRUE(kvtest::posted_lines().empty());
}

// Four partitions importing one file and one importing another; the state
// stored for the partition of the given block, when given, was imported at
// the snapshot.
struct SHARED_IMPORT : KHD_CHECK_DESIGN_FIXTURE
{
    // Order matters in this list. top|a comes first among the assignments of shared.kdb, so its
    // stored state is the one that counts. other.kdb stands between them, which shows that
    // assignments are grouped by file and not by position.
    SHARED_IMPORT()
        : KHD_CHECK_DESIGN_FIXTURE("Drovenal", {{"PARTITION", "pa", "top|a"},
                                                {"PARTITION", "pb", "top|b"},
                                                {"PARTITION", "pc", "top|c"},
                                                {"PARTITION", "pd", "top|d"},
                                                {"PARTITION", "pe", "top|e"},
                                                {"KDB_FILE_PARTITION", "shared.kdb", "top|a"},
                                                {"KDB_FILE_PARTITION", "shared.kdb", "top|b"},
                                                {"KDB_FILE_PARTITION", "other.kdb", "top|e"},
                                                {"KDB_FILE_PARTITION", "shared.kdb", "top|c"},
                                                {"KDB_FILE_PARTITION", "shared.kdb", "top|d"}})
    {
    }
    // Saves a state without models, flagged as imported, under the partition's own path. This test
    // writes no shared.kdb, so the stored snapshot is what makes the outcomes differ. The hpath
    // must name an existing partition because the result of get_partition() is dereferenced at
    // once. A failed ASSERT_TRUE leaves just this method, and the calling test goes on.
    void store_imported(const std::string &hpath, const std::string &snapshot)
    {
        KDB_SERVICE &kdb = design->get_kdb_service();
        KDB_PATH path = kdb.complete_path(KDB_PATH(design->get_partition(hpath)->get_vlnv()), 3);
        path.set_snapshot(snapshot);
        path.set_iteration("1");
        KDB_BASIC_STATE state;
        state.set_imported(true);
        ASSERT_TRUE(state.save(&kdb, path));
    }
};

TEST(KhdExportFiles, AFileHoldingAFittedSnapshotIsImportedIntoOnePartitionOnly)
{
    {
        SHARED_IMPORT f;
        f.store_imported("top|a", "final");
        EXPECT_FALSE(check_directives(f, KHD_SNAPSHOT::SYNTHESIZED));
        auto assigned = [](const std::string &partition) {
            return "  " + msg_format_line(MSG_POST_TYPE_INFO, 19791,
                                          "The \"shared.kdb\" Partition Database File is assigned to the \"" +
                                              partition + "\" design partition.");
        };
        // The count of 4 covers pa, pb, pc and pd, named in the order of their assignments; pe
        // imports other.kdb and is left out.
        EXPECT_EQ(posted_lines_with_subs(),
                  (std::vector<std::string>{
                      error(19329, "The Partition Database File \"shared.kdb\" implements a partition that was "
                                   "preserved at the \"final\" snapshot and is assigned to 4 design partitions. Only "
                                   "Partition Database Files preserved at the \"synthesized\" snapshot can be "
                                   "imported into more than one design partition."),
                      assigned("pa"), assigned("pb"), assigned("pc"), assigned("pd")}));
        // Only a load at synthesized asks.
        msg_clear_recorded();
        EXPECT_TRUE(check_directives(f, KHD_SNAPSHOT::FINALIZED));
        EXPECT_TRUE(kvtest::posted_lines().empty());
    }
    {
        // The file holds a synthesized snapshot only.
        SHARED_IMPORT f;
        f.store_imported("top|a", "synthesized");
        EXPECT_TRUE(check_directives(f, KHD_SNAPSHOT::SYNTHESIZED));
    }
    {
        // The first assignment's partition decides.
        SHARED_IMPORT f;
        // top|a has no stored state here, so the final snapshot stored for top|b has no effect and
        // the sharing passes.
        f.store_imported("top|b", "final");
        EXPECT_TRUE(check_directives(f, KHD_SNAPSHOT::SYNTHESIZED));
        EXPECT_TRUE(kvtest::posted_lines().empty());
    }
}

TEST(KhdExportFiles, APartitionExportedAtFinalIsNotTiedToItsOwnLine)
{
    kvtest::TEMP_DIR dir;
    const std::string out = (dir.path() / "out.kdb").string();
    // Here a is the exported partition and b the one with the conflicting assignment. The relation
    // says what b is to a: exporting top|a while top|a|c is imported gives "child".
    auto hierarchical = [](const std::string &a, const std::string &b, const std::string &relation) {
        return error(20295, "EXPORT_PARTITION_SNAPSHOT_FINAL cannot be used on hierachical path \"" + a +
                                "\" because its " + relation + " partition hierachical instance \"" + b +
                                "\" has KDB_FILE_PARTITION or PRESERVE assignment targetting on.");
    };
    struct CASE
    {
        const char *what;
        std::vector<A> assignments;
        bool ok;
        std::vector<std::string> posted;
    };
    const std::vector<CASE> cases = {
        {"itself preserved",
         {{"EXPORT_PARTITION_SNAPSHOT_FINAL", out, "top|a"}, {"PRESERVE", "final", "top|a"}},
         false,
         {error(20294, "EXPORT_PARTITION_SNAPSHOT_FINAL cannot be used on hierachical path \"top|a\" because it "
                       "also has a KDB_FILE_PARTITION or PRESERVE assignment targetting on.")}},
        {"a child imported",
         {{"EXPORT_PARTITION_SNAPSHOT_FINAL", out, "top|a"}, {"KDB_FILE_PARTITION", "c.kdb", "top|a|c"}},
         false,
         {hierarchical("top|a", "top|a|c", "child")}},
        {"the parent preserved",
         {{"EXPORT_PARTITION_SNAPSHOT_FINAL", out, "top|a|c"}, {"PRESERVE", "final", "top|a"}},
         false,
         {hierarchical("top|a|c", "top|a", "parent")}},
        {"a sibling preserved",
         {{"EXPORT_PARTITION_SNAPSHOT_FINAL", out, "top|a"}, {"PRESERVE", "final", "top|b"}},
         true,
         {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions_and(c.assignments));
        // The same design is checked with the switch off and then on. The record is not cleared in
        // between, so the comparison with c.posted also shows that the first run posted nothing.
        EXPECT_TRUE(check_directives(f)) << "off by default";
        cfg_set_value("khd_check_for_export_at_final_invalid_combination", "on");
        EXPECT_EQ(check_directives(f), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST(KhdDirectives, AssignmentsArePartitionsOnlyUnderTheSettingsLock)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions_and({}));
    const ACF_ASSIGNMENT on_a(KDB_FILE_OPTION, "a.kdb", "top|a", false, 0);
    const ACF_ASSIGNMENT on_top(KDB_FILE_OPTION, "a.kdb", "|", false, 0);
    const ACF_ASSIGNMENT on_plain(KDB_FILE_OPTION, "a.kdb", "top|a|plain", false, 0);
    // This call has to come before the lock below is taken, since the missing lock is what it
    // tests.
    EXPECT_INTERNAL_ERROR(get_partition_given_acf_instance_assignment(*f.design, &on_a),
                          "ACF must be locked before calling get_partition_given_acf_instance_assignment");
    ACF_SCOPED_READ_LOCK lock;
    // on_plain goes in first and is dropped: top|a|plain lies inside top|a but is no partition,
    // and the lookup does not fall back to the one around it. The others keep their order, on_a at
    // index 0 and on_top at 1.
    const KHD_ASSIGNMENT_PARTITIONS map = map_assignments_to_partitions(*f.design, {&on_plain, &on_a, &on_top});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].first, &on_a);
    EXPECT_EQ(map[0].second->get_hpath(), "top|a");
    EXPECT_EQ(map[1].second, &f.design->get_top_partition());
}
} // namespace
