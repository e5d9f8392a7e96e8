#pragma once
// A stored names model: the bytes as the names model's stored form (name
// spaces, instances with their flag words and synthesized-from names,
// completion marks, chips, design entities and the instances' links to them,
// options), current or older. What reads back writes out again and reads back
// the same, and equal to what was read.
#include <string>

#include "fuzz_support.h"
#include "instancetree/instancetree.h"

inline int kvfuzz_names_model(const uint8_t *data, size_t size)
{
    HDB_MODEL model;
    if (!model.read_bytes(kvfuzz::bytes(data, size)))
        return 0;
    std::string first;
    FUZZ_CHECK(model.write_bytes(first));
    HDB_MODEL again;
    FUZZ_CHECK(again.read_bytes(first));
    FUZZ_CHECK(hdb_models_equal(model, again));
    std::string second;
    FUZZ_CHECK(again.write_bytes(second));
    FUZZ_CHECK(first == second);
    return 0;
}
