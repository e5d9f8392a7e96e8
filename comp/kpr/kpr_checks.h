#pragma once
// Checks over the boundary ports of recompilable partitions.
#include <functional>
#include <vector>

#include "korvane_export.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_BOUNDARY_PORT;

namespace KPR::CHECKS
{
// Every preserved recompilable netlist of the list (one that may not be
// modified) already holds the wire LUTs of its non-global ports; error 20836
// for each one that does not. True for an empty list.
KPR_API bool verify_wireluts_inserted_properly_for_pr_cots_fusa(
    const std::vector<std::reference_wrapper<const CDB_ATOM_NETLIST>> &netlists);

// Ports whose signal reaches no real atom on the far side.
KPR_API std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_dangling_pr_ports(const CDB_ATOM_NETLIST &netlist);
// An output port whose wire LUT is driven by a constant LUT while some
// parent-side load is not the start of a dangling atom graph.
KPR_API bool is_constant_driven_pr_output_port(const CDB_ATOM_BOUNDARY_PORT *bp);
// An input port used by nothing real inside the partition while the parent
// drives it from real logic.
KPR_API bool is_dangling_pr_input_port_for_drc(const CDB_ATOM_BOUNDARY_PORT *bp);
} // namespace KPR::CHECKS
