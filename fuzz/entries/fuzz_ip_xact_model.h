#pragma once
// A stored IP-XACT description model: the bytes read as its stored form.
// What reads writes back a form that reads and writes identically; a refused
// form changes nothing.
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
        KDB_IP_XACT_MODEL again;
        FUZZ_CHECK(again.read_bytes(out));
        std::string out2;
        FUZZ_CHECK(again.write_bytes(out2) && out2 == out);
        FUZZ_CHECK(again.get_description().parameters == model.get_description().parameters);
    }
    else
    {
        FUZZ_CHECK(model.get_description().parameters.empty());
        FUZZ_CHECK(model.get_description().vlnv.name.empty());
    }
    return 0;
}
