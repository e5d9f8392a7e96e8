#pragma once
// Stand-in of the atom factory: the pool of scratch atoms it keeps for the
// whole process. A design load releases the pool before the top partition's
// netlist is numbered, so no pooled atom carries an id of an earlier design.
#include <cstddef>

class CDB_ATOM_FACTORY
{
public:
    // Adds scratch atoms to the pool (tests and the netlist builders).
    static void reserve_pooled_atoms(std::size_t count);
    static std::size_t get_pooled_atom_count();
    // Empties the pool; counts the releases.
    static void release_singleton_pool();
    static int get_release_count();
};
