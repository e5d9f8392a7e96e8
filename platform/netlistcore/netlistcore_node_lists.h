#pragma once
// The lists of atoms of netlists that went, kept for the next stored reads
// as the atoms' blocks are: a design read again (on other threads, whose
// own heaps would grow for them) then reuses lists already faulted in.
#include <cstddef>
#include <vector>

class CDB_ATOM_NODE;

// Puts a pooled list of room for at least count atoms (the smallest that
// has it) in list, which must be empty and of less room; false when the
// pool holds none, list then unchanged.
bool cdb_take_pooled_node_list(std::vector<CDB_ATOM_NODE *> &list, size_t count);

// Keeps the room of an emptied list for later reads when it is large
// (within the pool's bounds); list ends empty either way.
void cdb_pool_node_list(std::vector<CDB_ATOM_NODE *> &list);
