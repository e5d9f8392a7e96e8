/*
 * Keeps a process-wide pool of scratch atoms, made on demand by type and implementation, next to a
 * count of reserved atoms and a count of releases. The public functions take the pool's mutex. The
 * atoms belong to the scratch netlist, so pointers from get_atom must not be used after
 * release_singleton_pool.
 */
#include "cellbuilder/cellbuilder.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "netlistcore/netlistcore_import.h"

namespace
{
struct POOL
{
    std::mutex mutex;
    // Counts reservations and is separate from by_type: get_atom does not raise it.
    std::size_t atoms = 0;
    int releases = 0;
    // The scratch atoms by (type, implementation), in a netlist of their own
    // (left to the process exit unless released: no work at static
    // destruction).
    CDB_ATOM_NETLIST *scratch = nullptr;
    std::map<std::pair<int, int>, CDB_ATOM_NODE *> by_type;
};

POOL &pool()
{
    static POOL s_pool;
    return s_pool;
}
} // namespace

void CDB_ATOM_FACTORY::reserve_pooled_atoms(std::size_t count)
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    pool().atoms += count;
}

std::size_t CDB_ATOM_FACTORY::get_pooled_atom_count()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return pool().atoms;
}

void CDB_ATOM_FACTORY::release_singleton_pool()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    pool().atoms = 0;
    ++pool().releases;
    // The map must be emptied along with the netlist, or get_atom would hand out deleted atoms.
    // Nulling scratch makes the next request build a new netlist.
    pool().by_type.clear();
    delete pool().scratch;
    pool().scratch = nullptr;
}

int CDB_ATOM_FACTORY::get_release_count()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return pool().releases;
}

CDB_ATOM_NODE *CDB_ATOM_FACTORY_SINGLETON_POOL::get_atom(int atom_type, int phys_impl)
{
    POOL &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    // A new key gets a null slot; slot is a reference, so assigning it below also fills the map.
    CDB_ATOM_NODE *&slot = p.by_type[{atom_type, phys_impl}];
    if (slot == nullptr)
    {
        if (!p.scratch)
            p.scratch = new CDB_ATOM_NETLIST();
        slot = p.scratch->add_node("pool_atom_" + std::to_string(atom_type) + "_" + std::to_string(phys_impl),
                                   atom_type);
        cdb_set_phys_impl(*slot, phys_impl);
    }
    return slot;
}
