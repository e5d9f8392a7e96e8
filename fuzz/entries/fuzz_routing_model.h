#pragma once
// Stored routing models: the bytes read as a routing model. A refused text
// leaves the model as it was; an accepted one writes back to text that reads
// to the same model, and its routing survives the load-time operations
// (binding, merging, compression, comparison, the canonical network, dumps).
#include <sstream>

#include "fuzz_support.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

inline int kvfuzz_routing_model(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    CDB_ROUTING_MODEL model;
    model.get_dangling_wires() = {3};
    std::string before;
    FUZZ_CHECK(model.write_bytes(before));
    if (!model.read_bytes(text))
    {
        std::string after;
        FUZZ_CHECK(model.write_bytes(after));
        FUZZ_CHECK(after == before);
        return 0;
    }
    std::string written;
    FUZZ_CHECK(model.write_bytes(written));
    CDB_ROUTING_MODEL again;
    FUZZ_CHECK(again.read_bytes(written));
    std::string rewritten;
    FUZZ_CHECK(again.write_bytes(rewritten));
    FUZZ_CHECK(rewritten == written);

    if (CDB_RE_ROUTING *routing = model.get_re_routing())
    {
        CDB_ATOM_NETLIST netlist;
        netlist.add_node("a", CDB_ATOM_TYPE_LUT)->add_oterm();
        netlist.add_node("b", CDB_ATOM_TYPE_REGISTER)->add_iterm();
        routing->remap_atom_ids({{0, 1}, {1, 0}});
        routing->attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);
        (void)(*routing == *again.get_re_routing());
        CDB_RE_ROUTING flat;
        flat.attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);
        const int before_size = flat.get_size();
        if (!flat.merge_partition(*routing, {}))
            FUZZ_CHECK(flat.get_size() == before_size);
        flat.compress();
        FUZZ_CHECK(flat.get_size() == flat.tree().size());
        const CDB_RE_NETWORK canonical = routing->get_canonical_unified_network();
        FUZZ_CHECK(canonical.size() <= routing->tree().size());
        std::ostringstream os;
        routing->debug_dump(os, false);
        routing->clear();
        FUZZ_CHECK(routing->get_size() == 0);
    }
    return 0;
}
