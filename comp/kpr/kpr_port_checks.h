#pragma once
// Port predicates shared by the check lists of kpr_checks and kpr_utils.
#include <vector>

#include "netlistcore/netlistcore.h"

namespace KPR::DETAIL
{
// The netlist's name space exists and is a recompilable partition root;
// otherwise the internal error "nspace != nullptr" or root_expression.
void require_pr_netlist(const CDB_ATOM_NETLIST &netlist, const char *root_expression);

// The boundary ports of the netlist (LOCAL, in the netlist's order) for
// which keep holds.
template <class KEEP>
std::vector<const CDB_ATOM_BOUNDARY_PORT *> ports_where(const CDB_ATOM_NETLIST &netlist, const KEEP &keep)
{
    std::vector<const CDB_ATOM_BOUNDARY_PORT *> ports;
    for (const CDB_ATOM_NODE *atom : netlist.nodes(CDB_TRAVERSE::LOCAL))
    {
        const CDB_ATOM_BOUNDARY_PORT *bp = atom->as_boundary_port();
        if (bp != nullptr && keep(*bp))
        {
            ports.push_back(bp);
        }
    }
    return ports;
}

bool is_unregistered_pr_input_port(const CDB_ATOM_BOUNDARY_PORT *bp);
bool is_unregistered_pr_output_port(const CDB_ATOM_BOUNDARY_PORT *bp);
} // namespace KPR::DETAIL
