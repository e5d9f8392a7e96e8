#include <gtest/gtest.h>

#include "journalstore/journalstore.h"
#include "kvtest.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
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
    EXPECT_FALSE(std::filesystem::exists(j.dir.path() / "db" / "top.cmp.ldb.tmp"));
    EXPECT_TRUE(LOGDB_DATABASE::delete_database_file("Top", 2));
    EXPECT_FALSE(LOGDB_DATABASE::copy_database_file("Top", 2, 1));
    LOGDB_DATABASE::unload_database();
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
}

TEST(JournalStore, RevisionsThatNameNoPlainFileAreRefused)
{
    JOURNAL_DIR j;
    for (const char *revision : {"", ".", "..", "../top", "a/b", "a\\b"})
    {
        EXPECT_FALSE(LOGDB_DATABASE::initialize(revision, 1)) << revision;
        EXPECT_EQ(LOGDB_DATABASE::file_of(revision, 1), "") << revision;
    }
    EXPECT_EQ(LOGDB_DATABASE::file_of("top", 3), "");
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
}
} // namespace
