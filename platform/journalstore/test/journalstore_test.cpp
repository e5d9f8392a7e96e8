/*
 * Exercises the journal against real files in a temporary project folder: naming, the line format,
 * reloading, and what survives when a read or write fails. The tests compare file bytes and folder
 * listings as well as return values, so a stray or half-written file shows up. The loaded journal
 * and the project folder are process-wide, so the fixture that sets the folder also unloads the
 * journal and clears the path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include "entries/fuzz_journal_entries.h"
#include "entries/fuzz_replay.h"
#include "journalstore/journalstore.h"
#include "kvtest.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Points the project folder at a fresh temporary one for the length of a test. The destructor body
// runs before dir is destroyed, so the journal is unloaded while its folder still exists.
struct JOURNAL_DIR
{
    JOURNAL_DIR() { gen_set_project_dir_path(dir.str()); }
    ~JOURNAL_DIR()
    {
        LOGDB_DATABASE::unload_database();
        gen_set_project_dir_path("");
    }
    kvtest::TEMP_DIR dir;
};

TEST(JournalStore, JournalsAreLowerCasedFilesPerTypeInDb)
{
    JOURNAL_DIR j;
    ASSERT_TRUE(LOGDB_DATABASE::initialize("Top", 1));
    ASSERT_NE(LOGDB_DATABASE::get_database(), nullptr);
    EXPECT_TRUE(LOGDB_DATABASE::get_database()->add_entry("synthesis entry"));
    EXPECT_EQ(kvtest::read_file(j.dir.path() / "db" / "top.map.ldb"), "synthesis entry\n");
    // The fitter's journal starts as a copy of synthesis's.
    EXPECT_TRUE(LOGDB_DATABASE::copy_database_file("Top", 1, 2));
    EXPECT_EQ(kvtest::read_file(j.dir.path() / "db" / "top.cmp.ldb"), "synthesis entry\n");
    // The exact listing also shows that the copy left no temporary file behind.
    EXPECT_EQ(kvtest::folder_entries(j.dir.path() / "db"), (std::vector<std::string>{"top.cmp.ldb", "top.map.ldb"}));
    EXPECT_TRUE(LOGDB_DATABASE::delete_database_file("Top", 2));
    // The fitter's file has just been deleted, so there is no source to copy back.
    EXPECT_FALSE(LOGDB_DATABASE::copy_database_file("Top", 2, 1));
    LOGDB_DATABASE::unload_database();
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
}

TEST(JournalStore, RevisionsThatNameNoPlainFileAreRefused)
{
    JOURNAL_DIR j;
    // These cover the empty name, the two folder names and both kinds of path separator.
    for (const char *revision : {"", ".", "..", "../top", "a/b", "a\\b"})
    {
        EXPECT_FALSE(LOGDB_DATABASE::initialize(revision, 1)) << revision;
        EXPECT_EQ(LOGDB_DATABASE::file_of(revision, 1), "") << revision;
    }
    // Only types 1 and 2 have a kind, so even a good revision gets no file for type 3.
    EXPECT_EQ(LOGDB_DATABASE::file_of("top", 3), "");
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
}
} // namespace

TEST(JournalStore, TypedEntriesReadBackFromTheFile)
{
    JOURNAL_DIR j;
    // Whatever journal an earlier test initialized, its file is not in this new folder, so there
    // is nothing to load.
    EXPECT_FALSE(LOGDB_DATABASE::load_database());
    ASSERT_TRUE(LOGDB_DATABASE::initialize("top", 2));
    LOGDB_DATABASE *db = LOGDB_DATABASE::get_database();
    ASSERT_TRUE(db->add_entry("a plain line"));
    ASSERT_TRUE(db->add_entry(6, {"DEV_IO_RULE_VREF_MATCH", "tab\there", "", "back\\slash\nline"}));
    ASSERT_TRUE(db->add_entry(5, {}));
    // The empty third field shows as two tabs in a row, and the entry without fields is the bare
    // "@5".
    EXPECT_EQ(kvtest::read_file(j.dir.path() / "db" / "top.cmp.ldb"),
              "a plain line\n@6\tDEV_IO_RULE_VREF_MATCH\ttab\\there\t\tback\\\\slash\\nline\n@5\n");
    LOGDB_DATABASE::unload_database();
    ASSERT_TRUE(LOGDB_DATABASE::initialize("top", 2));
    // The unload destroyed the object db pointed to, so the pointer is fetched again.
    db = LOGDB_DATABASE::get_database();
    // Initializing leaves the three lines in the file unread.
    EXPECT_EQ(db->get_number_of_entries(), 0);
    ASSERT_TRUE(LOGDB_DATABASE::load_database());
    // db is still valid here because loading fills the journal already in memory and does not
    // replace it.
    ASSERT_EQ(db->get_number_of_entries(), 3);
    EXPECT_EQ(db->get_entry(0)->get_type(), 0);
    EXPECT_EQ(db->get_entry(0)->get_field(0), "a plain line");
    const LOGDB_DATABASE_ENTRY *rule = db->get_entry(1);
    EXPECT_EQ(rule->get_type(), 6);
    EXPECT_EQ(rule->get_fields(),
              (std::vector<std::string>{"DEV_IO_RULE_VREF_MATCH", "tab\there", "", "back\\slash\nline"}));
    // Nothing reads past an entry's fields.
    EXPECT_EQ(rule->get_field(9), "");
    EXPECT_EQ(rule->get_field(-1), "");
    EXPECT_EQ(db->get_entry(2)->get_number_of_fields(), 0);
    EXPECT_EQ(db->get_entry(3), nullptr);
}

TEST(JournalStore, AnyLineIsAnEntry)
{
    struct CASE
    {
        const char *line;
        int type;
        std::vector<std::string> fields;
    };
    // A malformed head makes the whole line one field of type 0: no digits, a letter after the
    // digits, or eleven digits where nine are the limit. In the "@5" case with escapes, the
    // unknown \q becomes q and the backslash at the end stays.
    const CASE cases[] = {
        {"@7\trow\ta;b", 7, {"row", "a;b"}},
        {"@", 0, {"@"}},
        {"@x\ty", 0, {"@x\ty"}},
        {"@12345678901\tz", 0, {"@12345678901\tz"}},
        {"@5x", 0, {"@5x"}},
        {"@5\t\\q\\", 5, {"q\\"}},
        {"", 0, {""}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.line);
        const LOGDB_DATABASE_ENTRY entry = LOGDB_DATABASE_ENTRY::from_line(c.line);
        EXPECT_EQ(entry.get_type(), c.type);
        EXPECT_EQ(entry.get_fields(), c.fields);
        EXPECT_EQ(LOGDB_DATABASE_ENTRY::from_line(entry.to_line()), entry);
    }
    // The last line has no line end and still counts.
    EXPECT_EQ(LOGDB_DATABASE::parse_entries("a\n@5\tb\nc").size(), 3u);
}

TEST(JournalStore, LoadingAgainTheJournalLastInitialized)
{
    JOURNAL_DIR j;
    ASSERT_TRUE(LOGDB_DATABASE::initialize("Top", 2));
    ASSERT_TRUE(LOGDB_DATABASE::get_database()->add_entry(16, {"dll"}));
    LOGDB_DATABASE::unload_database();
    ASSERT_TRUE(LOGDB_DATABASE::load_database());
    const LOGDB_DATABASE *db = LOGDB_DATABASE::get_database();
    ASSERT_NE(db, nullptr);
    // The revision keeps the case it was given, although its file name is in lower case.
    EXPECT_EQ(db->get_revision(), "Top");
    EXPECT_EQ(db->get_type(), 2);
    ASSERT_EQ(db->get_number_of_entries(), 1);
    EXPECT_EQ(db->get_entry(0)->get_fields(), std::vector<std::string>{"dll"});
    // Its file gone, nothing is loaded, and no read failed: no reason.
    LOGDB_DATABASE::unload_database();
    // Starts at -1 so that the 0 below proves the call wrote it; "unset" does the same for the
    // reason text.
    int error = -1;
    ASSERT_TRUE(LOGDB_DATABASE::delete_database_file("Top", 2, &error));
    EXPECT_EQ(error, 0);
    std::string why = "unset";
    EXPECT_FALSE(LOGDB_DATABASE::load_database(&why));
    EXPECT_EQ(why, "");
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
    // Removing what is not there is no failure of the system; a folder with
    // contents at the name cannot be removed.
    EXPECT_FALSE(LOGDB_DATABASE::delete_database_file("Top", 2, &error));
    EXPECT_EQ(error, 0);
    // Puts a file below the journal's name, which makes that name a folder that is not empty.
    kvtest::write_file(j.dir.path() / "db" / "top.cmp.ldb" / "inside", "");
    EXPECT_FALSE(LOGDB_DATABASE::delete_database_file("Top", 2, &error));
    EXPECT_EQ(error, ENOTEMPTY);
}

TEST(JournalStore, EachRevisionKeepsItsOwnJournal)
{
    JOURNAL_DIR j;
    // "rev" and "rev.v2" would share a file if the kind replaced what follows the last dot; "..x"
    // begins with dots but is still a plain name.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    for (const std::string &revision : revisions)
    {
        ASSERT_TRUE(LOGDB_DATABASE::initialize(revision, 1)) << revision;
        ASSERT_TRUE(LOGDB_DATABASE::get_database()->add_entry("of " + revision));
        ASSERT_TRUE(LOGDB_DATABASE::copy_database_file(revision, 1, 2)) << revision;
    }
    std::vector<std::string> expected;
    for (const std::string &revision : revisions)
    {
        for (const char *kind : {".map.ldb", ".cmp.ldb"})
        {
            EXPECT_EQ(kvtest::read_file(j.dir.path() / "db" / (revision + kind)), "of " + revision + "\n");
            expected.push_back(revision + kind);
        }
    }
    // The names were collected by revision, so they are sorted to compare with the listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kvtest::folder_entries(j.dir.path() / "db"), expected);
}

TEST(JournalStore, FailedWritesAnswerFalseAndKeepTheOldFiles)
{
    JOURNAL_DIR j;
    const std::filesystem::path db = j.dir.path() / "db";
    ASSERT_TRUE(LOGDB_DATABASE::initialize("top", 1));
    // With its line end this journal is 41 bytes, well over the limit of 10 set below, so copying
    // it must fail.
    ASSERT_TRUE(LOGDB_DATABASE::get_database()->add_entry(std::string(40, 's')));
    ASSERT_TRUE(LOGDB_DATABASE::initialize("top", 2));
    ASSERT_TRUE(LOGDB_DATABASE::get_database()->add_entry("fit"));
    {
        // The disk fills up: the copy leaves the old journal as it was.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(10);
        std::string error;
        EXPECT_FALSE(LOGDB_DATABASE::copy_database_file("top", 1, 2, &error));
        EXPECT_EQ(error, "cannot write \"" + (db / "top.cmp.ldb").string() + "\": File too large");
        EXPECT_EQ(kvtest::read_file(db / "top.cmp.ldb"), "fit\n");
        EXPECT_EQ(kvtest::folder_entries(db), (std::vector<std::string>{"top.cmp.ldb", "top.map.ldb"}));
        // An entry that does not go in whole is not taken.
        EXPECT_FALSE(LOGDB_DATABASE::get_database()->add_entry(std::string(20, 'x')));
        // The one entry is "fit": the refused line did not reach memory either.
        EXPECT_EQ(LOGDB_DATABASE::get_database()->get_number_of_entries(), 1);
    }

    // A link planted at a journal's name is neither followed nor written through.
    const std::filesystem::path target = j.dir.path() / "target.txt";
    kvtest::write_file(target, "kept");
    std::filesystem::create_symlink(target, db / "linked.map.ldb");
    // Initializing succeeds because a name already taken is accepted; the link is refused only
    // when a line is added.
    ASSERT_TRUE(LOGDB_DATABASE::initialize("linked", 1));
    EXPECT_FALSE(LOGDB_DATABASE::get_database()->add_entry("entry"));
    EXPECT_EQ(kvtest::read_file(target), "kept");

    // A file where the journal folder should be.
    LOGDB_DATABASE::unload_database();
    // A second project folder, so that "db" can be a plain file without disturbing the journals
    // above.
    kvtest::TEMP_DIR other;
    kvtest::write_file(other.path() / "db", "a file");
    gen_set_project_dir_path(other.str());
    FIO_WRITE_FAILURE failure;
    EXPECT_FALSE(LOGDB_DATABASE::initialize("top", 1, &failure));
    EXPECT_EQ(failure.error, ENOTDIR);
    EXPECT_EQ(failure.reason, std::strerror(ENOTDIR));
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
    EXPECT_EQ(kvtest::read_file(other.path() / "db"), "a file");
}

// A copy that cannot be written gives the writer's failure, its reason in
// the writer's own words (a refused link names the link), and the old copy
// (or the file another user's link leads to) stays.
TEST(JournalStore, AFailedCopyGivesTheWritersFailure)
{
    for (const kvtest::WRITE_FAILURE_KIND kind : kvtest::k_write_failure_kinds)
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(kind));
        // Kinds of failure that cannot be produced where the test runs are skipped.
        if (!kvtest::FAILED_WRITE::possible(kind))
            continue;
        JOURNAL_DIR j;
        ASSERT_TRUE(LOGDB_DATABASE::initialize("top", 1));
        ASSERT_TRUE(LOGDB_DATABASE::get_database()->add_entry("synthesis entry"));
        const std::filesystem::path copy = j.dir.path() / "db" / "top.cmp.ldb";
        std::string error;
        FIO_WRITE_FAILURE failure;
        // Declared outside the block because refusal is gone by the time the reason is compared.
        std::string reason;
        {
            kvtest::FAILED_WRITE refusal(kind, copy);
            reason = refusal.reason();
            EXPECT_FALSE(LOGDB_DATABASE::copy_database_file("top", 1, 2, &error, &failure));
        }
        EXPECT_NE(failure.error, 0);
        EXPECT_EQ(failure.reason, reason);
        EXPECT_EQ(error, "cannot write \"" + copy.string() + "\": " + reason);
        if (kind == kvtest::WRITE_FAILURE_KIND::OTHERS_LINK)
        {
            EXPECT_EQ(kvtest::read_file(copy.string() + ".elsewhere"), "another user's file\n");
        }
        // A source that cannot be read is no failed write.
        EXPECT_FALSE(LOGDB_DATABASE::copy_database_file("other", 1, 2, &error, &failure));
        // failure still held the error of the copy before, so 0 shows that each call resets it.
        EXPECT_EQ(failure.error, 0);
    }
}

TEST(JournalStore, OnlyARegularJournalWithinTheBoundIsRead)
{
    JOURNAL_DIR j;
    const std::filesystem::path db = j.dir.path() / "db";
    std::filesystem::create_directories(db / "folder.map.ldb");
    // Opening a fifo without a writer can block a plain read, so it has to be refused for what it
    // is.
    ASSERT_EQ(::mkfifo((db / "fifo.map.ldb").c_str(), 0600), 0);
    // A link to a device that never ends: reading until the end would not finish.
    std::filesystem::create_symlink("/dev/zero", db / "zero.map.ldb");
    kvtest::write_file(db / "large.map.ldb", "");
    // One byte over the bound of 64 * 1048576 = 67108864, the smallest size that must be refused.
    std::filesystem::resize_file(db / "large.map.ldb", LOGDB_DATABASE::MAX_FILE_BYTES + 1);
    const std::string bound = std::to_string(LOGDB_DATABASE::MAX_FILE_BYTES);
    const std::pair<std::string, std::string> cases[] = {
        {"folder", "is not a regular file"},
        {"fifo", "is not a regular file"},
        {"zero", "is not a regular file"},
        {"large", "is larger than " + bound + " bytes"},
    };
    for (const auto &[revision, why] : cases)
    {
        SCOPED_TRACE(revision);
        const std::string error = "\"" + (db / (revision + ".map.ldb")).string() + "\" " + why;
        std::string copy_error;
        EXPECT_FALSE(LOGDB_DATABASE::copy_database_file(revision, 1, 2, &copy_error));
        EXPECT_EQ(copy_error, error);
        // Something already stands at each name, so initializing succeeds and the load is what
        // reports the trouble.
        ASSERT_TRUE(LOGDB_DATABASE::initialize(revision, 1));
        std::string load_error;
        EXPECT_FALSE(LOGDB_DATABASE::load_database(&load_error));
        EXPECT_EQ(load_error, error);
        // The failed load leaves the new journal installed but empty.
        EXPECT_EQ(LOGDB_DATABASE::get_database()->get_number_of_entries(), 0);
    }
}

TEST(FuzzReplay, JournalEntries)
{
    // An answer of zero fails the test, so a replay that reports nothing does not pass.
    EXPECT_GT(kvfuzz::replay("journal_entries", kvfuzz_journal_entries), 0u);
}
