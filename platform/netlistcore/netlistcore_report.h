#pragma once
// Netlist queries of the fitter report: clearing an atom bit at every level,
// finding an atom by its instance name, and the regions the placer made for
// groups of a partition's atoms (kept with the netlist and its stored form).
#include <vector>

#include "netlistcore/netlistcore.h"
#include "templatekit/ktl_bbox.h"

// A region the placer made for a group of atoms of a partition: its type
// (0: a placement region), its region number and its rectangle.
struct CDB_COMPILER_PLACED_REGION
{
    int type = 0;
    int id = 0;
    KTL::BBOX rectangle;
    bool operator==(const CDB_COMPILER_PLACED_REGION &) const = default;
};

// Clears the atom bit on every atom of the netlist and of the child
// netlists below it.
void cdb_clear_all_flags(CDB_ATOM_NETLIST &netlist, int bit);
// The first atom (in the traversal's order) whose instance name is the given
// one; null for none or a null name.
CDB_ATOM_NODE *cdb_get_atom_by_instance(const CDB_ATOM_NETLIST &netlist, const HDB_INSTANCE_NAME *iname,
                                        CDB_TRAVERSE traverse);

// The netlist's compiler-placed regions in the order added, and those of one
// type. A netlist's regions go with it: its destruction forgets them.
std::vector<CDB_COMPILER_PLACED_REGION> cdb_get_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist);
std::vector<CDB_COMPILER_PLACED_REGION> cdb_get_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist, int type);
void cdb_add_compiler_placed_region(const CDB_ATOM_NETLIST &netlist, const CDB_COMPILER_PLACED_REGION &region);
void cdb_set_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist,
                                     std::vector<CDB_COMPILER_PLACED_REGION> regions);
void cdb_clear_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist);
