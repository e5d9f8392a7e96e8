#pragma once
// A partition's stored SDC database model: the bytes read as the model's
// stored form. What reads writes back a form that reads to the same files
// and writes identically (numbers may be spelled differently in the input).
#include "fuzz_support.h"
#include "sourcemodels/sourcemodels.h"

inline int kvfuzz_sdc_database_model(const uint8_t *data, size_t size)
{
    const std::string in = kvfuzz::bytes(data, size);
    KHD_SDC_DATABASE_MODEL model;
    if (model.read_bytes(in))
    {
        std::string out;
        FUZZ_CHECK(model.write_bytes(out));
        KHD_SDC_DATABASE_MODEL again;
        FUZZ_CHECK(again.read_bytes(out));
        FUZZ_CHECK(again.get_sdc_filepaths() == model.get_sdc_filepaths());
        std::string out2;
        FUZZ_CHECK(again.write_bytes(out2) && out2 == out);
        for (const std::string &path : model.get_sdc_filepaths())
        {
            FUZZ_CHECK(!path.empty() && path[0] == '/');
            FUZZ_CHECK(model.file_exists(path));
        }
    }
    else
    {
        // A refused form leaves the model as it was: empty.
        FUZZ_CHECK(model.get_sdc_filepaths().empty());
    }
    return 0;
}
