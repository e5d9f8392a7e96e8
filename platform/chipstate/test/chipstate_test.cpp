/*
 * Pins down how a chip entry reads when fresh, after its setters and after a trip through its
 * stored text. The store cases fill an entry, write it, read the bytes into a second one and
 * compare the getters. The text holds the device name, the settings and the chosen device, then
 * optional migration and config parts. Malformed texts must be refused, leaving the values already
 * held. The other cases cover state kept in memory only, the fuzz replay and the SDM pin count.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "chipstate/chipstate_sdm.h"
#include "entries/fuzz_chip_entry.h"
#include "entries/fuzz_replay.h"
#include "instancetree/instancetree.h"

namespace
{
TEST(ChipstateTest, ChosenDeviceStartsInvalidAndIsStored)
{
    CDB_CHIP_DB_ENTRY fresh;
    EXPECT_EQ(fresh.get_part_enum(), DEV_PART_INVALID);
    EXPECT_EQ(fresh.get_part_enum_for_timing(), DEV_PART_INVALID);
    EXPECT_EQ(fresh.get_base_family(), DEV_FAMILY_INVALID);
    EXPECT_EQ(fresh.get_user_family(), DEV_FAMILY_INVALID);

    auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    entry->set_device_name("DRV16F672C6");
    entry->set_setting("k", "v");
    entry->set_part_enum(DEV_PART_DRV16F672C6);
    // The timing part differs from the chosen part, as the user family does from the base family,
    // so a mix-up of the stored fields would show.
    entry->set_part_enum_for_timing(DEV_PART_DRV45F1152I5);
    entry->set_base_family(DEV_FAMILY_DROVENAL);
    entry->set_user_family(DEV_FAMILY_DROVENAL_E);
    // The model takes ownership here and entry is null afterwards.
    CDB_CHIP_KDB_MODEL chip(std::move(entry));
    std::string bytes;
    ASSERT_TRUE(chip.write_bytes(bytes));

    CDB_CHIP_KDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const CDB_CHIP_DB_ENTRY *e = back.get_chip_db();
    // A default model holds no entry, so this one was made by read_bytes.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_device_name(), "DRV16F672C6");
    EXPECT_EQ(e->get_setting("k"), "v");
    EXPECT_EQ(e->get_part_enum(), DEV_PART_DRV16F672C6);
    EXPECT_EQ(e->get_part_enum_for_timing(), DEV_PART_DRV45F1152I5);
    EXPECT_EQ(e->get_base_family(), DEV_FAMILY_DROVENAL);
    EXPECT_EQ(e->get_user_family(), DEV_FAMILY_DROVENAL_E);
}

TEST(ChipstateTest, ReadsBytesWithoutAChosenDeviceAndRefusesBadOnes)
{
    // Bytes written before the chosen device was kept.
    CDB_CHIP_DB_ENTRY old;
    // Strings carry their length in front: "4 AUTO" is the device name, "1" the number of
    // settings, then "1 k" and "1 v" one name and its value. The text ends where the chosen device
    // would follow, which leaves the part and families invalid.
    ASSERT_TRUE(old.read_bytes("4 AUTO\n1\n1 k\n1 v\n"));
    EXPECT_EQ(old.get_device_name(), "AUTO");
    EXPECT_EQ(old.get_setting("k"), "v");
    EXPECT_EQ(old.get_part_enum(), DEV_PART_INVALID);
    EXPECT_EQ(old.get_user_family(), DEV_FAMILY_INVALID);

    CDB_CHIP_DB_ENTRY entry;
    entry.set_device_name("KEEP");
    entry.set_part_enum(DEV_PART_TVS3Q144C8);
    // In order: too few numbers for the chosen device, a negative number, a stray byte after the
    // last line, and a last line without its newline.
    for (const char *bad : {"4 AUTO\n0\n10 4\n", "4 AUTO\n0\n10 -4 0 0\n", "4 AUTO\n0\n10 4 0 0\nx",
                            "4 AUTO\n0\n10 4 0 0"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(entry.read_bytes(bad));
        // The bad texts name the device AUTO, so KEEP shows that a failed read does not leave a
        // half-read entry behind.
        EXPECT_EQ(entry.get_device_name(), "KEEP");
        EXPECT_EQ(entry.get_part_enum(), DEV_PART_TVS3Q144C8);
    }
}
} // namespace

TEST(ChipState, HardRoutingConstraintNodesAreASetOfTheEntry)
{
    CDB_CHIP_DB_ENTRY entry;
    EXPECT_TRUE(entry.get_crf_routing_constraint_nodes_explicitly_marked_as_hard().empty());
    // The non-const getter hands out the set itself, so inserting changes the entry; 7 given twice
    // is kept once and the order becomes 3, 7.
    entry.get_crf_routing_constraint_nodes_explicitly_marked_as_hard().insert({7, 3, 7});
    const CDB_CHIP_DB_ENTRY &ce = entry;
    EXPECT_EQ(ce.get_crf_routing_constraint_nodes_explicitly_marked_as_hard(), (std::set<int32_t>{3, 7}));
}

namespace
{
TEST(ChipstateTest, ChipLinkVccioAndCompileStatusStartUnsetAndStaySet)
{
    CDB_CHIP_DB_ENTRY entry;
    EXPECT_EQ(entry.get_chip(), nullptr);
    EXPECT_EQ(entry.get_configuration_vccio_level(), 0);
    EXPECT_FALSE(entry.netlist_initialized_by_mpp());
    EXPECT_FALSE(entry.is_netlist_good());
    EXPECT_FALSE(entry.is_fit_successful());
    EXPECT_FALSE(entry.is_fit_finished());

    auto ns = HDB_NAMESPACE::create("rev", "");
    entry.set_chip(ns->create_chip("c", 4));
    entry.set_configuration_vccio_level(120);
    entry.set_netlist_initialized_by_mpp(true);
    entry.set_netlist_good(true);
    entry.set_fit_successful(true);
    entry.set_fit_finished(true);
    // The entry keeps the bare pointer, so it must be the same record that the section answers for
    // its chip.
    EXPECT_EQ(entry.get_chip(), ns->get_chip());
    EXPECT_EQ(entry.get_configuration_vccio_level(), 120);
    EXPECT_TRUE(entry.netlist_initialized_by_mpp());
    EXPECT_TRUE(entry.is_netlist_good());
    EXPECT_TRUE(entry.is_fit_successful());
    EXPECT_TRUE(entry.is_fit_finished());
    // The status flags are plain values, not latches: a later false takes effect.
    entry.set_fit_finished(false);
    EXPECT_FALSE(entry.is_fit_finished());
}
} // namespace

TEST(ChipstateTest, MigrationDevicesAreStoredInNameOrder)
{
    CDB_CHIP_DB_ENTRY entry;
    entry.set_device_name("DRV45F1152I5");
    entry.set_part_enum(DEV_PART_DRV45F1152I5);
    // Given out of name order on purpose; the set sorts them, so DRV16F672C6 comes first.
    entry.set_dev_mig_targeted_device({"PLH040F1152C1", "DRV16F672C6"});
    entry.set_dev_mig_base_pin_sameframe(true);
    std::string bytes;
    ASSERT_TRUE(entry.write_bytes(bytes));
    CDB_CHIP_DB_ENTRY back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_dev_mig_targeted_device(), (std::set<std::string>{"DRV16F672C6", "PLH040F1152C1"}));
    EXPECT_TRUE(back.get_dev_mig_base_pin_sameframe());
    EXPECT_EQ(back.get_part_enum(), DEV_PART_DRV45F1152I5);

    // Without migration devices the bytes stay those of the older form.
    CDB_CHIP_DB_ENTRY plain;
    // The string still holds the text with migration devices, so write_bytes has to replace it and
    // not append, or the search below would find the old part.
    ASSERT_TRUE(plain.write_bytes(bytes));
    EXPECT_EQ(bytes.find("migration"), std::string::npos);

    // The migration line gives the same-frame flag and then the number of names. Refused are a
    // flag of 2, a count of 5 with one name following, a count of 99999 with none, and a stray
    // byte after the last name.
    for (const char *bad : {"4 AUTO\n0\n10 4 0 0\nmigration 2 0\n", "4 AUTO\n0\n10 4 0 0\nmigration 1 5\n1 A\n",
                            "4 AUTO\n0\n10 4 0 0\nmigration 0 99999\n", "4 AUTO\n0\n10 4 0 0\nmigration 0 1\n1 A\nx"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(back.read_bytes(bad));
        // No bad text carries more than one name, so a size of 2 means the earlier set was kept.
        EXPECT_EQ(back.get_dev_mig_targeted_device().size(), 2u);
    }
}

TEST(ChipstateTest, ConfigurationOptionsConditionsAndVoltagesAreStored)
{
    CDB_CHIP_DB_ENTRY entry;
    // Defaults of options never set.
    EXPECT_EQ(entry.get_crc_clock_divisor(), -1);
    // The default here is 5, not 0, since 0 already means an input that is tri-stated.
    EXPECT_EQ(entry.get_nceo_reserved_mode(), CDB_CHIP_DB_ENTRY::RESERVED_UNRESERVED);
    EXPECT_FALSE(entry.is_dev_clr());
    std::string bytes;
    ASSERT_TRUE(entry.write_bytes(bytes));
    // With no options, conditions or voltages set, the config part is left out altogether.
    EXPECT_EQ(bytes.find("config"), std::string::npos);

    entry.set_device_option(774, 1);
    // Variable 801 backs the CRC clock divisor, which now reads 4 in place of its default of -1.
    entry.set_device_option(801, 4);
    // Variable 779 backs get_nws_reserved_mode, which casts the stored 7 to
    // RESERVED_AS_OUTPUT_DRIVING_HIGH.
    entry.set_device_option(779, 7);
    // The minimum of -40 checks that a temperature keeps its sign in the text, unlike the chosen
    // device's numbers, where a negative is refused.
    entry.set_operating_conditions(900, -40, 125);
    entry.set_voltage_at_pin(3, 10);
    entry.set_dev_voltage_at_iobank(1, 8);
    // Adding a migration device puts both optional parts into one text.
    entry.set_dev_mig_targeted_device({"DRV16F672C6"});
    ASSERT_TRUE(entry.write_bytes(bytes));
    CDB_CHIP_DB_ENTRY back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_TRUE(back.is_dev_clr());
    EXPECT_EQ(back.get_crc_clock_divisor(), 4);
    EXPECT_EQ(back.get_nws_reserved_mode(), CDB_CHIP_DB_ENTRY::RESERVED_AS_OUTPUT_DRIVING_HIGH);
    EXPECT_EQ(back.get_device_options(), entry.get_device_options());
    EXPECT_EQ(back.get_nominal_core_voltage(), 900);
    EXPECT_EQ(back.get_min_junction_temperature(), -40);
    EXPECT_EQ(back.get_max_junction_temperature(), 125);
    EXPECT_EQ(back.get_voltage_at_pin(3), 10);
    // Pin 4 was never given a voltage, so it reads 0, the invalid one.
    EXPECT_EQ(back.get_voltage_at_pin(4), 0);
    EXPECT_EQ(back.get_dev_voltage_at_iobank(1), 8);
    EXPECT_EQ(back.get_dev_mig_targeted_device().size(), 1u);

    // A config line holds the core voltage, the two temperatures and three counts, the first for
    // options. Refused are a stray byte at the end, option 774 listed twice, a count of 99999 with
    // no lines behind it, and a migration line placed after the config part.
    for (const char *bad : {"4 AUTO\n0\n10 4 0 0\nconfig 900 0 0 1 0 0\n774 1\nx",
                            "4 AUTO\n0\n10 4 0 0\nconfig 900 0 0 2 0 0\n774 1\n774 0\n",
                            "4 AUTO\n0\n10 4 0 0\nconfig 900 0 0 99999 0 0\n",
                            "4 AUTO\n0\n10 4 0 0\nconfig 900 0 0 0 0 0\nmigration 0 0\n"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(back.read_bytes(bad));
        EXPECT_EQ(back.get_nominal_core_voltage(), 900);
    }
}

TEST(FuzzReplay, ChipEntry)
{
    EXPECT_GT(kvfuzz::replay("chip_entry", kvfuzz_chip_entry), 0u);
}

TEST(ChipState, SdmIoCountFollowsTheBaseFamily)
{
    CDB_CHIP_DB_ENTRY entry;
    // A fresh entry has the invalid base family, which counts as having no manager.
    EXPECT_EQ(cdb_get_num_of_sdm_io(entry), 0);
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_SARNDEL, DEV_FAMILY_PELLISH})
    {
        entry.set_base_family_enum(family);
        EXPECT_EQ(cdb_get_num_of_sdm_io(entry), 17);
    }
    // The same entry goes from 17 back to 0, so the count has to follow the current base family
    // and not an earlier answer.
    entry.set_base_family_enum(DEV_FAMILY_DROVENAL);
    EXPECT_EQ(cdb_get_num_of_sdm_io(entry), 0);
}

TEST(ChipState, PowerRegionVoltagesByRegionAndIndex)
{
    CDB_CHIP_DB_ENTRY chip;
    // Unset reads -1 and not 0, so a missing voltage can be told from a supply at 0 mV.
    EXPECT_EQ(chip.get_power_region_voltage(23, 25, 0), -1);
    chip.set_power_region_voltage(23, 25, 0, 1030);
    EXPECT_EQ(chip.get_power_region_voltage(23, 25, 0), 1030);
    // This lookup and the next each differ from the stored key in one part, region 89 for 25 and
    // index 1 for 0, so both must miss.
    EXPECT_EQ(chip.get_power_region_voltage(23, 89, 0), -1);
    EXPECT_EQ(chip.get_power_region_voltage(23, 25, 1), -1);
}
