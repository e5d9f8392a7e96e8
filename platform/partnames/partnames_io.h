#pragma once
// I/O standards and the other periphery enumerations by the suite's numbers,
// with their display texts.
#include <string>

#include "partcatalog/dev_pads.h"

enum DEV_IO_STANDARD_ENUM : int
{
    DEV_IO_STANDARD_INVALID = 0,
    DEV_IO_STANDARD_LVTTL_3_3V = 1,
    DEV_IO_STANDARD_LVCMOS_1_8V = 5,
    // 16, 17 and 19 to 21 are the PCI-compliant standards.
    DEV_IO_STANDARD_PCI_3_3V = 16,
    DEV_IO_STANDARD_PCI_X_3_3V = 17,
    DEV_IO_STANDARD_LVTTL_3_0V = 18,
    DEV_IO_STANDARD_COMPACT_PCI = 19,
    DEV_IO_STANDARD_PCI_1_8V = 20,
    DEV_IO_STANDARD_PCI_X_1_8V = 21,
    DEV_IO_STANDARD_DIFFERENTIAL_1_2V_HSTL = 41,
    DEV_IO_STANDARD_LVDS = 55,
    DEV_IO_STANDARD_LVPECL = 58,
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

// The debug name of a location enum: "X", "Y", "Z"; "LOCATION_<value>" for
// another value.
std::string dstr_get_debug_string(DEV_LOCATION_ENUM location_enum);
