// The configuration manager, the process-wide bundle and power-down data.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include "blocksettings/blocksettings.h"
#include "kvtest.h"

// Follows a manager from its chips to the process-wide instance and bundle, and takes both down
// again so that later tests start without them.
TEST(DbcmDbManager, ChipsInstanceAndBundle)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    EXPECT_EQ(manager->create_chip(DEV_PART_GENERIC), nullptr);
    ASSERT_NE(manager->create_chip(DEV_PART_DRV16F672C6), nullptr);
    // The refused generic part took no slot, so the one chip made is at index 0 and index 1 is
    // empty.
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
    // The index splits into quotient and remainder by 1000: 3017 gives 3 and 17.
    EXPECT_EQ(device->get_top_level_instance(3017), (std::pair<int64_t, int>{3, 17}));
    // The bundle gets its device through the chip, so without a chip there is none.
    DBCM_BUNDLE_SINGLETON::get_bundle()->set_chip(nullptr);
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle()->get_device(), nullptr);
    DBCM_BUNDLE_SINGLETON::destroy_instance();
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
}

TEST(DbcmPowerdownDb, LoadedFromTheDataFolder)
{
    // An empty path yields no data, rather than an object with empty text.
    EXPECT_EQ(DBCM_POWERDOWN_DB::load_pdb(""), nullptr);
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "x.pdb", "abc");
    auto db = DBCM_POWERDOWN_DB::load_pdb((dir.path() / "x.pdb").string());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->get_text(), "abc");
    DBCM_POWERDOWN_DB::store_db_singleton(db);
    EXPECT_EQ(DBCM_POWERDOWN_DB::obtain(), db);
    // The store is shared by the process, so it is emptied again and obtain must then return null.
    DBCM_POWERDOWN_DB::destroy_db_singleton();
    EXPECT_EQ(DBCM_POWERDOWN_DB::obtain(), nullptr);
}

// Each case must fail with its exact message, which shows that the kind and the size of the file
// are checked and not just whether it opens.
TEST(DbcmPowerdownDb, OnlyARegularFileWithinTheBoundIsRead)
{
    kvtest::TEMP_DIR dir;
    const std::string d = dir.str() + "/";
    std::filesystem::create_directories(dir.path() / "folder.pdb");
    // A plain blocking open of a FIFO for reading waits for a writer, and there is none here, so a
    // loader that did that would hang this test.
    ASSERT_EQ(::mkfifo((d + "fifo.pdb").c_str(), 0600), 0);
    kvtest::write_file(dir.path() / "large.pdb", "");
    // Sets the size to one byte over the bound without writing that much data.
    std::filesystem::resize_file(dir.path() / "large.pdb", DBCM_POWERDOWN_DB::MAX_FILE_BYTES + 1);
    const std::string bound = std::to_string(DBCM_POWERDOWN_DB::MAX_FILE_BYTES);
    const std::pair<std::string, std::string> cases[] = {
        {d + "missing.pdb", "cannot open \"" + d + "missing.pdb\": No such file or directory"},
        {d + "folder.pdb", "\"" + d + "folder.pdb\" is not a regular file"},
        {d + "fifo.pdb", "\"" + d + "fifo.pdb\" is not a regular file"},
        {"/dev/zero", "\"/dev/zero\" is not a regular file"},
        {d + "large.pdb", "\"" + d + "large.pdb\" is larger than " + bound + " bytes"},
    };
    for (const auto &[path, error] : cases)
    {
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_EQ(DBCM_POWERDOWN_DB::load_pdb(path, &why), nullptr);
        EXPECT_EQ(why, error);
    }
}

TEST(DbcmVsections, KeyedByNameInFirstAddedOrder)
{
    DBCM_CHIP chip(DEV_PART_SRN110F1517C2);
    EXPECT_EQ(chip.get_vsections(), nullptr);
    DBCM_VSECTIONS *store = chip.create_vsections();
    ASSERT_NE(store, nullptr);
    // A second create must return the existing store, not replace it.
    EXPECT_EQ(chip.create_vsections(), store);
    EXPECT_EQ(store->get("OPTIONS"), nullptr);
    store->add_or_overwrite("HANDOFF", 1, 10, "h1", true);
    store->add_or_overwrite("OPTIONS", 1, 10, "o1", true);
    store->add_or_overwrite("HANDOFF", 2, 10, "h2", false);
    ASSERT_EQ(store->list().size(), 2u);
    // Overwriting HANDOFF replaced its number, bytes and flag but kept its first place ahead of
    // OPTIONS.
    EXPECT_EQ(store->list()[0], (DBCM_VSECTION{"HANDOFF", 2, 10, "h2", false}));
    EXPECT_EQ(store->list()[1], (DBCM_VSECTION{"OPTIONS", 1, 10, "o1", true}));
    EXPECT_EQ(store->get("OPTIONS")->bytes, "o1");
    EXPECT_TRUE(store->remove("HANDOFF"));
    EXPECT_FALSE(store->remove("HANDOFF"));
    EXPECT_EQ(store->list().size(), 1u);
}

// Checks the family's default blocks and their order, then how set_block treats a known name and a
// new one.
TEST(DbcmDevice, BlockTableOfThePartsFamily)
{
    std::vector<std::string> names;
    DBCM_DEVICE device(DEV_PART_DRV45F1152I5);
    for (const DBCM_BLOCK_INFO &block : device.get_block_table())
        names.push_back(block.name.full_name());
    EXPECT_EQ(names, (std::vector<std::string>{"BCM::la_lab", "BCM::pm_iopll", "BCM::hssi_tile", "BCM::io48tilelvds_0"}));
    ASSERT_NE(device.find_block("pm_iopll"), nullptr);
    EXPECT_EQ(device.find_block("pm_iopll")->instances, 8);
    EXPECT_EQ(device.find_block("iopll_top"), nullptr);
    device.set_block({KSYM::use(KSYM::use_namespace("BCM"), "pm_iopll"), 2, {}});
    device.set_block({KSYM::use(KSYM::use_namespace("BCM"), "extra"), 1, {{"a", ""}}});
    // The known block was replaced where it stood, at index 1, while the new one went to the end.
    EXPECT_EQ(device.find_block("pm_iopll")->instances, 2);
    EXPECT_EQ(device.get_block_table()[1].name.name(), "pm_iopll");
    EXPECT_EQ(device.get_block_table().back().name.name(), "extra");
}

// The stored form keeps every chip's part, block table and section store;
// the older form without them still reads.
TEST(DbcmModel, StoredFormKeepsBlocksAndSections)
{
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib 1");
    DBCM_CHIP *first = manager->create_chip(DEV_PART_PLH040F1152C1);
    // The line break in the name and the space and empty text in the values would break a form
    // that relied on separators, so they test the counted texts.
    first->get_device()->set_block({KSYM::use(KSYM::use_namespace("BCM"), "odd name\n"), 3, {{"k", "v 1"}, {"e", ""}}});
    // The length 9 is given because the text begins with a zero byte, at which a plain C string
    // would end.
    first->create_vsections()->add_or_overwrite("OPTIONS", 1, 10, std::string("\0\n\xff bytes", 9), true);
    first->get_vsections()->add_or_overwrite("HANDOFF", 1, 10, "", false);
    DBCM_CHIP *second = manager->create_chip(DEV_PART_DRV16F672C6);
    // A cleared block table must come back empty and not as the part's default table. This chip
    // also has a section store without sections, while the third chip has no store; the two must
    // stay distinct.
    second->get_device()->clear_blocks();
    second->create_vsections();
    manager->create_chip(DEV_PART_SRN110F1517C2);

    std::string bytes;
    ASSERT_TRUE(DBCM_MODEL(manager).write_bytes(bytes));
    DBCM_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_TRUE(dbcm_managers_equal(*back.get_manager(), *manager));
    EXPECT_EQ(back.get_manager()->get_chip(2)->get_vsections(), nullptr);

    DBCM_MODEL old;
    // The older form has the library "lib", one chip and its part number 11, so the chip gets the
    // default blocks of that part.
    ASSERT_TRUE(old.read_bytes("dbcm 3:lib 1 11"));
    EXPECT_EQ(old.get_manager()->get_chip(0)->get_device()->get_block_table(),
              DBCM_DEVICE::default_block_table(DEV_PART_DRV45F1152I5));

    // In turn: a section without a store, a negative instance count, the same section name twice,
    // a flag that is neither 0 nor 1, a length beyond the input, and an unknown part number.
    for (const char *bad : {"dbcm2 3:lib 1\nchip 11 0 0 1\n", "dbcm2 3:lib 1\nchip 11 1 0 0\nblock 2:ab -1 0\n",
                            "dbcm2 3:lib 1\nchip 11 0 1 2\nsection 1:a 1 10 1 0:\nsection 1:a 1 10 1 0:\n",
                            "dbcm2 3:lib 1\nchip 11 0 1 1\nsection 1:a 1 10 2 0:\n",
                            "dbcm2 3:lib 1\nchip 11 0 1 1\nsection 1:a 1 10 1 99:x\n",
                            "dbcm2 3:lib 1\nchip 11 999999999 0 0\n"})
        EXPECT_FALSE(back.read_bytes(bad)) << bad;
    // After all the failed reads, the model still holds what the last good read gave it.
    EXPECT_TRUE(dbcm_managers_equal(*back.get_manager(), *manager));
}

// Named managers live for the process; the process's manager is made when
// missing; a chip copies its borrowed bits on request.
TEST(DbcmManagers, NamedAndProcessManagersAndChipOperations)
{
    DBCM_DB_MANAGER *named = DBCM_DB_MANAGER::create_instance("korvane_test_instance");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(DBCM_DB_MANAGER::create_instance("korvane_test_instance"), named);
    EXPECT_NE(DBCM_DB_MANAGER::create_instance("korvane_other_instance"), named);
    EXPECT_EQ(named->get_library(), "korvane_test_instance");

    // Drops a process manager that an earlier test may have left, so that the next call has to
    // make one.
    DBCM_DB_MANAGER::delete_instance();
    DBCM_DB_MANAGER *process = DBCM_DB_MANAGER::get_or_create_instance();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), process);
    EXPECT_EQ(DBCM_DB_MANAGER::get_or_create_instance(), process);
    EXPECT_TRUE(process->load_asm_data());
    EXPECT_EQ(process->get_asm_loads(), 1);
    DBCM_CHIP *chip = process->read_or_create_chip(DEV_PART_DRV16F672C6);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(process->get_chip(0), chip);
    // A second request for the same part returns the chip already there, and an invalid part gives
    // none.
    EXPECT_EQ(process->read_or_create_chip(DEV_PART_DRV16F672C6), chip);
    EXPECT_EQ(process->read_or_create_chip(DEV_PART_INVALID), nullptr);
    chip->copy_borrowed_bits_to_lent_bits(2);
    // The copy is observed through its count and the last mode passed in.
    EXPECT_EQ(chip->get_borrowed_copies(), 1);
    EXPECT_EQ(chip->get_last_copy_mode(), 2);
    // Without a configuration model a chip has no instances.
    EXPECT_EQ(chip->get_instance("lab_a"), nullptr);
    EXPECT_TRUE(chip->get_device()->get_tree()->get_children(0).empty());
    DBCM_DB_MANAGER::delete_instance();
}

// A stored layout replaces the one a configuration model gave the chip.
TEST(DbcmManagers, StoredLayoutReplacesTheModelsInstances)
{
    auto model = std::make_shared<DBCM_CONFIG_MODEL>();
    model->block_types.emplace_back("la_lab");
    model->block_types.back().add_port(IHC_PORT_TYPE_INPUT, "d");
    model->instances.push_back({"lab_a", "la_lab", 1, 2, 0});
    // Set before the chip is created, as the chip takes its instances from the part's model.
    dbcm_set_config_model(DEV_PART_DRV16F672C6, model);
    DBCM_MODEL stored;
    DBCM_CHIP *chip = stored.get_manager()->create_chip(DEV_PART_DRV16F672C6);
    ASSERT_EQ(chip->get_device()->get_instances().size(), 1u);
    EXPECT_TRUE(chip->get_device()->instance_is_valid(chip->get_instance("lab_a")->get_name()));
    std::string bytes;
    ASSERT_TRUE(stored.write_bytes(bytes));
    DBCM_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_TRUE(dbcm_managers_equal(*stored.get_manager(), *back.get_manager()));
    // The model is still set while reading, so the new chip could start with lab_a already. A
    // count of one shows that the stored layout did not come on top of it.
    EXPECT_EQ(back.get_manager()->get_chip(0)->get_device()->get_instances().size(), 1u);
    // The model is registered for the part and not for this test, so it is removed; the test above
    // expects the same part to have no lab_a.
    dbcm_set_config_model(DEV_PART_DRV16F672C6, nullptr);
}
