#pragma once
// Numbers of the device data items that DEV_BASIC_INFO answers
// (is_valid_int_enum, get_int_data).
enum : int
{
    // The CRAM columns of one row of the device's configuration memory.
    DEV_BASIC_INFO_INT_CRAM_COLS = 40,
    // The ALEs of one LAB of a device whose logic is counted in LGMs; not
    // valid on devices of other families.
    DEV_BASIC_INFO_INT_ALES_PER_LAB = 41,
};
