#pragma once
// Stored port-map and configuration models: the first byte picks the model
// (even the mapping model, odd the configuration model), the rest is its
// stored form. What reads back writes the same form again.
#include <string>

#include "blocksettings/blocksettings.h"
#include "fuzz_support.h"
#include "portmapstore/portmapstore.h"

template <class MODEL>
inline void kvfuzz_round_trip(const std::string &text)
{
    MODEL model;
    if (!model.read_bytes(text))
        return;
    std::string once;
    FUZZ_CHECK(model.write_bytes(once));
    MODEL again;
    FUZZ_CHECK(again.read_bytes(once));
    std::string twice;
    FUZZ_CHECK(again.write_bytes(twice));
    FUZZ_CHECK(once == twice);
}

inline int kvfuzz_partition_maps(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text = kvfuzz::bytes(data + 1, size - 1);
    if (data[0] % 2 == 0)
        kvfuzz_round_trip<U2B2_MAPPING_MODEL>(text);
    else
        kvfuzz_round_trip<DBCM_MODEL>(text);
    return 0;
}
