#pragma once
// I/O standards by the suite's numbers and their display texts.
#include <string>

enum DEV_IO_STANDARD_ENUM : int
{
    DEV_IO_STANDARD_INVALID = 0,
    DEV_IO_STANDARD_LVTTL_3_3V = 1,
    DEV_IO_STANDARD_LVCMOS_1_8V = 5,
    DEV_IO_STANDARD_LVDS = 20,
    DEV_IO_STANDARD_DIFFERENTIAL_1_2V_HSTL = 41,
};

// The display text; "" for a value without one.
std::string dstr_get_user_string(DEV_IO_STANDARD_ENUM standard);
