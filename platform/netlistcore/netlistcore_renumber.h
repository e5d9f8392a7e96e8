#pragma once
// Renumbering a netlist's atoms from the process's next free id when no one
// asks which ids changed (CDB_ATOM_NETLIST::reindex_ids lists them first).
#include "netlistcore/netlistcore.h"

// Gives the atoms the ids from CDB_ATOM_NODE::s_next_id on, in the order the
// netlist owns them, and moves the counter past them: the ids, the netlist's
// look-ups and the counter end as after reindex_ids. A large netlist is
// renumbered in pieces beside each other.
void cdb_atom_netlist_renumber(CDB_ATOM_NETLIST &netlist);
