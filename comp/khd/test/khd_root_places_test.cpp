/*
 * Checks the two places that initialisation sets outside the root, the legacy database folder and
 * the report path; the switch moves the first and leaves the second alone.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "khd_root_fixture.h"
#include "kvtest.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace fs = std::filesystem;

TEST(KhdRootPlaces, InitialisationSetsTheLegacyFolderAndTheReportPlace)
{
    KHD_OPEN_PROJECT project;
    gen_set_db_dir_path("");
    // Replaced by a default-made path first, so that one left by an earlier test cannot satisfy
    // the last check.
    RDB_REPORT::set_kdb_path(KDB_PATH());
    project.notify_open();
    ASSERT_NE(KHD_ROOT::get().get_kdb_service(), nullptr);
    // A folder below the database folder, never the store's path taken as an
    // absolute one.
    EXPECT_EQ(fs::path(gen_get_db_dir_path()), project.dir.path() / "kdb" / "user" / "top" / "1.0");
    EXPECT_EQ(RDB_REPORT::get_kdb_path().to_string(), "/user/top/top/1.0");
}

TEST(KhdRootPlaces, LegacySwitchOffUsesTheOldDatabaseFolder)
{
    KHD_OPEN_PROJECT project;
    // Set before the notification, during which the folder is chosen.
    cfg_set_value("khd_set_legacy_db_path_to_kdb", "off");
    project.notify_open();
    ASSERT_NE(KHD_ROOT::get().get_kdb_service(), nullptr);
    EXPECT_EQ(fs::path(gen_get_db_dir_path()), project.dir.path() / "db");
    EXPECT_EQ(RDB_REPORT::get_kdb_path().to_string(), "/user/top/top/1.0");
}
