#pragma once
// Stand-in of the atom factory's pool of scratch atoms, kept for the whole
// process (the factory is declared with the netlist). A design load releases
// the pool before the top partition's netlist is numbered, so no pooled atom
// carries an id of an earlier design.
#include "netlistcore/netlistcore.h"

// The factory's scratch atoms by atom type: one atom per type and physical
// implementation, made on first request and kept until the pool is released
// (CDB_ATOM_FACTORY::release_singleton_pool). Callers read them (their type
// names, ports) and never connect them.
class CDB_ATOM_FACTORY_SINGLETON_POOL
{
public:
    static CDB_ATOM_NODE *get_atom(int atom_type, int phys_impl);
};
