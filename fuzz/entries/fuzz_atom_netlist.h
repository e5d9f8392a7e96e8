#pragma once
// A partition's stored atom netlist: the bytes as the netlist model's stored
// form (atoms, then the optional trait values). What reads back writes out
// again and reads back the same.
#include <string>

#include "fuzz_support.h"
#include "netlistcore/netlistcore.h"

inline int kvfuzz_atom_netlist(const uint8_t *data, size_t size)
{
    CDB_ATOM_KDB_MODEL model;
    if (!model.read_bytes(kvfuzz::bytes(data, size)))
        return 0;
    std::string first;
    FUZZ_CHECK(model.write_bytes(first));
    CDB_ATOM_KDB_MODEL again;
    FUZZ_CHECK(again.read_bytes(first));
    std::string second;
    FUZZ_CHECK(again.write_bytes(second));
    FUZZ_CHECK(first == second);
    return 0;
}
