#pragma once
// One forced configuration bit of the device database: its address word and
// its value (0 or 1).
//
// Address words: a non-negative word is a CRAM bit number. Otherwise the top
// bits carry the area: bits 31 and 30 set name no bit; bits 31 and 29 a CFF
// bit at (word AND 0x5FFFFFFF); bits 31 and 28 a UNVM bit at (word AND
// 0x6FFFFFFF); bits 31 and 27 an option-register bit at (word AND 0x77FFFFFF).
#include <cstdint>

struct DB_BIT_SETTING
{
    int32_t address = 0;
    uint8_t value = 0;
    bool operator==(const DB_BIT_SETTING &) const = default;
};
