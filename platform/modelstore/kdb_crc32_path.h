#pragma once
// The CRC-32 by a path of the caller's choice. Which path kdb_crc32 takes
// depends on the CPU, so a machine with the widest one would never run the
// others: the tests sum the same bytes by each and compare.
#include <cstdint>
#include <string_view>

enum class KDB_CRC32_PATH
{
    BEST,     // as kdb_crc32: the widest fold the CPU has
    NARROW,   // the 128-bit fold where the CPU has it, never the 512-bit one
    PORTABLE, // zlib's table alone
};

uint32_t kdb_crc32_by(std::string_view data, KDB_CRC32_PATH path);
