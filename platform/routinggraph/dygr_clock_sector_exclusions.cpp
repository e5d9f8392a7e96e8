/*
 * Keeps a process-wide list of blacklisted regions per die, guarded by a mutex and keyed by the
 * die's address. Declaring appends, clearing drops the die's whole list, and reading depends on
 * the die's blacklist being set up.
 */
#include "routinggraph/dygr_clock_sector_exclusions.h"

#include <map>
#include <mutex>

namespace
{
struct DECLARED
{
    std::mutex mutex;
    std::map<const DYGR_DIE_INFO *, std::vector<DYGR_CLOCK_REGION>> by_die;
};

DECLARED &declared()
{
    static DECLARED d;
    return d;
}
} // namespace

void dygr_declare_fully_blacklisted_clock_sector(const DYGR_DIE_INFO *die, const DYGR_CLOCK_REGION &region)
{
    std::lock_guard<std::mutex> lock(declared().mutex);
    declared().by_die[die].push_back(region);
}

void dygr_clear_fully_blacklisted_clock_sectors(const DYGR_DIE_INFO *die)
{
    std::lock_guard<std::mutex> lock(declared().mutex);
    declared().by_die.erase(die);
}

std::vector<DYGR_CLOCK_REGION> dygr_get_fully_blacklisted_clock_sectors(const DYGR_DIE_INFO *die)
{
    // Regions declared before set-up are kept but stay hidden until the flag is on.
    if (die == nullptr || !die->get_blacklisting()->is_set_up())
        return {};
    std::lock_guard<std::mutex> lock(declared().mutex);
    auto it = declared().by_die.find(die);
    // Returns a copy, so the caller can use it after the lock is released.
    return it == declared().by_die.end() ? std::vector<DYGR_CLOCK_REGION>() : it->second;
}

std::vector<uint32_t> dygr_get_global_ids_at(const DYGR_PLACE_INFO &place, int x, int y)
{
    std::vector<uint32_t> ids;
    for (int location : place.get_locations_at(x, y))
        ids.push_back(static_cast<uint32_t>(location));
    return ids;
}
