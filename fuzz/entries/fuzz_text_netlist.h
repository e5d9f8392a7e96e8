#pragma once
// The text form of a partitioned atom netlist (the sample's synthesized
// netlist): what reads builds netlists with every atom and net (one output
// terminal per driver, one input terminal per net, a terminal of its own for
// a net that names ports) and parameter, whose stored form reads back equal.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_text.h"

inline int kvfuzz_text_netlist(const uint8_t *data, size_t size)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    if (!cdb_read_text_netlist(kvfuzz::bytes(data, size), parts, error))
    {
        FUZZ_CHECK(parts.empty() && error.rfind("line ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(error.empty());
    for (const CDB_TEXT_PARTITION &p : parts)
    {
        CDB_ATOM_NETLIST netlist;
        cdb_fill_netlist(p, netlist);
        FUZZ_CHECK(netlist.size() == p.atoms.size());
        size_t connections = 0;
        for (const CDB_ATOM_NODE *atom : netlist.raw_nodes())
            connections += atom->iterms().size();
        const size_t nets = p.nets.size() + p.port_nets.size();
        FUZZ_CHECK(connections == nets);
        // Every net is a connection from its driver's one output terminal.
        size_t loads = 0;
        for (const CDB_ATOM_NODE *atom : netlist.raw_nodes())
        {
            FUZZ_CHECK(!p.port_nets.empty() || !p.ram_lines.empty() || atom->oterms().size() <= 1);
            for (const CDB_ATOM_OTERM *oterm : atom->oterms())
                loads += oterm->raw_fanout().size();
        }
        FUZZ_CHECK(loads == nets);
        std::string first;
        FUZZ_CHECK(netlist.write_bytes(first));
        CDB_ATOM_NETLIST again;
        FUZZ_CHECK(again.read_bytes(first));
        FUZZ_CHECK(cdb_atom_netlists_equal(netlist, again));
        std::string second;
        FUZZ_CHECK(again.write_bytes(second));
        FUZZ_CHECK(first == second);
    }
    return 0;
}
