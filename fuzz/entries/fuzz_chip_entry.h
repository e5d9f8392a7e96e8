#pragma once
// A chip's stored entry: the bytes as the chip model's stored form (device,
// settings, the chosen part and families, the migration devices). What reads
// back writes out again and reads back the same.
#include <string>

#include "chipstate/chipstate.h"
#include "fuzz_support.h"

inline int kvfuzz_chip_entry(const uint8_t *data, size_t size)
{
    CDB_CHIP_KDB_MODEL model;
    if (!model.read_bytes(kvfuzz::bytes(data, size)))
        return 0;
    std::string first;
    FUZZ_CHECK(model.write_bytes(first));
    CDB_CHIP_KDB_MODEL again;
    FUZZ_CHECK(again.read_bytes(first));
    std::string second;
    FUZZ_CHECK(again.write_bytes(second));
    FUZZ_CHECK(first == second);
    return 0;
}
