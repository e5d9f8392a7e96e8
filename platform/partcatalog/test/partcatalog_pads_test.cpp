/*
 * Exercises the device model that DEV_DEVICE::create builds from the catalogue: pads, package
 * pins, basic data, I/O standards, rules and migration. The tests first read the catalogue's
 * values, then change them through the info objects and read them again. Each test that needs a
 * device creates its own, so changes do not reach the others. The last test uses a bare item set
 * and compares its bit masks with its lookups.
 */
#include <memory>

#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"

TEST(PartcatalogPads, PadsByGlobalIdOrByTheDieLocationName)
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV45F1152I5);
    ASSERT_NE(device, nullptr);
    DEV_PAD_INFO *pads = device->get_pad_info();
    // The catalogue's pads are known by name: "PIN_1" to "PIN_48", 12 a bank.
    ASSERT_EQ(pads->get_number_of_pads(), 48);
    // No pad has this gid until the die records a location for it.
    EXPECT_EQ(pads->get_pad_id_by_global_id(140), -1);
    // The location's name is the link: gid 140 is recorded as "PIN_13", and the pad of that name
    // then answers for the gid.
    device->get_die_info()->set_location(140, "PIN_13", DEV_ELEMENT_IO, DEV_LOCATION({{DEV_LOCATION_X, 15}}));
    const DEV_PAD *pad = pads->get_pad(pads->get_pad_id_by_global_id(140));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->get_name(), "PIN_13");
    // With 12 pads a bank and banks counted from 1, "PIN_13" is the first pad of bank 2.
    EXPECT_EQ(pad->get_int_data(DEV_PAD::INT_IO_BANK), 2);
    EXPECT_EQ(device->get_die_info()->get_location_element(140), DEV_ELEMENT_IO);
    EXPECT_EQ(device->get_die_info()->get_location("PIN_13", true).get(DEV_LOCATION_X), 15);
    // Only X was recorded, so Y is absent rather than 0.
    EXPECT_FALSE(device->get_die_info()->get_location("PIN_13", true).has(DEV_LOCATION_Y));
    EXPECT_TRUE(device->get_die_info()->get_location("PIN_99", true).empty());
    // Pin ids count from 0, so "PIN_13" has id 12.
    EXPECT_EQ(device->get_pkg_info()->get_pin_id_by_string("PIN_13"), 12);
    EXPECT_EQ(device->get_pkg_info()->get_pin_id_by_string("PIN_99"), DEV_ILLEGAL_PIN_ID);

    // A pad with its own global id; standards and their items.
    const int id = pads->add_pad("X", 7, 3);
    // This pad was given gid 7 when it was added, so no die location is needed to find it.
    EXPECT_EQ(pads->get_pad_id_by_global_id(7), id);
    pads->add_io_standard_desc(20).set_2d_int_data(17, {{1, 2}});
    // Standard 1 comes from the catalogue and 20 from the line above; asking for 5 below gives
    // null and does not create it.
    EXPECT_EQ(pads->get_io_standard_enums(), (std::vector<int>{1, 20}));
    EXPECT_EQ(pads->get_default_desc_for_io_standard(1)->get_int_data(23), 10);
    EXPECT_TRUE(pads->get_default_desc_for_io_standard(20)->is_valid_2d_int_enum(17));
    EXPECT_EQ(pads->get_default_desc_for_io_standard(5), nullptr);
}

TEST(PartcatalogPads, DeviceValuesWinOverTheCatalogueForOneDevice)
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV45F1152I5);
    DEV_BASIC_INFO *info = device->get_basic_info();
    EXPECT_TRUE(info->get_bool_data(13));
    // Setting an item to false differs from removing it: item 51 below is valid because it was
    // set, while the removed item 28 is no longer valid and reads as false.
    info->set_bool_data(13, false);
    info->set_bool_data(51, true);
    EXPECT_FALSE(info->get_bool_data(13));
    EXPECT_TRUE(info->is_valid_bool_enum(51));
    info->remove_bool_data(28);
    EXPECT_FALSE(info->is_valid_bool_enum(28));
    EXPECT_FALSE(info->get_bool_data(28));
    EXPECT_EQ(info->get_element_by_enum(DEV_ELEMENT_IO)->get_location_enums(), (std::vector<int>{1, 2, 3}));
    // Replaces the whole description: the catalogue's locations 1, 2 and 3 give way to 2 alone
    // instead of being merged with it.
    info->set_element(DEV_ELEMENT_DESC(DEV_ELEMENT_IO, {{}, {}, {{5, true}}}, {2}));
    EXPECT_EQ(info->get_element_by_enum(DEV_ELEMENT_IO)->get_location_enums(), (std::vector<int>{2}));
    EXPECT_TRUE(info->get_element_by_enum(DEV_ELEMENT_IO)->get_bool_data(5));
    EXPECT_EQ(info->get_location_desc(DEV_LOCATION_Y)->get_string_data(2), "Y Coordinate");
    EXPECT_EQ(info->get_location_desc(9), nullptr);

    // A fresh device of the part has the catalogue's values again.
    std::unique_ptr<DEV_DEVICE> fresh = DEV_DEVICE::create(DEV_PART_DRV45F1152I5);
    EXPECT_TRUE(fresh->get_basic_info()->get_bool_data(13));
    EXPECT_TRUE(fresh->get_basic_info()->is_valid_bool_enum(28));
}

TEST(PartcatalogPads, PartsByNameAndMigrationStatus)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    // The lookup ignores case but needs the full name, so the prefix "DRV45" does not match.
    EXPECT_EQ(parts.get_part_enum_by_string("drv45f1152i5"), DEV_PART_DRV45F1152I5);
    EXPECT_FALSE(parts.exists_part_enum_by_string("DRV45"));
    EXPECT_EQ(parts.get_package_name(DEV_PART_DRV45F1152I5), "F1152");
    struct CASE
    {
        DEV_PART_ENUM part;
        std::vector<DEV_PART_ENUM> targets;
        int status;
    };
    // The status depends on the whole target list. DEV_PART_DRV16F672C6 alone gives 3, but adding
    // the value 99 brings it down to 0, as does an empty list.
    const CASE cases[] = {
        {DEV_PART_DRE25F484I7, {DEV_PART_DRE50F484C8}, 7},
        {DEV_PART_DRV45F1152I5, {DEV_PART_PLH040F1152C1}, 5},
        {DEV_PART_DRV45F1152I5, {DEV_PART_DRV16F672C6}, 3},
        {DEV_PART_DRV45F1152I5, {DEV_PART_DRV16F672C6, static_cast<DEV_PART_ENUM>(99)}, 0},
        {DEV_PART_DRV45F1152I5, {}, 0},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(parts.get_migration_status(c.part, c.targets), c.status) << c.part;
}

TEST(PartcatalogPads, PackagePinsPadsCurrentsRulesAndMigration)
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV45F1152I5);
    DEV_PKG_INFO *pkg = device->get_pkg_info();
    DEV_PAD_INFO *pads = device->get_pad_info();
    // The catalogue: four banks from 1, each pin bonded to its bonded user
    // I/O pad, the banks' VCCIO voltages.
    EXPECT_EQ(pads->get_int_data(4), 5);
    const int pin = pkg->get_pin_id_by_string("PIN_13");
    EXPECT_EQ(pkg->get_pin_string_data(pin, 0), "PIN_13");
    EXPECT_TRUE(pkg->get_pin_bool_data(pin, 0));
    // Pin 12 is bonded to pad 12. The ASSERT stops the test before get_pad is used on a pad that
    // might not be there.
    ASSERT_EQ(pkg->get_pin_pad_ids(pin), std::vector<int>{12});
    EXPECT_TRUE(pads->get_pad(12)->get_bool_data(0));
    EXPECT_TRUE(pads->get_pad(12)->get_bool_data(7));
    // Checks the first and last of the four banks; a bank that does not exist reads as 0.
    EXPECT_EQ(pkg->get_bank_vccio_voltage(1), 10);
    EXPECT_EQ(pkg->get_bank_vccio_voltage(4), 8);
    EXPECT_EQ(pkg->get_bank_vccio_voltage(9), 0);
    // Typed pin items, absent until set; unknown pins answer nothing.
    EXPECT_FALSE(pkg->is_valid_pin_int_enum(pin, 2));
    pkg->set_pin_int_data(pin, 2, 3);
    // Integer items and integer lists are asked for through separate calls, so item 2 is set as
    // one and item 3 as the other.
    pkg->set_pin_int_list_data(pin, 3, {1, 2});
    EXPECT_EQ(pkg->get_pin_int_data(pin, 2), 3);
    EXPECT_EQ(pkg->get_pin_int_list_data(pin, 3), (std::vector<int>{1, 2}));
    EXPECT_TRUE(pkg->is_valid_pin_int_list_enum(pin, 3));
    EXPECT_FALSE(pkg->is_valid_pin_int_list_enum(pin, 4));
    // A pin that has never had a list must answer false, just like a pin that has lists but not
    // this one.
    EXPECT_FALSE(pkg->is_valid_pin_int_list_enum(pkg->add_pin("NO_LISTS"), 3));
    EXPECT_FALSE(pkg->is_valid_pin_int_list_enum(-1, 3));
    // The pin count is one past the last valid id, and it already includes the pin added two lines
    // above.
    EXPECT_FALSE(pkg->is_valid_pin_int_list_enum(pkg->get_number_of_pins(), 3));
    EXPECT_TRUE(pkg->get_pin_pad_ids(99).empty());
    EXPECT_FALSE(pkg->get_pin_bool_data(-1, 0));

    // A pad's own descriptions with their currents.
    DEV_PAD *pad = pads->get_pad(0);
    // A pad's own descriptions are separate from the defaults held by DEV_PAD_INFO: standard 1 has
    // a default in the catalogue, but the pad has none of its own yet.
    EXPECT_EQ(pad->get_io_standard_desc_by_enum(1), nullptr);
    // The arguments are the current's number, then the VCC and the GND current, read back below as
    // 8 and 6. A current that was not set, such as 2, reads as 0.
    pad->add_io_standard_desc(1).set_real_currents(1, 8, 6);
    const DEV_IO_STANDARD_DESC *desc = pad->get_io_standard_desc_by_enum(1);
    ASSERT_NE(desc, nullptr);
    EXPECT_TRUE(desc->is_valid_current_enum(1));
    EXPECT_FALSE(desc->is_valid_current_enum(2));
    EXPECT_EQ(desc->get_real_vcc_current(1), 8);
    EXPECT_EQ(desc->get_real_gnd_current(1), 6);
    EXPECT_EQ(desc->get_real_gnd_current(2), 0);
    // Removing works on the catalogue's values too, not only on those set by the test.
    pad->remove_int_data(DEV_PAD::INT_IO_BANK);
    EXPECT_FALSE(pad->is_valid_int_enum(DEV_PAD::INT_IO_BANK));

    // I/O rules in their order; migration parts.
    EXPECT_TRUE(pads->get_io_rules().empty());
    pads->add_io_rule(3).set_string_data(0, "R3");
    pads->add_io_rule(1);
    // Rules keep the order in which they were added, so 3 stays ahead of 1. The size is asserted
    // first because front() on an empty list is undefined.
    ASSERT_EQ(pads->get_io_rules().size(), 2u);
    EXPECT_EQ(pads->get_io_rules().front().get_io_rule_enum(), 3);
    EXPECT_EQ(pads->get_io_rules().front().get_string_data(0), "R3");
    // A device made directly has no migration info, and the pointer is null until one is handed
    // over; the device takes ownership through the unique_ptr.
    EXPECT_EQ(device->get_migration_info(), nullptr);
    device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{"DRV16F672C6"}));
    EXPECT_EQ(device->get_migration_info()->get_number_of_migratable_parts(), 1);
}

// The small items' masks say what the lookups say: a boolean set false is
// valid with its value bit off, an item of 128 or more is in no mask, and a
// removed integer leaves its mask.
TEST(PartcatalogPads, SmallItemMasksMatchTheLookups)
{
    DEV_ITEM_SET items;
    // The items are chosen by position in the two 64-bit words: 0 is the first bit, 70 lies in the
    // second word, 127 is the last bit, and 158 is outside the masks.
    items.set_bool_data(0, true);
    items.set_bool_data(70, false);
    items.set_bool_data(127, true);
    items.set_bool_data(158, true);
    items.set_int_data(2, 5);
    items.set_int_data(65, 1);
    items.remove_int_data(65);
    items.set_string_data(4, "vref");
    // Splits an item into word and bit: 70 is word 1, bit 6.
    auto bit = [](const DEV_ITEM_SET::MASK &mask, int item) { return (mask[item / 64] >> (item % 64)) & 1u; };
    for (int item = 0; item < DEV_ITEM_SET::k_small_items; ++item)
    {
        SCOPED_TRACE(item);
        // Asks each small item, set or not, both ways, so a stray bit in a mask fails as surely as
        // a missing one.
        EXPECT_EQ(bit(items.valid_bool_mask(), item) != 0, items.is_valid_bool_enum(item));
        EXPECT_EQ(bit(items.bool_value_mask(), item) != 0, items.get_bool_data(item));
        EXPECT_EQ(bit(items.valid_int_mask(), item) != 0, items.is_valid_int_enum(item));
        EXPECT_EQ(bit(items.valid_string_mask(), item) != 0, items.is_valid_string_enum(item));
    }
    EXPECT_EQ(items.valid_bool_mask()[0], (uint64_t{1} << 0));
    // Items 70 and 127 less 64 give bits 6 and 63. Item 70 was set to false, so it is in the valid
    // mask but not in the value mask below.
    EXPECT_EQ(items.valid_bool_mask()[1], (uint64_t{1} << 6) | (uint64_t{1} << 63));
    EXPECT_EQ(items.bool_value_mask()[1], uint64_t{1} << 63);
    // Item 65 would be bit 1 here, but it was removed again.
    EXPECT_EQ(items.valid_int_mask()[1], 0u);
    // Being outside the masks does not lose the item; the lookup still finds it.
    EXPECT_TRUE(items.get_bool_data(158));
}
