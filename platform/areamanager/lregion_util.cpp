/*
 * Answers region queries on the process's manager by climbing from a region toward the root. A
 * helper lists a region and its ancestors innermost first, and the PR queries stop at the first
 * match, which is therefore the deepest. Atoms enter through their instance, whose parents are
 * tried until a region holds one. Combining two nodes' regions falls back on the common-ancestor
 * query when neither contains the other.
 */
#include "areamanager/lregion_util.h"

#include <vector>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"

namespace LREGION
{
MANAGER::REGION_ITER MANAGER::get_region_iter(const HDB_INSTANCE_NAME *instance, bool) const
{
    if (!instance)
        return end_regions();
    for (const REGION *region : regions())
    {
        for (const HDB_INSTANCE_NAME *member : region->get_members())
        {
            if (member == instance)
                return region;
        }
    }
    return end_regions();
}

namespace UTIL
{
namespace
{
// The region and its ancestors, innermost first.
std::vector<int> chain_of(int id)
{
    std::vector<int> chain;
    const MANAGER &m = MANAGER::get();
    // The loop below tests only for -1, so without this check an unknown id would end up in the
    // chain itself.
    if (!m.get_region(id))
        return chain;
    for (int r = id; r != -1; r = m.get_parent_id(r))
        chain.push_back(r);
    return chain;
}
} // namespace

bool region_is_descendant_of(int a, int b)
{
    if (!MANAGER::get().get_region(b))
        return false;
    for (int r : chain_of(a))
    {
        if (r == b)
            return true;
    }
    return false;
}

int get_pr_lregion_id(int region_id)
{
    const MANAGER &m = MANAGER::get();
    for (int r : chain_of(region_id))
    {
        // The root is passed over even if its PR flag has been set.
        if (r != m.get_root_region_id() && m.get_region(r)->is_pr_region())
            return r;
    }
    return INVALID_ID;
}

int get_pr_lregion_id_for_atom(const CDB_ATOM_NODE *atom)
{
    const MANAGER &m = MANAGER::get();
    for (const HDB_INSTANCE_NAME *i = atom ? atom->get_instance_name() : nullptr; i; i = i->get_parent())
    {
        MANAGER::REGION_ITER it = m.get_region_iter(i, false);
        // The nearest assigned instance decides: if its region has no PR region above it, the
        // result is INVALID_ID and instances further up are not tried.
        if (it != m.end_regions())
            return get_pr_lregion_id(it->get_id());
    }
    return INVALID_ID;
}

int get_lowest_common_ancestor_pr_region(int a, int b)
{
    const MANAGER &m = MANAGER::get();
    if (!m.get_region(a) || !m.get_region(b))
        return INVALID_ID;
    for (int r : chain_of(a))
    {
        // With PR region 2 inside PR region 1, a = 2 and b = 1, region 2 fails because it does not
        // hold 1, and the next step returns 1.
        if (r != m.get_root_region_id() && m.get_region(r)->is_pr_region() && region_is_descendant_of(b, r))
            return r;
    }
    return m.get_root_region_id();
}

int combine_region_ids_of_nodes(int root_region_id, int a, int b, bool ignore_static)
{
    if (a == INVALID_ID)
        return b;
    if (b == INVALID_ID || a == b)
        return a;
    // Must precede the descendant tests, since the root contains every region and would win there.
    // With root 0, a = 0 and b = 3, the flag gives 3; without it the result is 0.
    if (ignore_static && a == root_region_id)
        return b;
    if (ignore_static && b == root_region_id)
        return a;
    if (region_is_descendant_of(a, b))
        return b;
    if (region_is_descendant_of(b, a))
        return a;
    // Also reached when an id other than -1 is not a region; the result is then INVALID_ID.
    return get_lowest_common_ancestor_pr_region(a, b);
}

std::string get_region_name(int region_id)
{
    const REGION *r = MANAGER::get().get_region(region_id);
    return r ? r->get_name() : "<invalid>";
}
} // namespace UTIL
} // namespace LREGION
