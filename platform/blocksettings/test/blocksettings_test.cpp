// The configuration manager, the process-wide bundle and power-down data.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "kvtest.h"

TEST(DbcmDbManager, ChipsInstanceAndBundle)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    EXPECT_EQ(manager->create_chip(DEV_PART_GENERIC), nullptr);
    ASSERT_NE(manager->create_chip(DEV_PART_DRV16F672C6), nullptr);
    EXPECT_EQ(manager->get_chip(1), nullptr);
    DBCM_MODEL model(manager);
    DBCM_DB_MANAGER::set_instance_for_khd(&model);
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), manager.get());
    DBCM_DB_MANAGER::set_instance_for_khd(nullptr);
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), nullptr);

    DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(manager->get_chip(0), nullptr, nullptr));
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip(), manager->get_chip(0));
    const DBCM_DEVICE *device = DBCM_BUNDLE_SINGLETON::get_bundle()->get_device();
    ASSERT_EQ(device, manager->get_chip(0)->get_device());
    EXPECT_EQ(device->get_top_level_instance(3017), (std::pair<int64_t, int>{3, 17}));
    DBCM_BUNDLE_SINGLETON::get_bundle()->set_chip(nullptr);
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_device(), nullptr);
    DBCM_BUNDLE_SINGLETON::destroy_instance();
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
}

TEST(DbcmPowerdownDb, LoadedFromTheDataFolder)
{
    EXPECT_EQ(DBCM_POWERDOWN_DB::load_pdb(""), nullptr);
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "x.pdb", "abc");
    auto db = DBCM_POWERDOWN_DB::load_pdb((dir.path() / "x.pdb").string());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->get_text(), "abc");
    DBCM_POWERDOWN_DB::store_db_singleton(db);
    EXPECT_EQ(DBCM_POWERDOWN_DB::obtain(), db);
    DBCM_POWERDOWN_DB::destroy_db_singleton();
    EXPECT_EQ(DBCM_POWERDOWN_DB::obtain(), nullptr);
}
