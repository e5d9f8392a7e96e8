#pragma once
// I/O standards and the other periphery enumerations by the suite's numbers,
// with their display texts.
#include <string>

#include "partcatalog/dev_pads.h"

enum DEV_IO_STANDARD_ENUM : int
{
    DEV_IO_STANDARD_INVALID = 0,
    DEV_IO_STANDARD_LVTTL_3_3V = 1,
    DEV_IO_STANDARD_LVCMOS_3_3V = 4,
    DEV_IO_STANDARD_LVCMOS_1_8V = 5,
    DEV_IO_STANDARD_LVCMOS_2_5V = 6,
    DEV_IO_STANDARD_LVCMOS_1_5V = 7,
    // 16, 17 and 19 to 21 are the PCI-compliant standards.
    DEV_IO_STANDARD_PCI_3_3V = 16,
    DEV_IO_STANDARD_PCI_X_3_3V = 17,
    DEV_IO_STANDARD_LVTTL_3_0V = 18,
    DEV_IO_STANDARD_COMPACT_PCI = 19,
    DEV_IO_STANDARD_PCI_1_8V = 20,
    DEV_IO_STANDARD_PCI_X_1_8V = 21,
    DEV_IO_STANDARD_SSTL_2_CLASS_I = 26,
    DEV_IO_STANDARD_DIFFERENTIAL_1_2V_HSTL = 41,
    DEV_IO_STANDARD_HSTL_1_5V_CLASS_I = 44,
    DEV_IO_STANDARD_LVDS = 55,
    DEV_IO_STANDARD_LVPECL = 58,
    DEV_IO_STANDARD_DIFFERENTIAL_HSTL_1_5V_CLASS_I = 70,
    DEV_IO_STANDARD_DIFFERENTIAL_SSTL_2 = 78,
};

// The display text; "" for a value without one.
std::string dstr_get_user_string(DEV_IO_STANDARD_ENUM standard);

// On-chip termination of a buffer: 1 none; 2 to 19 series, 20 to 29
// parallel, 30 and above differential terminations.
enum DEV_OCT_IMPEDANCE_MATCHING_ENUM : int
{
    DEV_OCT_IMPEDANCE_MATCHING_INVALID = 0,
    DEV_OCT_IMPEDANCE_MATCHING_OFF = 1,
    DEV_OCT_IMPEDANCE_MATCHING_SERIES_25 = 2,
    DEV_OCT_IMPEDANCE_MATCHING_SERIES_50 = 3,
    DEV_OCT_IMPEDANCE_MATCHING_SERIES_50_CAL = 4,
    DEV_OCT_IMPEDANCE_MATCHING_PARALLEL_50 = 20,
    DEV_OCT_IMPEDANCE_MATCHING_PARALLEL_50_CAL = 21,
    DEV_OCT_IMPEDANCE_MATCHING_DIFFERENTIAL = 30,
    DEV_OCT_IMPEDANCE_MATCHING_DIFFERENTIAL_100 = 33,
    DEV_OCT_IMPEDANCE_MATCHING_DIFFERENTIAL_85 = 36,
};
std::string dstr_get_user_string(DEV_OCT_IMPEDANCE_MATCHING_ENUM termination);

enum DEV_CURRENT_STRENGTH_ENUM : int
{
    DEV_CURRENT_STRENGTH_INVALID = 0,
    DEV_CURRENT_STRENGTH_DEFAULT = 1,
    DEV_CURRENT_STRENGTH_MIN = 2,
    DEV_CURRENT_STRENGTH_4MA = 4,
    DEV_CURRENT_STRENGTH_8MA = 8,
    DEV_CURRENT_STRENGTH_12MA = 12,
    DEV_CURRENT_STRENGTH_16MA = 16,
    DEV_CURRENT_STRENGTH_MAX = 99,
};
std::string dstr_get_user_string(DEV_CURRENT_STRENGTH_ENUM strength);

enum DEV_OUTPUT_DUTY_CYCLE_ENUM : int
{
    DEV_OUTPUT_DUTY_CYCLE_INVALID = 0,
    DEV_OUTPUT_DUTY_CYCLE_OFF = 1,
    DEV_OUTPUT_DUTY_CYCLE_AUTO = 2,
    DEV_OUTPUT_DUTY_CYCLE_PLUS = 3,
    DEV_OUTPUT_DUTY_CYCLE_MINUS = 4,
};
std::string dstr_get_user_string(DEV_OUTPUT_DUTY_CYCLE_ENUM duty_cycle);

// Supply and reference voltages; 1 is 0 V, which stands for none.
enum DEV_VOLTAGE_ENUM : int
{
    DEV_VOLTAGE_INVALID = 0,
    DEV_VOLTAGE_0V = 1,
    DEV_VOLTAGE_1_0V = 2,
    DEV_VOLTAGE_1_2V = 3,
    DEV_VOLTAGE_1_25V = 4,
    DEV_VOLTAGE_1_35V = 5,
    DEV_VOLTAGE_1_5V = 6,
    DEV_VOLTAGE_1_8V = 7,
    DEV_VOLTAGE_2_5V = 8,
    DEV_VOLTAGE_3_0V = 9,
    DEV_VOLTAGE_3_3V = 10,
    DEV_VOLTAGE_0_75V = 11,
    DEV_VOLTAGE_0_9V = 12,
    // Transceiver and supply rails; 120 a supply the device sets itself.
    DEV_VOLTAGE_1_1V = 30,
    DEV_VOLTAGE_0_95V = 34,
    DEV_VOLTAGE_1_03V = 35,
    DEV_VOLTAGE_1_12V = 40,
    DEV_VOLTAGE_1_32V = 41,
    DEV_VOLTAGE_1_55V = 42,
    DEV_VOLTAGE_AUTO = 120,
};
std::string dstr_get_user_string(DEV_VOLTAGE_ENUM voltage);

// The device's I/O placement rules, their result statuses, and the
// category, severity and area a rule is filed under.
enum DEV_IO_RULE_ENUM : int
{
    DEV_IO_RULE_INVALID = 0,
    DEV_IO_RULE_IO_STANDARD_BANK = 1,
    DEV_IO_RULE_VCCIO_MATCH = 2,
    DEV_IO_RULE_VREF_MATCH = 3,
    DEV_IO_RULE_CURRENT_DENSITY = 4,
    DEV_IO_RULE_PIN_PLACEMENT = 5,
};
enum DEV_IO_RULE_STATUS_ENUM : int
{
    DEV_IO_RULE_STATUS_INVALID = 0,
    DEV_IO_RULE_STATUS_FAIL = 1,
    DEV_IO_RULE_STATUS_PASS = 2,
    DEV_IO_RULE_STATUS_INAPPLICABLE = 3,
};
enum DEV_IO_RULE_CATEGORY_ENUM : int
{
    DEV_IO_RULE_CATEGORY_INVALID = 0,
    DEV_IO_RULE_CATEGORY_IO_STANDARD = 1,
    DEV_IO_RULE_CATEGORY_VOLTAGE = 2,
    DEV_IO_RULE_CATEGORY_CURRENT = 3,
    DEV_IO_RULE_CATEGORY_PLACEMENT = 4,
};
enum DEV_IO_RULE_SEVERITY_ENUM : int
{
    DEV_IO_RULE_SEVERITY_INVALID = 0,
    DEV_IO_RULE_SEVERITY_CRITICAL = 1,
    DEV_IO_RULE_SEVERITY_HIGH = 2,
    DEV_IO_RULE_SEVERITY_MEDIUM = 3,
    DEV_IO_RULE_SEVERITY_LOW = 4,
};
enum DEV_IO_RULE_AREA_ENUM : int
{
    DEV_IO_RULE_AREA_INVALID = 0,
    DEV_IO_RULE_AREA_LVDS = 1,
    DEV_IO_RULE_AREA_MEMORY = 2,
    DEV_IO_RULE_AREA_OCT = 3,
    DEV_IO_RULE_AREA_XCB = 4,
    DEV_IO_RULE_AREA_IO = 5,
};
// By the enumerator's name ("DEV_IO_RULE_VREF_MATCH"); the invalid value for
// any other text.
DEV_IO_RULE_ENUM dstr_get_dev_io_rule_enum_by_string(const std::string &text);
DEV_IO_RULE_STATUS_ENUM dstr_get_dev_io_rule_status_enum_by_string(const std::string &text);
std::string dstr_get_user_string(DEV_IO_RULE_STATUS_ENUM status);
std::string dstr_get_user_string(DEV_IO_RULE_CATEGORY_ENUM category);
std::string dstr_get_user_string(DEV_IO_RULE_SEVERITY_ENUM severity);
std::string dstr_get_user_string(DEV_IO_RULE_AREA_ENUM area);

// The debug name of a location enum: "X", "Y", "Z"; "LOCATION_<value>" for
// another value.
std::string dstr_get_debug_string(DEV_LOCATION_ENUM location_enum);

// An I/O standard by its display text; whether the text names one.
bool dstr_exists_dev_io_standard_enum_by_string(const std::string &text);
DEV_IO_STANDARD_ENUM dstr_get_dev_io_standard_enum_by_string(const std::string &text);

// The device's power supplies by type (the suite's numbers; 0 the core
// supply). The name of a type without one is "SUPPLY_<n>".
enum DEV_POWER_SUPPLY_ENUM : int
{
    DEV_POWER_SUPPLY_VCCINT = 0,
};
std::string dstr_get_user_string(DEV_POWER_SUPPLY_ENUM supply);
