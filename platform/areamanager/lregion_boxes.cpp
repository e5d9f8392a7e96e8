/*
 * Finds an instance's region by comparing pointers against each member list in pre-order, so an
 * outer region wins over one nested in it.
 */
#include <algorithm>

#include "areamanager/areamanager.h"

namespace LREGION
{
const REGION *MANAGER::get_region_iter(const HDB_INSTANCE_NAME *iname) const
{
    if (iname == nullptr)
        return nullptr;
    for (const REGION *region : regions())
    {
        const auto &members = region->get_members();
        if (std::find(members.begin(), members.end(), iname) != members.end())
            return region;
    }
    return nullptr;
}
} // namespace LREGION
