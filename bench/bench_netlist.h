#pragma once
// Netlist set-up shared by the benchmarks that fill synthetic atom netlists.
#include <string>
#include <vector>

#include "netlistcore/netlistcore.h"

// Gives each leaf netlist `count` driver atoms with one output each; the
// benchmarks' atoms take their inputs from these.
inline std::vector<std::vector<CDB_ATOM_OTERM *>> add_bench_drivers(const std::vector<CDB_ATOM_NETLIST *> &leaves,
                                                                    int count)
{
    std::vector<std::vector<CDB_ATOM_OTERM *>> drivers(leaves.size());
    for (size_t l = 0; l < leaves.size(); ++l)
    {
        for (int d = 0; d < count; ++d)
            drivers[l].push_back(leaves[l]->add_node("drv" + std::to_string(d), CDB_ATOM_TYPE_OTHER)->add_oterm());
    }
    return drivers;
}
