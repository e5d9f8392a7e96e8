/*
 * Keeps placement facts outside the netlist, in two maps keyed by atom and terminal address, both
 * under one mutex. The setters fill the maps and then raise a flag; the getters look up without
 * inserting. Because the keys are bare addresses, an entry has to go before its atom's address is
 * used again, which the forget functions see to.
 */
#include "netlistcore/netlistcore_location.h"

#include <atomic>
#include <map>
#include <mutex>

#include "netlistcore/netlistcore.h"

namespace
{
struct PLACEMENT
{
    std::mutex mutex;
    std::map<const CDB_ATOM_NODE *, int> locations;
    std::map<const CDB_ATOM_ITERM *, int> global_types;
};

PLACEMENT &placement()
{
    static PLACEMENT p;
    return p;
}

// Set once anything is kept: until then a destroyed atom has nothing to
// forget and takes no lock.
std::atomic<bool> s_any_kept{false};
} // namespace

void cdb_forget_destroyed_atom_placement(const CDB_ATOM_NODE *atom)
{
    // The flag stays true once raised. The acquire load pairs with the setters' release store,
    // made after the map entry is written.
    if (s_any_kept.load(std::memory_order_acquire))
        cdb_forget_atom_placement(atom);
}

int cdb_get_atom_location(const CDB_ATOM_NODE *atom)
{
    std::lock_guard<std::mutex> lock(placement().mutex);
    auto it = placement().locations.find(atom);
    // A stored location of -1 reads the same as no entry.
    return it == placement().locations.end() ? -1 : it->second;
}

void cdb_set_atom_location(const CDB_ATOM_NODE *atom, int location)
{
    std::lock_guard<std::mutex> lock(placement().mutex);
    placement().locations[atom] = location;
    s_any_kept.store(true, std::memory_order_release);
}

int cdb_get_iterm_global_type(const CDB_ATOM_ITERM *iterm)
{
    std::lock_guard<std::mutex> lock(placement().mutex);
    auto it = placement().global_types.find(iterm);
    return it == placement().global_types.end() ? 0 : it->second;
}

void cdb_set_iterm_global_type(const CDB_ATOM_ITERM *iterm, int type)
{
    std::lock_guard<std::mutex> lock(placement().mutex);
    placement().global_types[iterm] = type;
    s_any_kept.store(true, std::memory_order_release);
}

void cdb_forget_atom_placement(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return;
    // The terminals are the keys to erase, so the atom must still have them when this runs. The
    // list is fetched before the lock, keeping the locked part to the erasing.
    const std::vector<CDB_ATOM_ITERM *> iterms = atom->iterms();
    std::lock_guard<std::mutex> lock(placement().mutex);
    placement().locations.erase(atom);
    for (const CDB_ATOM_ITERM *iterm : iterms)
        placement().global_types.erase(iterm);
}
