#pragma once
// Renumbering a netlist's atoms from the process's next free id, with or
// without the list of the ids that changed (CDB_ATOM_NETLIST::reindex_ids
// asks for it; a load does not).
#include <cstdint>
#include <utility>
#include <vector>

#include "netlistcore/netlistcore.h"

// Gives the atoms the ids from CDB_ATOM_NODE::s_next_id on, in the order the
// netlist owns them, and moves the counter past them: the ids, the netlist's
// look-ups and the counter end as after reindex_ids. A large netlist is
// renumbered in pieces beside each other. Given changes, it is made one
// list per piece, each holding the (old, new) ids of the atoms that piece
// renumbered, in atom order.
void cdb_atom_netlist_renumber(CDB_ATOM_NETLIST &netlist,
                               std::vector<std::vector<std::pair<int32_t, int32_t>>> *changes = nullptr);

// The same numbering from first on, the counter left alone: a netlist
// numbered ahead of its turn, from the id its turn is expected to start at
// (a design load numbers a partition's netlist where it was read). Safe
// beside another netlist's numbering; the turn, finding the counter at
// first, only moves it past the atoms.
void cdb_atom_netlist_number_from(CDB_ATOM_NETLIST &netlist, int32_t first);
