#pragma once
// The atom netlist of a facade's revision and the walk over every atom of it
// that the synthesis tables share: black boxes with contents are entered.
#include "netlistcore/netlistcore.h"
#include "rpt_atom_iterator_sys.h"

class CMP_FACADE;

// The chip entry's atom netlist of the facade's revision section; null when
// the entry has none. A missing section, database entries or chip entry is
// an internal error.
CDB_ATOM_NETLIST *kcu_require_atom_netlist(CMP_FACADE *facade);

template <class F> void kcu_for_each_atom(const CDB_ATOM_NETLIST &netlist, F &&visit)
{
    const RPT_ATOM_ITERATOR end = netlist.end_node_list(CDB_TRAVERSE::FLATTEN);
    for (RPT_ATOM_ITERATOR it = netlist.begin_node_list(CDB_TRAVERSE::FLATTEN); it != end; ++it)
        visit(*it);
}
