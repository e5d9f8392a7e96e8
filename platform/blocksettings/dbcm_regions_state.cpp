/*
 * Answers queries on a region set and keeps a process-wide set of preserved mask names under a
 * mutex. A region counts as recompiled unless its name is in that set, so marks apply to every
 * region set that uses the name and last until erased or cleared.
 */
#include "blocksettings/dbcm_regions_state.h"

#include <mutex>
#include <set>
#include <stdexcept>

#include "blocksettings/blocksettings.h"

namespace
{
struct DBCM_PRESERVED_REGIONS
{
    std::mutex mutex;
    std::set<std::string> names;
};

DBCM_PRESERVED_REGIONS &dbcm_preserved_regions()
{
    static DBCM_PRESERVED_REGIONS s_preserved;
    return s_preserved;
}
} // namespace

int dbcm_regions_size(const DBCM_REGIONS &regions) { return static_cast<int>(regions.regions.size()); }

const std::string &dbcm_regions_get_mask_name(const DBCM_REGIONS &regions, int index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || static_cast<size_t>(index) >= regions.regions.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return regions.regions[static_cast<size_t>(index)];
}

bool dbcm_regions_is_region_recompiled(const DBCM_REGIONS &regions, int index)
{
    // Fetched before locking; a bad index throws here.
    const std::string &name = dbcm_regions_get_mask_name(regions, index);
    DBCM_PRESERVED_REGIONS &preserved = dbcm_preserved_regions();
    std::lock_guard<std::mutex> lock(preserved.mutex);
    return preserved.names.count(name) == 0;
}

void dbcm_regions_set_region_preserved(const std::string &mask_name, bool on)
{
    DBCM_PRESERVED_REGIONS &preserved = dbcm_preserved_regions();
    std::lock_guard<std::mutex> lock(preserved.mutex);
    if (on)
        preserved.names.insert(mask_name);
    else
        preserved.names.erase(mask_name);
}

void dbcm_regions_clear_preserved()
{
    DBCM_PRESERVED_REGIONS &preserved = dbcm_preserved_regions();
    std::lock_guard<std::mutex> lock(preserved.mutex);
    preserved.names.clear();
}
