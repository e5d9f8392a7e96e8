/*
 * Runs the flow status database against temporary project folders and compares the files it leaves
 * with the exact text expected. The tests cover the line format, which revision names are
 * accepted, the separation of revisions, and writes that fail. Most reads go to the file and not
 * to the records, since the file is what other processes see.
 */
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "progressrecords/progressrecords.h"

namespace
{
TEST(Progressrecords, RecordsAreKeptInTheProjectDatabaseFolder)
{
    kvtest::TEMP_DIR dir;
    std::unique_ptr<FLOW_STATUS_DB> db(flow_status_db_init(dir.str(), "top", "run1"));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->get_file(), (dir.path() / "db" / "top.flow_status").string());
    FLOW_STATUS_RECORD *fit = db->add_record("Fitter", "run1", 0);
    EXPECT_TRUE(db->write_record(fit));
    // A record that was never marked is written as "running" with success 0.
    EXPECT_EQ(kvtest::read_file(db->get_file()), "Fitter\trun1\t0\trunning\t0\n");
    db->set_record_percent(fit, 40);
    db->mark_record(fit, "done", true);
    EXPECT_EQ(db->find_record("Fitter", "run1"), fit);
    EXPECT_EQ(db->find_record("Fitter", "run2"), nullptr);
    db->release();
    EXPECT_EQ(kvtest::read_file(db->get_file()), "Fitter\trun1\t40\tdone\t1\n");
    EXPECT_TRUE(db->get_records().empty());
}

TEST(Progressrecords, RevisionNamesThatLeaveTheFolderAreRefused)
{
    kvtest::TEMP_DIR dir;
    // Each name is empty, names a parent folder or holds a separator; the backslash counts as one
    // too.
    for (const char *revision : {"", "../x", "a/b", "..", "a\\b"})
    {
        SCOPED_TRACE(revision);
        EXPECT_EQ(flow_status_db_init(dir.str(), revision, "run1"), nullptr);
    }
}
TEST(Progressrecords, EachRevisionKeepsItsOwnRecords)
{
    kvtest::TEMP_DIR dir;
    std::vector<std::string> expected;
    // Leading dots and spaces are fine within a plain name. "rev" and "rev.v2" would share a file
    // if the extension replaced the part after the dot.
    for (const std::string revision : {"rev", "rev.v2", "..x", "a b"})
    {
        std::unique_ptr<FLOW_STATUS_DB> db(flow_status_db_init(dir.str(), revision, "run1"));
        ASSERT_NE(db, nullptr) << revision;
        EXPECT_EQ(db->get_file(), (dir.path() / "db" / (revision + ".flow_status")).string());
        EXPECT_TRUE(db->write_record(db->add_record(revision, "run1", 0)));
        expected.push_back(revision + ".flow_status");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kvtest::folder_entries(dir.path() / "db"), expected);
    for (const std::string &file : expected)
    {
        const std::string revision = file.substr(0, file.size() - std::string(".flow_status").size());
        EXPECT_EQ(kvtest::read_file(dir.path() / "db" / file), revision + "\trun1\t0\trunning\t0\n");
    }
}

TEST(Progressrecords, AFailedWriteAnswersFalseAndKeepsTheOldRecords)
{
    kvtest::TEMP_DIR dir;
    std::unique_ptr<FLOW_STATUS_DB> db(flow_status_db_init(dir.str(), "top", "run1"));
    ASSERT_NE(db, nullptr);
    FLOW_STATUS_RECORD *fit = db->add_record("Fitter", "run1", 0);
    ASSERT_TRUE(db->write_record(fit));
    const std::string old_text = "Fitter\trun1\t0\trunning\t0\n";
    {
        // Eight bytes cannot hold the 25-byte line, so each write fails. The limit ends with this
        // block, before the file work below.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        EXPECT_FALSE(db->set_record_percent(fit, 40));
        EXPECT_FALSE(db->mark_record(fit, "done", true));
        EXPECT_FALSE(db->write_record(fit));
        EXPECT_EQ(db->get_last_failure().error, EFBIG);
        EXPECT_EQ(db->get_last_failure().reason, "File too large");
    }
    EXPECT_EQ(kvtest::read_file(db->get_file()), old_text);
    // No partly written file may stay beside the old one.
    EXPECT_EQ(kvtest::folder_entries(dir.path() / "db"), std::vector<std::string>{"top.flow_status"});
    // A file where the folder should be.
    std::filesystem::remove_all(dir.path() / "db");
    // With a plain file at the folder's path, the path to the database file runs through something
    // that is no directory, hence ENOTDIR.
    kvtest::write_file(dir.path() / "db", "a file");
    EXPECT_FALSE(db->release());
    EXPECT_EQ(db->get_last_failure().error, ENOTDIR);
    EXPECT_EQ(kvtest::read_file(dir.path() / "db"), "a file");
    EXPECT_EQ(flow_status_db_init(dir.str(), "top", "run1"), nullptr);
}
} // namespace
