/*
 * Serves report queries in two ways: bit clearing and the instance search walk the netlist's
 * atoms, while placed regions sit in a process-wide table keyed by netlist address. One mutex
 * guards that table, and readers get copies, so a caller's list does not change when regions are
 * added later.
 */
#include "netlistcore/netlistcore_report.h"

#include <mutex>
#include <unordered_map>

namespace
{
// Kept beside the netlists (by address): the netlist's destructor forgets
// its entry, so a later netlist at the same address starts without regions.
struct PLACED_REGIONS
{
    std::mutex mutex;
    std::unordered_map<const CDB_ATOM_NETLIST *, std::vector<CDB_COMPILER_PLACED_REGION>> by_netlist;
};
PLACED_REGIONS &placed_regions()
{
    static PLACED_REGIONS regions;
    return regions;
}
} // namespace

void cdb_clear_all_flags(CDB_ATOM_NETLIST &netlist, int bit)
{
    for (CDB_ATOM_NODE *node : netlist.nodes(CDB_TRAVERSE::ALL_LEVELS))
        node->set_bit(bit, false);
}

// A linear walk for each call. Names are compared by pointer, so an equal name held in a different
// object does not match.
CDB_ATOM_NODE *cdb_get_atom_by_instance(const CDB_ATOM_NETLIST &netlist, const HDB_INSTANCE_NAME *iname,
                                        CDB_TRAVERSE traverse)
{
    if (iname == nullptr)
        return nullptr;
    for (CDB_ATOM_NODE *node : netlist.nodes(traverse))
    {
        if (node->get_instance_name() == iname)
            return node;
    }
    return nullptr;
}

std::vector<CDB_COMPILER_PLACED_REGION> cdb_get_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist)
{
    PLACED_REGIONS &r = placed_regions();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.by_netlist.find(&netlist);
    // The copy is made while the lock is still held; a netlist without an entry gives an empty
    // list.
    return it == r.by_netlist.end() ? std::vector<CDB_COMPILER_PLACED_REGION>() : it->second;
}

std::vector<CDB_COMPILER_PLACED_REGION> cdb_get_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist, int type)
{
    std::vector<CDB_COMPILER_PLACED_REGION> out;
    // Filters the copy from the other overload, which has already released the mutex. Taking the
    // lock here around that call would deadlock, as std::mutex is not recursive.
    for (const CDB_COMPILER_PLACED_REGION &region : cdb_get_compiler_placed_regions(netlist))
    {
        if (region.type == type)
            out.push_back(region);
    }
    return out;
}

void cdb_add_compiler_placed_region(const CDB_ATOM_NETLIST &netlist, const CDB_COMPILER_PLACED_REGION &region)
{
    PLACED_REGIONS &r = placed_regions();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The first region added for a netlist creates its entry.
    r.by_netlist[&netlist].push_back(region);
}

void cdb_set_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist, std::vector<CDB_COMPILER_PLACED_REGION> regions)
{
    PLACED_REGIONS &r = placed_regions();
    std::lock_guard<std::mutex> lock(r.mutex);
    // An empty list removes the entry instead of storing an empty one, so cleared netlists leave
    // nothing behind in the table.
    if (regions.empty())
        r.by_netlist.erase(&netlist);
    else
        r.by_netlist[&netlist] = std::move(regions);
}

void cdb_clear_compiler_placed_regions(const CDB_ATOM_NETLIST &netlist)
{
    // The empty list takes the erasing path of the setter, which is harmless when there is no
    // entry.
    cdb_set_compiler_placed_regions(netlist, {});
}
