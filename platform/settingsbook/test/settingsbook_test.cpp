/*
 * Tests the settings manager from opening a project to closing it. PROJECT_DIR writes the folder
 * and settings file, open_project parses the file into assignments, and the tests query them,
 * change them in memory or provoke errors whose posted text they compare. The manager is a
 * singleton shared by the tests, so the fixture closes the project and clears the family override
 * and recorded messages after each one. Locks are counted: reads nest, and a write lock may
 * contain a read lock, but a read lock can't be raised to a write lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "kvproject.h"
#include "kvtest.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"
#include "switchreader/switchreader.h"

namespace
{
using kvtest::KSF_ASSIGNMENT;
using kvtest::PROJECT_DIR;

class SettingsbookTest : public ::testing::Test
{
protected:
    void SetUp() override { msg_clear_recorded(); }
    // Runs also when an assertion has ended the test early, so that a project left open can't make
    // the next open_project fail.
    void TearDown() override
    {
        mgr->close_project();
        // The override outranks FAMILY and DEVICE, so one left behind would decide the family in
        // later tests.
        mgr->set_command_line_family_override("");
        msg_clear_recorded();
    }
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
};

// Writes each assignment as NAME@target=value, or NAME=value without a target, so that a whole
// collection can be compared in one step; for example "PARTITION@|u1=u1_block". A variable without
// a name shows its number, as in "4711=".
std::vector<std::string> values_of(const ACF_ASSIGNMENT_COLL &coll)
{
    std::vector<std::string> out;
    for (const ACF_ASSIGNMENT *a : coll)
    {
        out.push_back(acf_variable_type_to_string(a->get_type()) + (a->get_target().empty() ? "" : "@" + a->get_target()) +
                      "=" + a->get_value(false));
    }
    return out;
}

TEST_F(SettingsbookTest, VariableNamesAndIds)
{
    EXPECT_EQ(acf_string_to_variable_type("KDB_PATH"), ACF_VARIABLE_TYPE_KDB_PATH);
    EXPECT_EQ(acf_string_to_variable_type("kdb_path"), 1818);
    EXPECT_EQ(acf_string_to_variable_type("1818"), ACF_VARIABLE_TYPE_KDB_PATH);
    // A number is accepted even if no name belongs to it. Zero, negative numbers and numbers too
    // large for an int (12345678901 is above 2147483647) give INVALID.
    EXPECT_EQ(acf_string_to_variable_type("4711"), 4711);
    EXPECT_EQ(acf_string_to_variable_type("0"), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_string_to_variable_type("-3"), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_string_to_variable_type("12345678901"), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_string_to_variable_type("NO_SUCH_VARIABLE"), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_variable_type_to_string(ACF_VARIABLE_TYPE_FAMILY), "FAMILY");
    EXPECT_EQ(acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(4711)), "4711");
    EXPECT_EQ(acf_get_variable_default_value(ACF_VARIABLE_TYPE_DEVICE), "AUTO");
    EXPECT_FALSE(acf_variable_has_default_value(ACF_VARIABLE_TYPE_KDB_PATH));
}

TEST_F(SettingsbookTest, OpensTheRevisionAndReadsItsAssignments)
{
    // Project and revision have different names, so the checks below can tell which one answers.
    // Of the seven lines, 1818 and kdb_path are the same variable and two have a target, which
    // leaves four global and two instance assignments.
    PROJECT_DIR proj("chip", {{"FAMILY", "Drovenal"},
                              {"1818", "db folder"},
                              {"PARTITION", "u1_block", "|u1"},
                              {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "|u1"},
                              {"INI_VARS", "a=\"1\"; b=\\2"},
                              {"kdb_path", "second"},
                              {"4711", ""}},
                     "rev_a");
    EXPECT_FALSE(mgr->is_project_open());
    EXPECT_EQ(mgr->get_active_revision_name(), "");
    EXPECT_EQ(mgr->get_active_revision_path(), "");
    ASSERT_EQ(mgr->open_project(proj.str(), "chip", "rev_a"), ACF_MANAGER::LEGAL);
    EXPECT_TRUE(kvtest::posted_lines().empty());

    EXPECT_TRUE(mgr->is_project_open());
    EXPECT_EQ(mgr->get_project_path(), proj.str());
    EXPECT_EQ(mgr->get_project_name(), "chip");
    EXPECT_EQ(mgr->get_active_revision_name(), "rev_a");
    EXPECT_EQ(mgr->get_active_revision_path(), proj.str() + "/rev_a");
    // No TOP_LEVEL_ENTITY is assigned, so the revision name stands in for it.
    EXPECT_EQ(mgr->get_top_level_entity_name(), "rev_a");
    EXPECT_TRUE(mgr->check_for_revision_files(mgr->get_active_revision_path()));
    EXPECT_FALSE(mgr->check_for_revision_files(proj.str() + "/rev_b"));

    {
        ACF_SCOPED_READ_LOCK lock;
        // The later KDB_PATH line replaced the value and kept the first place.
        EXPECT_EQ(values_of(mgr->get_assignment_coll()),
                  (std::vector<std::string>{"FAMILY=Drovenal", "KDB_PATH=second", "INI_VARS=a=\"1\"; b=\\2", "4711="}));
        ACF_MGR_INPUT_PARAMETERS params(ACF_VARIABLE_TYPE_KDB_PATH);
        // The true asks for defaults as well, but a variable that is assigned yields its
        // assignment alone.
        ACF_ASSIGNMENT_COLL kdb = mgr->get_assignment_coll(&params, true);
        ASSERT_EQ(kdb.size(), 1u);
        EXPECT_EQ(kdb[0]->get_value(false), "second");
        // The replaced assignment takes the line number of the later entry, the sixth one written,
        // although it keeps its earlier place in the list.
        EXPECT_EQ(kdb[0]->get_line(), 6);
        EXPECT_FALSE(kdb[0]->is_default_value());

        ACF_MGR_INPUT_PARAMETERS device(ACF_VARIABLE_TYPE_DEVICE);
        // DEVICE is not in the file: without defaults the answer is empty, with them it is one
        // assignment marked as a default and holding "AUTO".
        EXPECT_TRUE(mgr->get_assignment_coll(&device, false).empty());
        ACF_ASSIGNMENT_COLL with_default = mgr->get_assignment_coll(&device, true);
        ASSERT_EQ(with_default.size(), 1u);
        EXPECT_TRUE(with_default[0]->is_default_value());
        EXPECT_EQ(with_default[0]->get_value(), "AUTO");

        EXPECT_EQ(values_of(mgr->get_instance_assignment_coll()),
                  (std::vector<std::string>{"PARTITION@|u1=u1_block", "PARTIAL_RECONFIGURATION_PARTITION@|u1=ON"}));
        ASSERT_NE(mgr->get_instance_assignment_ptr(ACF_VARIABLE_TYPE_PARTITION, "|u1"), nullptr);
        EXPECT_EQ(mgr->get_instance_assignment_ptr(ACF_VARIABLE_TYPE_PARTITION, "|u2"), nullptr);
        EXPECT_EQ(mgr->get_global_assignment(ACF_VARIABLE_TYPE_PRESERVE), nullptr);
        // get_global_value falls back to the default, whereas get_global_assignment above returns
        // null for a variable that is not set.
        EXPECT_EQ(mgr->get_global_value(ACF_VARIABLE_TYPE_DEVICE), "AUTO");
    }
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_DROVENAL);
    EXPECT_EQ(mgr->get_project_part_enum(), DEV_PART_INVALID);

    mgr->close_project();
    EXPECT_FALSE(mgr->is_project_open());
    EXPECT_EQ(mgr->get_active_revision_name(), "");
    EXPECT_EQ(mgr->get_project_path(), "");
    EXPECT_TRUE(mgr->get_assignment_coll().empty());
    EXPECT_EQ(mgr->get_global_assignment(ACF_VARIABLE_TYPE_FAMILY), nullptr);
    mgr->close_project(); // closing twice does nothing
}

TEST_F(SettingsbookTest, FamilyComesFromTheCommandLineThenFamilyThenDevice)
{
    // The steps add a stronger source while the weaker one stays in place: the part alone gives
    // PELLISH, FAMILY then gives SARNDEL, and the command line gives DROVENAL_E.
    PROJECT_DIR proj("p", {{"DEVICE", "plh040f1152c1"}});
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    EXPECT_EQ(mgr->get_project_part_enum(), DEV_PART_PLH040F1152C1);
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_PELLISH);
    EXPECT_TRUE(mgr->set_global_assignment(ACF_VARIABLE_TYPE_FAMILY, "Sarndel"));
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_SARNDEL);
    mgr->set_command_line_family_override("drovenal e");
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_DROVENAL_E);
    // An override that names no family is not skipped: the answer is INVALID, not the Sarndel of
    // FAMILY.
    mgr->set_command_line_family_override("no such family");
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_INVALID);
}

TEST_F(SettingsbookTest, AssignmentsChangeInMemoryOnly)
{
    PROJECT_DIR proj("p", {{"FAMILY", "Drovenal"}});
    EXPECT_FALSE(mgr->set_global_assignment(ACF_VARIABLE_TYPE_FAMILY, "Sarndel")); // no project
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    // Taken before the change and read after it: setting a value updates the existing assignment,
    // so the pointer stays usable.
    const ACF_ASSIGNMENT *family = mgr->get_global_assignment(ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_TRUE(mgr->set_global_assignment(ACF_VARIABLE_TYPE_FAMILY, "Sarndel"));
    EXPECT_EQ(family->get_value(), "Sarndel"); // replaced in place
    EXPECT_TRUE(mgr->set_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, "|a|b", "final"));
    EXPECT_FALSE(mgr->set_global_assignment(ACF_VARIABLE_TYPE_INVALID, "x"));
    EXPECT_EQ(mgr->get_instance_assignment_ptr(ACF_VARIABLE_TYPE_PRESERVE, "|a|b")->get_value(), "final");
    EXPECT_TRUE(mgr->remove_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, "|a|b"));
    // The result tells whether something was removed, so the second call gives false.
    EXPECT_FALSE(mgr->remove_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, "|a|b"));
    EXPECT_TRUE(mgr->remove_global_assignment(ACF_VARIABLE_TYPE_FAMILY));
    EXPECT_EQ(mgr->get_global_assignment(ACF_VARIABLE_TYPE_FAMILY), nullptr);
    // The file still holds its line although FAMILY was changed and then removed in memory.
    EXPECT_EQ(kvtest::read_file(proj.ksf_path()), "set_global_assignment -name FAMILY Drovenal\n");
}

TEST_F(SettingsbookTest, SettingsLinesReadBackAsWritten)
{
    // These texts need correct quoting to survive the file: an empty value, quotes, backslashes, a
    // leading #, a target with a blank, a tab, and "-to", which could be taken for an option.
    const std::vector<KSF_ASSIGNMENT> cases = {
        {"FAMILY", "Drovenal E"}, {"1818", ""}, {"INI_VARS", "\"quoted\" and \\back\\"},
        {"PRESERVE", "#hash", "|a b|c"}, {"DEVICE", "-to"}, {"DESIGN_HASH", "tab\there"},
    };
    PROJECT_DIR proj("p", cases);
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    for (const KSF_ASSIGNMENT &c : cases)
    {
        ACF_VARIABLE_TYPE_ENUM type = acf_string_to_variable_type(c.name);
        const ACF_ASSIGNMENT *a = c.target.empty() ? mgr->get_global_assignment(type)
                                                   : mgr->get_instance_assignment_ptr(type, c.target);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->get_value(), c.value) << c.name;
    }
}

TEST_F(SettingsbookTest, MalformedSettingsFilesFailWithFileAndLine)
{
    struct ROW
    {
        const char *line;
        const char *error;
    };
    const ROW rows[] = {
        {"set_assignment -name FAMILY x", "unknown command \"set_assignment\""},
        {"set_global_assignment FAMILY", "missing -name"},
        {"set_global_assignment -name", "option -name needs a value"},
        {"set_global_assignment -name NOPE x", "unknown variable \"NOPE\""},
        {"set_global_assignment -name FAMILY", "missing value"},
        {"set_global_assignment -name FAMILY a b", "unexpected text \"b\""},
        {"set_global_assignment -name FAMILY -name DEVICE a", "option -name given twice"},
        {"set_global_assignment -name FAMILY -to |a x", "-to is only allowed in set_instance_assignment"},
        {"set_instance_assignment -name PARTITION x", "missing -to target"},
        {"set_instance_assignment -name PARTITION -to \"\" x", "missing -to target"},
        {"set_global_assignment -name FAMILY \"Drovenal", "unterminated quoted text"},
        {"set_global_assignment -name FAMILY \"a\"b", "text directly after a closing quote"},
    };
    PROJECT_DIR proj("p");
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.line);
        msg_clear_recorded();
        proj.write_ksf_text("# settings\n\nset_global_assignment -name FAMILY Sarndel\r\n" + std::string(r.line) + "\n");
        EXPECT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::SETTINGS_FILE_MALFORMED);
        std::string text = "Syntax error in settings file \"" + proj.ksf_path().string() + "\" at line 4: " + r.error + ".";
        EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 7902, text)}));
        EXPECT_EQ(mgr->get_last_error_status(), ACF_MANAGER::SETTINGS_FILE_MALFORMED);
        EXPECT_EQ(mgr->get_last_error_text(), text);
        EXPECT_FALSE(mgr->is_project_open());
        // The valid third line is discarded as well: a file is taken whole or not at all.
        EXPECT_TRUE(mgr->get_assignment_coll().empty());
    }
}

TEST_F(SettingsbookTest, EachRevisionReadsItsOwnSettingsFile)
{
    PROJECT_DIR proj("p");
    // The file name is the revision name with ".ksf" appended, whatever dots it contains: "rev.v2"
    // reads rev.v2.ksf, and "rev.ksf" reads rev.ksf.ksf, which must not be mixed up with the
    // rev.ksf of "rev".
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b", "rev.ksf"};
    for (const std::string &revision : revisions)
        proj.add_revision(revision, {{"TOP_LEVEL_ENTITY", "top of " + revision}});
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        ASSERT_EQ(mgr->open_project(proj.str(), "p", revision), ACF_MANAGER::LEGAL);
        EXPECT_EQ(mgr->get_top_level_entity_name(), "top of " + revision);
        EXPECT_TRUE(mgr->check_for_revision_files(mgr->get_active_revision_path()));
        mgr->close_project();
        // Every revision's file stands alone: without it, the revision has none.
        const std::filesystem::path ksf = proj.path() / (revision + ".ksf");
        const std::filesystem::path kept = proj.path() / "kept";
        // The other revisions' files remain while this one is moved away, so a lookup that settled
        // for a similar name would be caught here. The file is moved back for the next turn.
        std::filesystem::rename(ksf, kept);
        EXPECT_FALSE(mgr->check_for_revision_files(proj.str() + "/" + revision));
        EXPECT_EQ(mgr->open_project(proj.str(), "p", revision), ACF_MANAGER::SETTINGS_FILE_NOT_FOUND);
        std::filesystem::rename(kept, ksf);
    }
}

TEST_F(SettingsbookTest, OnlyARegularSettingsFileWithinTheBoundIsRead)
{
    PROJECT_DIR proj("p");
    const std::string d = proj.str() + "/";
    std::filesystem::create_directories(proj.path() / "folder.ksf");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    ASSERT_EQ(::mkfifo((d + "fifo.ksf").c_str(), 0600), 0);
    // Reading this device to its end would not finish, so it has to be refused before its content
    // is read.
    std::filesystem::create_symlink("/dev/zero", proj.path() / "zero.ksf");
    kvtest::write_file(proj.path() / "large.ksf", "# large\n");
    // Grows the file to one byte above the limit without writing that many bytes.
    std::filesystem::resize_file(proj.path() / "large.ksf", ACF_SETTINGS_FILE_MAX_BYTES + 1);
    const std::pair<std::string, std::string> cases[] = {
        {"folder", "\"" + d + "folder.ksf\" is not a regular file"},
        {"fifo", "\"" + d + "fifo.ksf\" is not a regular file"},
        {"zero", "\"" + d + "zero.ksf\" is not a regular file"},
        {"large", "\"" + d + "large.ksf\" is larger than " + std::to_string(ACF_SETTINGS_FILE_MAX_BYTES) + " bytes"},
    };
    for (const auto &[revision, why] : cases)
    {
        SCOPED_TRACE(revision);
        msg_clear_recorded();
        // The status is the same as for a missing file; message 7906 with its reason tells these
        // cases apart from the 7901 of an absent one.
        EXPECT_EQ(mgr->open_project(proj.str(), "p", revision), ACF_MANAGER::SETTINGS_FILE_NOT_FOUND);
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (7906): Can't read settings file: " + why + "."});
        EXPECT_FALSE(mgr->is_project_open());
        // Filled with an old entry to show that a failed read empties the output.
        std::vector<ACF_FILE_ASSIGNMENT> read{{ACF_FILE_CATEGORY_GLOBAL, "stale", "", ""}};
        std::string error;
        EXPECT_FALSE(acf_read_assignment_setting_file(d + revision + ".ksf", &read, true, &error));
        EXPECT_EQ(error, why);
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(SettingsbookTest, OpenFailuresPostTheirErrorAndChangeNothing)
{
    PROJECT_DIR proj("p", {{"FAMILY", "Pellish"}});
    kvtest::TEMP_DIR empty;
    struct ROW
    {
        std::string folder, project, revision;
        ACF_MANAGER::STATUS status;
        std::string line;
    };
    // Each row breaks one thing: the folder is missing, it has no p.ksf, or a name is not allowed.
    // The name rows use the folder that does hold a project, so the name is the sole cause.
    const std::vector<ROW> rows = {
        {empty.str() + "/missing", "p", "p", ACF_MANAGER::PROJECT_FOLDER_NOT_FOUND,
         "Error (7903): Project folder \"" + empty.str() + "/missing\" does not exist."},
        {empty.str(), "p", "p", ACF_MANAGER::SETTINGS_FILE_NOT_FOUND,
         "Error (7901): Can't open settings file \"" + empty.str() + "/p.ksf\"."},
        {proj.str(), "p", "../p", ACF_MANAGER::ILLEGAL_NAME,
         "Error (7904): Illegal project or revision name \"../p\"."},
        {proj.str(), "", "p", ACF_MANAGER::ILLEGAL_NAME, "Error (7904): Illegal project or revision name \"\"."},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.line);
        msg_clear_recorded();
        EXPECT_EQ(mgr->open_project(r.folder, r.project, r.revision), r.status);
        EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{r.line}));
        EXPECT_FALSE(mgr->is_project_open());
    }

    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    // A successful open clears the error text left by the failed ones.
    EXPECT_EQ(mgr->get_last_error_text(), "");
    msg_clear_recorded();
    // The open project counts before the folder does: the empty folder has no q.ksf, yet the
    // answer is PROJECT_ALREADY_OPEN, and project p stays as it was.
    EXPECT_EQ(mgr->open_project(empty.str(), "q", "q"), ACF_MANAGER::PROJECT_ALREADY_OPEN);
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{"Error (7905): Project \"p\" is already open."}));
    EXPECT_EQ(mgr->get_project_name(), "p");
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_PELLISH);
}

TEST_F(SettingsbookTest, TheProjectFoldersIniFileApplies)
{
    PROJECT_DIR proj("p");
    kvtest::write_file(proj.path() / "korvane.ini", "settingsbook_test_switch = 7\n");
    // Outside the project the switch has no value, so the default 0 passed in comes back; opening
    // applies the file and closing takes it back.
    EXPECT_EQ(cfg_get_int_value("settingsbook_test_switch", 0), 0);
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    EXPECT_EQ(cfg_get_int_value("settingsbook_test_switch", 0), 7);
    mgr->close_project();
    EXPECT_EQ(cfg_get_int_value("settingsbook_test_switch", 0), 0);
}

TEST_F(SettingsbookTest, ReadLockIsReentrantAndHoldsOffWriters)
{
    PROJECT_DIR proj("p", {{"FAMILY", "Drovenal"}});
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    EXPECT_FALSE(mgr->holds_lock());
    std::atomic<bool> written{false};
    std::thread writer;
    {
        ACF_SCOPED_READ_LOCK outer;
        {
            ACF_SCOPED_READ_LOCK inner;
            EXPECT_TRUE(mgr->holds_lock());
            EXPECT_FALSE(mgr->holds_write_lock());
        }
        // The writer has to wait inside set_global_assignment until the outer read lock is
        // released, so the family is still Drovenal at the checks below.
        writer = std::thread([&] {
            mgr->set_global_assignment(ACF_VARIABLE_TYPE_FAMILY, "Sarndel");
            written = true;
        });
        // Gives the thread time to reach the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(written);
        EXPECT_EQ(mgr->get_global_assignment(ACF_VARIABLE_TYPE_FAMILY)->get_value(), "Drovenal");
    }
    // Joined after the read lock is gone; joining inside the scope would wait for a thread that is
    // itself waiting for this one.
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(mgr->holds_lock());
    EXPECT_EQ(mgr->get_project_family_enum(), DEV_FAMILY_SARNDEL);

    // Reading inside the write lock, and a read lock that outlives it.
    mgr->write_lock();
    mgr->read_lock();
    EXPECT_EQ(mgr->get_active_revision_name(), "p");
    mgr->write_unlock();
    EXPECT_TRUE(mgr->holds_lock());
    // The two kinds are counted apart: after write_unlock the read lock is still held and needs
    // its own read_unlock.
    EXPECT_FALSE(mgr->holds_write_lock());
    mgr->read_unlock();
    EXPECT_FALSE(mgr->holds_lock());
}

TEST_F(SettingsbookTest, UpgradingAReadLockIsAnInternalError)
{
    ACF_SCOPED_READ_LOCK lock;
    // A thread that holds a read lock and asks for the write lock would wait for itself. The
    // reported condition rules this out: here the read depth is 1 and the write depth 0, so it
    // does not hold.
    EXPECT_INTERNAL_ERROR(mgr->write_lock(), "t_write_depth > 0 || t_read_depth == 0");
}
} // namespace

// Gives the bare values in collection order, for tests where names and targets don't matter.
std::vector<std::string> plain_values(const ACF_ASSIGNMENT_COLL &coll)
{
    std::vector<std::string> out;
    for (const ACF_ASSIGNMENT *a : coll)
        out.push_back(a->get_value(false));
    return out;
}

TEST_F(SettingsbookTest, ConstraintFileAssignmentsKeepEveryLineTheirEntityAndArgumentsInFileOrder)
{
    PROJECT_DIR dir("top");
    dir.write_ksf_text("set_global_assignment -name SDC_FILE g.sdc\n"
                       "set_global_assignment -name FAMILY Drovenal\n"
                       "set_instance_assignment -name SDC_INSTANCE_FILE i.sdc -to top|u\n"
                       "set_global_assignment -name SDC_ENTITY_FILE a.sdc -entity blk -library work -flag 14\n"
                       "set_global_assignment -name SDC_FILE h.sdc\n"
                       "set_global_assignment -name TCL_ENTITY_FILE t.tcl\n");
    ASSERT_EQ(mgr->open_project(dir.str(), "top", "top"), ACF_MANAGER::LEGAL);
    ACF_ASSIGNMENT_COLL all;
    mgr->get_all_assignments(false, all);
    // Both SDC_FILE lines are kept, and global, instance and entity assignments come back mixed,
    // as they stand in the file.
    EXPECT_EQ(plain_values(all), (std::vector<std::string>{"g.sdc", "Drovenal", "i.sdc", "a.sdc", "h.sdc", "t.tcl"}));
    EXPECT_STREQ(all[3]->get_entity_name_or_null(), "blk");
    EXPECT_STREQ(all[3]->get_argument(ACF_ARGUMENT_TYPE_LIBRARY), "work");
    // "-flag 14" is stored as the argument FLAG_14 with the value "on"; a flag or library that is
    // not given reads as null, not as an empty text.
    EXPECT_STREQ(all[3]->get_argument(ACF_ARGUMENT_TYPE_FLAG_14), "on");
    EXPECT_EQ(all[3]->get_argument(ACF_ARGUMENT_TYPE_FLAG_13), nullptr);
    EXPECT_EQ(all[5]->get_entity_name_or_null(), nullptr);
    EXPECT_EQ(all[5]->get_argument(ACF_ARGUMENT_TYPE_LIBRARY), nullptr);

    // Set in memory, with and without the lock: new list entries go last.
    ACF_MGR_INPUT_PARAMETERS params(ACF_VARIABLE_TYPE_SDC_ENTITY_FILE);
    params.set_value("b.sdc");
    params.set_entity_name("blk2");
    EXPECT_TRUE(params.add_argument(ACF_ARGUMENT_TYPE_FLAG_13, "on"));
    // An unknown argument type is refused, and the parameters stay usable for the call below.
    EXPECT_FALSE(params.add_argument(static_cast<ACF_ARGUMENT_TYPE_ENUM>(99), "x"));
    const ACF_ASSIGNMENT *b = mgr->set_assignment(params);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->get_argument(ACF_ARGUMENT_TYPE_FLAG_13), "on");
    ACF_MGR_INPUT_PARAMETERS family(ACF_VARIABLE_TYPE_FAMILY);
    family.set_value("Pellish");
    mgr->write_lock();
    // This variant leaves the locking to the caller, who has to hold the write lock around it.
    const ACF_ASSIGNMENT *f = mgr->set_assignment_no_lock(family);
    mgr->write_unlock();
    ASSERT_NE(f, nullptr);
    all.clear();
    mgr->get_all_assignments(false, all);
    // FAMILY is replaced in its second place, while the new list entry b.sdc is added at the end.
    EXPECT_EQ(plain_values(all), (std::vector<std::string>{"g.sdc", "Pellish", "i.sdc", "a.sdc", "h.sdc", "t.tcl", "b.sdc"}));
    EXPECT_EQ(mgr->set_assignment(ACF_MGR_INPUT_PARAMETERS()), nullptr);
}

TEST_F(SettingsbookTest, MalformedAssignmentArgumentsAreSyntaxErrors)
{
    // The cases are an -entity without a name, an -entity given twice, flag 12, which is not
    // accepted as 13 and 14 are, the same flag twice, and an empty library.
    const char *const lines[] = {
        "set_global_assignment -name SDC_ENTITY_FILE a.sdc -entity",
        "set_global_assignment -name SDC_ENTITY_FILE a.sdc -entity a -entity b",
        "set_global_assignment -name SDC_ENTITY_FILE a.sdc -flag 12",
        "set_global_assignment -name SDC_ENTITY_FILE a.sdc -flag 13 -flag 13",
        "set_global_assignment -name SDC_ENTITY_FILE a.sdc -library \"\"",
    };
    for (const char *line : lines)
    {
        SCOPED_TRACE(line);
        PROJECT_DIR dir("top");
        dir.write_ksf_text(std::string(line) + "\n");
        EXPECT_EQ(mgr->open_project(dir.str(), "top", "top"), ACF_MANAGER::SETTINGS_FILE_MALFORMED);
        EXPECT_FALSE(mgr->is_project_open());
    }
}

TEST_F(SettingsbookTest, ProcessorCountIsReadAndWarningsArePromotedWhileOpen)
{
    PROJECT_DIR proj("p", {{"NUM_PARALLEL_PROCESSORS", "4"}});
    // Promotion needs an open project: asked for here it has no effect, and close_project ends it
    // again below.
    mgr->promote_selected_warnings_to_errors();
    EXPECT_FALSE(mgr->are_selected_warnings_promoted());
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    ACF_MGR_INPUT_PARAMETERS params;
    params.reset();
    params.set_variable_type(ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS);
    const ACF_ASSIGNMENT *a = mgr->get_global_assignment_ptr(params);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_value(false), "4");
    EXPECT_EQ(acf_string_to_variable_type("num_parallel_processors"), ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS);
    mgr->promote_selected_warnings_to_errors();
    EXPECT_TRUE(mgr->are_selected_warnings_promoted());
    mgr->close_project();
    EXPECT_FALSE(mgr->are_selected_warnings_promoted());
}
