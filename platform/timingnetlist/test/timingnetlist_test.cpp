/*
 * Checks the timing netlist manager against real files in a temporary project folder. Each test
 * points the project path at its folder, resets the shared manager, and undoes both at the end so
 * that no state reaches the next test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kvtest.h"
#include "runtimeinfo/runtimeinfo.h"
#include "timingnetlist/timingnetlist.h"

TEST(TimingNetlist, OneStoredFilePerSnapshotUntilDeleted)
{
    kvtest::TEMP_DIR dir;
    gen_set_project_dir_path(dir.str());
    TDB_MANAGER *tdb = TDB_MANAGER::get();
    tdb->reset();
    tdb->enable_khd();
    EXPECT_TRUE(tdb->is_khd_enabled());
    EXPECT_TRUE(tdb->save_tdb_netlist("routed"));
    EXPECT_TRUE(tdb->save_tdb_netlist("placed"));
    // A name that would lead out of the folder is refused, so the listing below still holds just
    // two snapshots, sorted and not in order of saving.
    EXPECT_FALSE(tdb->save_tdb_netlist("../placed"));
    EXPECT_EQ(tdb->get_stored_snapshots(), (std::vector<std::string>{"placed", "routed"}));
    EXPECT_EQ(kvtest::read_file(dir.path() / "db" / "tdb" / "routed.tdb"), "timing netlist routed\n");
    EXPECT_TRUE(tdb->has_netlist_in_memory());
    tdb->delete_tdb_netlist_in_memory();
    EXPECT_FALSE(tdb->has_netlist_in_memory());
    tdb->delete_tdb_netlist_from_disk();
    EXPECT_TRUE(tdb->get_stored_snapshots().empty());
    // The count goes up once per delete call, not once per file: two files went, yet it is 1.
    EXPECT_EQ(tdb->get_disk_delete_count(), 1);
    tdb->reset();
    gen_set_project_dir_path("");
}

TEST(TimingNetlist, EachSnapshotKeepsItsFileAndAFailedWriteKeepsTheOldOne)
{
    kvtest::TEMP_DIR dir;
    gen_set_project_dir_path(dir.str());
    TDB_MANAGER *tdb = TDB_MANAGER::get();
    tdb->reset();
    // Dots and blanks belong to the name. "rev" and "rev.v2" must not share a file, which they
    // would if the extension replaced ".v2" instead of being appended.
    const std::vector<std::string> snapshots = {"rev", "rev.v2", "..x", "a b"};
    for (const std::string &snapshot : snapshots)
        EXPECT_TRUE(tdb->save_tdb_netlist(snapshot)) << snapshot;
    EXPECT_EQ(tdb->get_stored_snapshots(), (std::vector<std::string>{"..x", "a b", "rev", "rev.v2"}));
    for (const std::string &snapshot : snapshots)
        EXPECT_EQ(kvtest::read_file(dir.path() / "db" / "tdb" / (snapshot + ".tdb")), "timing netlist " + snapshot + "\n");

    // Clears the in-memory flag left by the saves above; otherwise the check after the failed save
    // would prove nothing. The files stay on disk.
    tdb->reset();
    kvtest::write_file(dir.path() / "db" / "tdb" / "rev.tdb", "old");
    {
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(4);
        EXPECT_FALSE(tdb->save_tdb_netlist("rev"));
    }
    EXPECT_FALSE(tdb->has_netlist_in_memory());
    EXPECT_EQ(kvtest::read_file(dir.path() / "db" / "tdb" / "rev.tdb"), "old");
    // The exact listing also shows that the failed write left no partial or temporary file behind.
    EXPECT_EQ(kvtest::folder_entries(dir.path() / "db" / "tdb"),
              (std::vector<std::string>{"..x.tdb", "a b.tdb", "rev.tdb", "rev.v2.tdb"}));
    // A file where the folder should be.
    std::filesystem::remove_all(dir.path() / "db" / "tdb");
    // With a plain file in the folder's place the save must fail and leave that file alone.
    kvtest::write_file(dir.path() / "db" / "tdb", "a file");
    EXPECT_FALSE(tdb->save_tdb_netlist("rev"));
    EXPECT_EQ(kvtest::read_file(dir.path() / "db" / "tdb"), "a file");
    tdb->reset();
    gen_set_project_dir_path("");
}
