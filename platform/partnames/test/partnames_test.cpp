/*
 * Checks the name conversions in both directions: names to values, values to names, and the
 * results for unknown input. Fixed examples pin down particular spellings and numbers, while loops
 * over the catalogue managers' lists cover the families and parts listed there. The I/O tests at
 * the end also show that those texts, unlike the catalogue names, are matched with letter case.
 */
#include <gtest/gtest.h>

#include "partnames/partnames.h"

namespace
{
TEST(PartnamesTest, FamilyNamesBothWays)
{
    struct ROW
    {
        const char *name;
        // An int, so that the table pins the numeric values themselves and can write 0 for a name
        // that must not be found.
        int family;
    };
    // The last four rows must not match: the empty name, extra digits, a trailing space and
    // "AUTO". They show that names are neither trimmed nor matched by prefix.
    const ROW rows[] = {
        {"Drovenal", 50}, {"drovenal", 50},  {"DROVENAL", 50}, {"Drovenal E", 15}, {"drovenal_e", 15},
        {"Sarndel", 28},  {"PELLISH", 48},   {"Tavish", 61},   {"Generic", 72},    {"", 0},
        {"Drovenal10", 0}, {"drovenal ", 0}, {"AUTO", 0},
    };
    for (const ROW &r : rows)
    {
        // The quotes in the message make an empty name or a trailing space visible when a row
        // fails.
        EXPECT_EQ(dstr_get_dev_family_enum_by_string(r.name), r.family) << "'" << r.name << "'";
    }
    EXPECT_EQ(dstr_get_user_string(DEV_FAMILY_DROVENAL), "Drovenal");
    EXPECT_EQ(dstr_get_user_string(DEV_FAMILY_DROVENAL_E), "Drovenal E");
    EXPECT_EQ(dstr_get_user_string(static_cast<DEV_FAMILY_ENUM>(33)), "");
    EXPECT_EQ(dstr_get_debug_string(DEV_FAMILY_SARNDEL), "SARNDEL");
    EXPECT_EQ(dstr_get_debug_string(DEV_FAMILY_INVALID), "INVALID");
    // The same unknown value has an empty user string but a debug string that keeps its number.
    EXPECT_EQ(dstr_get_debug_string(static_cast<DEV_FAMILY_ENUM>(33)), "UNKNOWN_33");
    EXPECT_TRUE(dstr_exists_dev_family_enum_by_string("ostrel"));
    EXPECT_FALSE(dstr_exists_dev_family_enum_by_string("Ostrel X"));
    EXPECT_TRUE(dstr_is_valid_dev_family_enum(DEV_FAMILY_PELLISH));
    EXPECT_FALSE(dstr_is_valid_dev_family_enum(DEV_FAMILY_INVALID));
    EXPECT_FALSE(dstr_is_valid_dev_family_enum(static_cast<DEV_FAMILY_ENUM>(33)));
    // Every family's user string leads back to it.
    for (DEV_FAMILY_ENUM f : DEV_FAMILY_MANAGER::get().get_families())
    {
        // The lookup returns the first match, so this round trip also fails if two families share
        // a name when letter case is ignored.
        EXPECT_EQ(dstr_get_dev_family_enum_by_string(dstr_get_user_string(f)), f);
        EXPECT_EQ(dstr_get_dev_family_enum_by_string(dstr_get_debug_string(f)), f);
    }
}

TEST(PartnamesTest, PartAndDeviceNamesBothWays)
{
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("DRV16F672C6"), DEV_PART_DRV16F672C6);
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("drv16f672c6"), DEV_PART_DRV16F672C6);
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("AUTO"), DEV_PART_INVALID);
    // A device name is only the beginning of a part name and must not be taken for a part.
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("DRV16"), DEV_PART_INVALID);
    EXPECT_TRUE(dstr_exists_dev_part_enum_by_string("plh040f1152c1"));
    EXPECT_FALSE(dstr_exists_dev_part_enum_by_string(""));
    EXPECT_EQ(dstr_get_user_string(DEV_PART_SRN270F1932E2), "SRN270F1932E2");
    // The generic value is not a part and has no name, although the generic family does have one.
    EXPECT_EQ(dstr_get_user_string(DEV_PART_GENERIC), "");
    for (DEV_PART_ENUM p : DEV_PART_MANAGER::get().get_parts())
    {
        // Fails as well if two parts have the same name, since the second would resolve to the
        // first.
        EXPECT_EQ(dstr_get_dev_part_enum_by_string(dstr_get_user_string(p)), p);
    }
    EXPECT_EQ(dstr_get_dev_device_enum_by_string("srn110"), DEV_DEVICE_SRN110);
    // The reverse of the "DRV16" case above: a full part name is not cut down to its device.
    EXPECT_EQ(dstr_get_dev_device_enum_by_string("SRN110F1517C2"), DEV_DEVICE_INVALID);
    EXPECT_EQ(dstr_get_user_string(DEV_DEVICE_PLH100), "PLH100");
}
} // namespace

TEST(PartnamesTest, DeviceDebugStringIsTheNameInCapitals)
{
    EXPECT_EQ(dstr_get_debug_string(DEV_DEVICE_SRN110), "SRN110");
    EXPECT_EQ(dstr_get_debug_string(DEV_DEVICE_INVALID), "INVALID");
    // 999 is not a device, so the number itself appears in place of a name.
    EXPECT_EQ(dstr_get_debug_string(static_cast<DEV_DEVICE_ENUM>(999)), "UNKNOWN_999");
}

#include "partnames/partnames_io.h"

TEST(PartnamesTest, VoltagesAndIoRuleNames)
{
    EXPECT_EQ(dstr_get_user_string(DEV_VOLTAGE_3_3V), "3.3V");
    EXPECT_EQ(dstr_get_user_string(DEV_VOLTAGE_0V), "0V");
    // Differs from 0 V just above: the invalid value has no text at all.
    EXPECT_EQ(dstr_get_user_string(DEV_VOLTAGE_INVALID), "");
    EXPECT_EQ(dstr_get_dev_io_rule_enum_by_string("DEV_IO_RULE_VREF_MATCH"), DEV_IO_RULE_VREF_MATCH);
    // A text that looks like an enumerator but is not in the table gives the invalid value, not an
    // error.
    EXPECT_EQ(dstr_get_dev_io_rule_enum_by_string("DEV_IO_RULE_XCB_DISCLAIMER"), DEV_IO_RULE_INVALID);
    EXPECT_EQ(dstr_get_dev_io_rule_status_enum_by_string("DEV_IO_RULE_STATUS_FAIL"), DEV_IO_RULE_STATUS_FAIL);
    // Only the enumerator's name is read; "Fail" is the display text of the same status and must
    // be refused.
    EXPECT_EQ(dstr_get_dev_io_rule_status_enum_by_string("Fail"), DEV_IO_RULE_STATUS_INVALID);
    EXPECT_EQ(dstr_get_user_string(DEV_IO_RULE_STATUS_PASS), "Pass");
    EXPECT_EQ(dstr_get_user_string(DEV_IO_RULE_CATEGORY_VOLTAGE), "Voltage");
    EXPECT_EQ(dstr_get_user_string(DEV_IO_RULE_SEVERITY_HIGH), "High");
    EXPECT_EQ(dstr_get_user_string(DEV_IO_RULE_AREA_XCB), "Transceiver Block");
}

TEST(PartnamesPower, StandardsByTextSuppliesAndRailVoltages)
{
    EXPECT_TRUE(dstr_exists_dev_io_standard_enum_by_string("LVDS"));
    EXPECT_EQ(dstr_get_dev_io_standard_enum_by_string("LVDS"), DEV_IO_STANDARD_LVDS);
    // Letter case counts here, whereas "srn110" is accepted as a device name.
    EXPECT_FALSE(dstr_exists_dev_io_standard_enum_by_string("lvds"));
    EXPECT_EQ(dstr_get_user_string(DEV_POWER_SUPPLY_VCCINT), "VCCINT");
    // 77 has neither an enumerator nor a row, so the text is built from the number.
    EXPECT_EQ(dstr_get_user_string(static_cast<DEV_POWER_SUPPLY_ENUM>(77)), "SUPPLY_77");
    EXPECT_EQ(dstr_get_user_string(DEV_VOLTAGE_1_03V), "1.03V");
    EXPECT_EQ(dstr_get_user_string(DEV_VOLTAGE_AUTO), "AUTO");
}
