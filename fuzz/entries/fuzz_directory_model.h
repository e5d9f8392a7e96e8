#pragma once
// A stored directory model: the bytes as its stored form. What reads back
// writes out again and reads back the same, and writing its entries below a
// folder puts nothing outside that folder.
#include <string>

#include "fuzz_support.h"
#include "modelstore/kdb_directory_model.h"
#include "pathkit/pathkit.h"

inline int kvfuzz_directory_model(const uint8_t *data, size_t size)
{
    KDB_DIRECTORY_MODEL model;
    if (!model.read_bytes(kvfuzz::bytes(data, size)))
        return 0;
    std::string first;
    FUZZ_CHECK(model.write_bytes(first));
    KDB_DIRECTORY_MODEL again;
    FUZZ_CHECK(again.read_bytes(first));
    FUZZ_CHECK(kdb_directory_models_equal(model, again));
    std::string second;
    FUZZ_CHECK(again.write_bytes(second));
    FUZZ_CHECK(first == second);

    kvfuzz::TEMP_DIR dir;
    (void)model.write_to_folder(FIO_PATH(dir.path()));
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
