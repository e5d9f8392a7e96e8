#pragma once
// A stored IP-XACT description model: the bytes read as its stored form.
// What reads is written back unchanged; a refused form changes nothing.
#include "fuzz_support.h"
#include "modelstore/kdb_ip_xact_model.h"

inline int kvfuzz_ip_xact_model(const uint8_t *data, size_t size)
{
    const std::string in = kvfuzz::bytes(data, size);
    KDB_IP_XACT_MODEL model;
    if (model.read_bytes(in))
    {
        std::string out;
        FUZZ_CHECK(model.write_bytes(out));
        FUZZ_CHECK(out == in);
    }
    else
    {
        FUZZ_CHECK(model.get_description().parameters.empty());
        FUZZ_CHECK(model.get_description().vlnv.name.empty());
    }
    return 0;
}
