#pragma once
// A partition's stored atom netlist: the bytes as the netlist model's stored
// form (the binary form, or the older text form). What reads back writes
// out, reads back equal and writes the same bytes again.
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
    FUZZ_CHECK((model.get_netlist() == nullptr) == (again.get_netlist() == nullptr));
    if (model.get_netlist() != nullptr)
        FUZZ_CHECK(cdb_atom_netlists_equal(*model.get_netlist(), *again.get_netlist()));
    std::string second;
    FUZZ_CHECK(again.write_bytes(second));
    FUZZ_CHECK(first == second);
    return 0;
}
