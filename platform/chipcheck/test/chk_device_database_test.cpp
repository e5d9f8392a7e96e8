// The current device's database: table groups and their streams.
#include <gtest/gtest.h>

#include <stdexcept>

#include "chipcheck/chk_device_database.h"
#include "kvdevice.h"
#include "partloader/partloader.h"

// Shows that loading needs a current device and that groups keep insertion order. Device and
// tables are global, so the test removes both when done.
TEST(ChkDeviceDatabase, TableGroupsOfTheCurrentDevice)
{
    DMGR_UTILITY::destroy_device();
    EXPECT_THROW(load_device_database_for_current_device(), std::runtime_error);
    kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    chk_set_device_table("g", "t2", "second");
    chk_set_device_table("g", "t1", "first");
    // Replaces the text of t2 without moving it behind t1.
    chk_set_device_table("g", "t2", "second again");
    const std::shared_ptr<CHK_DEVICE_DATABASE> db = load_device_database_for_current_device();
    const CHK_PROJECT_STORAGE &storage = db->get_project_storage();
    EXPECT_EQ(storage.get_table_group_entries("g"), (std::vector<std::string>{"t2", "t1"}));
    EXPECT_TRUE(storage.get_table_group_entries("other").empty());
    std::string text;
    std::getline(*storage.open_entry("g", "t2"), text);
    EXPECT_EQ(text, "second again");
    EXPECT_THROW(storage.open_entry("g", "t3"), std::runtime_error);
    chk_clear_device_tables();
    // The storage was obtained before the clearing, yet it sees the empty group because it reads
    // the shared tables.
    EXPECT_TRUE(storage.get_table_group_entries("g").empty());
    DMGR_UTILITY::destroy_device();
}
