#include <gtest/gtest.h>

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
    EXPECT_FALSE(tdb->save_tdb_netlist("../placed"));
    EXPECT_EQ(tdb->get_stored_snapshots(), (std::vector<std::string>{"placed", "routed"}));
    EXPECT_EQ(kvtest::read_file(dir.path() / "db" / "tdb" / "routed.tdb"), "timing netlist routed\n");
    EXPECT_TRUE(tdb->has_netlist_in_memory());
    tdb->delete_tdb_netlist_in_memory();
    EXPECT_FALSE(tdb->has_netlist_in_memory());
    tdb->delete_tdb_netlist_from_disk();
    EXPECT_TRUE(tdb->get_stored_snapshots().empty());
    EXPECT_EQ(tdb->get_disk_delete_count(), 1);
    tdb->reset();
    gen_set_project_dir_path("");
}
