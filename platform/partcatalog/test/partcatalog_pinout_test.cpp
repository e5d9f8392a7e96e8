// Package nets, parasitics, migration parts and power supplies of a device.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"

// Declared by hand with the parameters they have in partcatalog_sdm_traits.h; if those change
// there, this test no longer links.
void dev_set_part_trait(DEV_PART_ENUM part, int trait, bool on);
void dev_clear_trait_changes();

using STRINGS = std::vector<std::string>;

TEST(PartcatalogPinout, PackageNetsParasiticsAndItems)
{
    DEV_PKG_INFO pkg;
    EXPECT_EQ(pkg.add_pin("B2"), 0);
    EXPECT_EQ(pkg.add_pin("A1"), 1);
    // Adding a name a second time returns the id it already has, so ids stay dense and no
    // duplicate pin appears.
    EXPECT_EQ(pkg.add_pin("B2"), 0);
    EXPECT_EQ(pkg.get_pin_id_by_string("A1"), 1);
    EXPECT_EQ(pkg.get_pin_id_by_string("C3"), DEV_ILLEGAL_PIN_ID);
    pkg.add_pkg_net_pin("VCCER_L", "B2");
    pkg.add_pkg_net_pin("GND", "A1");
    pkg.add_pkg_net_pin("VCCER_L", "A1");
    // Nets are listed in the order they were first named, and a net's pins in the order they were
    // added, not sorted.
    EXPECT_EQ(pkg.get_list_of_pkg_net_names(), (STRINGS{"VCCER_L", "GND"}));
    EXPECT_EQ(pkg.get_pkg_net_vec_string_data("VCCER_L", 0), (STRINGS{"B2", "A1"}));
    // Item 0 holds the pin names; another item number gives an empty list.
    EXPECT_TRUE(pkg.get_pkg_net_vec_string_data("VCCER_L", 1).empty());
    double delay = 0;
    // Tells whether the package has any parasitic value at all, so it turns true with the first
    // one set.
    EXPECT_FALSE(pkg.get_parasitic());
    pkg.set_parasitic_value("TRACE_D", "pad_a", 41.7);
    EXPECT_TRUE(pkg.get_parasitic());
    EXPECT_TRUE(pkg.get_parasitic_value("TRACE_D", "pad_a", delay));
    EXPECT_DOUBLE_EQ(delay, 41.7);
    // The value is returned through delay, so callers must look at the result: a known kind with
    // an unknown pad gives false.
    EXPECT_FALSE(pkg.get_parasitic_value("TRACE_D", "pad_b", delay));
    EXPECT_FALSE(pkg.is_valid_bool_enum(4));
    pkg.set_bool_data(4, true);
    EXPECT_TRUE(pkg.get_bool_data(4));

    // A pin's items read as one set answer what the per-pin calls answer,
    // without copies; an unknown pin has none.
    pkg.set_pin_string_data(1, 1, "VCCIO");
    // Item 200 lies beyond the 128 that the item masks cover, so this shows that find_string_data
    // does not depend on them.
    pkg.set_pin_string_data(1, 200, "far item");
    pkg.set_pin_int_data(1, 11, 22);
    pkg.set_pin_bool_data(1, 4, true);
    const DEV_ITEM_SET *items = pkg.get_pin_items(1);
    ASSERT_NE(items, nullptr);
    // Item 0 is the pin's name, there since add_pin without being set. The find calls return
    // pointers, with null for an item that is absent.
    EXPECT_EQ(*items->find_string_data(0), "A1");
    EXPECT_EQ(*items->find_string_data(1), pkg.get_pin_string_data(1, 1));
    EXPECT_EQ(*items->find_string_data(200), "far item");
    EXPECT_EQ(items->find_string_data(2), nullptr);
    EXPECT_EQ(*items->find_int_data(11), 22);
    EXPECT_EQ(items->find_int_data(12), nullptr);
    EXPECT_TRUE(items->get_bool_data(4));
    // Pin 0 exists but never had item 1, so its set is there and only the item is null. For pin
    // ids 2 and -1 the set itself is null.
    EXPECT_EQ(pkg.get_pin_items(0)->find_string_data(1), nullptr);
    EXPECT_EQ(pkg.get_pin_items(2), nullptr);
    EXPECT_EQ(pkg.get_pin_items(-1), nullptr);
    EXPECT_FALSE(pkg.get_pin_bool_data(2, 4));

    DEV_PAD_INFO pads;
    const int pad = pads.add_pad("P", -1, 1);
    EXPECT_EQ(pads.get_pad(pad)->get_id(), pad);
    EXPECT_EQ(pads.get_pad(pad)->get_string_data(0), "P");
    std::vector<int> voltages;
    // False means that nothing was set for the key, which an empty vector alone could not tell
    // apart.
    EXPECT_FALSE(pads.get_configuration_voltages(1, voltages));
    pads.set_configuration_voltages(1, {7, 10});
    EXPECT_TRUE(pads.get_configuration_voltages(1, voltages));
    EXPECT_EQ(voltages, (std::vector<int>{7, 10}));
}

TEST(PartcatalogPinout, MigrationPartsPackagesAndMappings)
{
    DEV_MIGRATION_INFO migration(STRINGS{"DRV16F672C6", "NO_SUCH_PART"});
    // An unknown name keeps its place in the list as DEV_PART_INVALID, so indexes still match the
    // names given. The chain below shows it as 0.
    EXPECT_EQ(migration.get_part_enum_of(0), DEV_PART_DRV16F672C6);
    EXPECT_EQ(migration.get_part_enum_of(1), DEV_PART_INVALID);
    EXPECT_EQ(migration.get_part_enum_list_in_migration_chain(), (std::vector<int>{DEV_PART_DRV16F672C6, 0}));
    EXPECT_EQ(migration.get_pkg_info_of(1), nullptr);
    // get_pkg_info_of only looks and gives null, while make_pkg_info_of creates the package. It
    // works even for index 1, whose part is unknown.
    migration.make_pkg_info_of(1)->add_pin("X");
    EXPECT_EQ(migration.get_pkg_info_of(1)->get_pin_name(0), "X");
    // The arguments are the part's index and a pin; -1 means unmapped, which differs from the
    // mapping to pin 0 set next.
    EXPECT_EQ(migration.get_pin_mapping(1, 5), -1);
    migration.set_pin_mapping(1, 5, 0);
    EXPECT_EQ(migration.get_pin_mapping(1, 5), 0);
    EXPECT_FALSE(migration.has_nonsocket_migration());

    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const std::vector<int> chain{DEV_PART_DRV16F672C6, DEV_PART_DRV45F1152I5};
    // True only if the trait has the given value for every part in the list, so changing one of
    // the two parts is enough to make it false.
    EXPECT_TRUE(parts.trait_matches_test_value_for_all_parts_in_list(chain, DEV_PART_TRAIT_NO_PIN_OUT, false));
    dev_set_part_trait(DEV_PART_DRV45F1152I5, DEV_PART_TRAIT_NO_PIN_OUT, true);
    EXPECT_FALSE(parts.trait_matches_test_value_for_all_parts_in_list(chain, DEV_PART_TRAIT_NO_PIN_OUT, false));
    // Trait changes last for the rest of the process, so they are cleared here to keep them from
    // later tests.
    dev_clear_trait_changes();
}

TEST(PartcatalogPinout, PowerSuppliesAndVoltages)
{
    // The current device is shared by the whole process, and an earlier test may have left one
    // behind.
    DMGR_UTILITY::destroy_device();
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DEV_POWER_SUPPLY_INFO *power = device->get_power_supply_info();
    EXPECT_FALSE(power->is_initialized());
    // The static call takes no device and reads the current one, so it gives -1 here and 900 once
    // the voltage is set on that device's supply info.
    EXPECT_EQ(DEV_VOLTAGE_INFO::get_voltage(0, 0), -1);
    power->add_supply(0).set_bool_data(3, true);
    power->set_voltage(0, 0, 900);
    power->set_default_voltage(10);
    EXPECT_TRUE(power->is_initialized());
    EXPECT_TRUE(power->get_supply_desc(0)->get_bool_data(3));
    // Supply 1 was never added, so there is no description to return.
    EXPECT_EQ(power->get_supply_desc(1), nullptr);
    EXPECT_EQ(DEV_VOLTAGE_INFO::get_voltage(0, 0), 900);
    EXPECT_EQ(DEV_OPERATING_CONDITIONS::get_default_voltage(DEV_PART_DRV16F672C6), 10);
    // The default belongs to the part of the current device; another part reads as 0.
    EXPECT_EQ(DEV_OPERATING_CONDITIONS::get_default_voltage(DEV_PART_DRV45F1152I5), 0);
    // The family can be overwritten with a number that has no named constant here, and it is
    // returned as it was set.
    device->get_basic_info()->set_family_enum(static_cast<DEV_FAMILY_ENUM>(45));
    EXPECT_EQ(device->get_basic_info()->get_family_enum(), 45);
    DMGR_UTILITY::destroy_device();
    // Millivolts to voltage values and back to none.
    const std::pair<int, int> cases[] = {{0, 1}, {900, 12}, {1030, 35}, {3300, 10}, {1234, 0}, {-1, 0}};
    // Only listed millivolt values convert: 900 gives 12, while 1234 and -1 give 0. An input of 0
    // mV is itself a valid case and gives 1.
    for (const auto &c : cases)
        EXPECT_EQ(DEV_VOLTAGE_INFO::voltage_mv_to_enum(c.first), c.second) << c.first;
}

TEST(PartcatalogPinout, ALoadedCatalogueDeviceWithAPackageIsItsOwnMigrationChain)
{
    DMGR_UTILITY::destroy_device();
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV45F1152I5));
    const DEV_MIGRATION_INFO *migration = DMGR_UTILITY::get_current_device()->get_migration_info();
    ASSERT_NE(migration, nullptr);
    EXPECT_EQ(migration->get_migratable_parts(), STRINGS{"DRV45F1152I5"});
    // Its one part has the device's package; each bonded pad names its pin.
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_PKG_INFO *own = device->get_pkg_info();
    // Asserted, since the next lines read through this pointer.
    ASSERT_NE(migration->get_pkg_info_of(0), nullptr);
    // Without pins the loop below would check nothing and still pass.
    ASSERT_GT(own->get_number_of_pins(), 0);
    EXPECT_EQ(migration->get_pkg_info_of(0)->get_number_of_pins(), own->get_number_of_pins());
    for (int pin = 0; pin < own->get_number_of_pins(); ++pin)
    {
        // Checks the bond from both ends: the pin lists its pads, and integer item 1 of each of
        // those pads must hold the pin's id.
        for (int pad : own->get_list_of_pad_ids(pin))
            EXPECT_EQ(device->get_pad_info()->get_pad(pad)->get_int_data(1), pin) << own->get_pin_name(pin);
    }
    DMGR_UTILITY::destroy_device();
    // This part gets no migration info even when it is loaded the same way, so callers must allow
    // for null.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_migration_info(), nullptr);
    DMGR_UTILITY::destroy_device();
    // A device made directly has none until it is given one.
    EXPECT_EQ(DEV_DEVICE::create(DEV_PART_DRV45F1152I5)->get_migration_info(), nullptr);
}
