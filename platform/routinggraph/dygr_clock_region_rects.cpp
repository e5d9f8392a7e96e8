/*
 * Keeps coordinates, groups and place types per location in process-wide maps keyed by the
 * placement's address, while the clock-region rectangles stay in the placement object itself.
 * Setters write the maps and getters read them under one mutex. Entries stay until the drop call
 * for that placement removes them, so it has to run before another placement can reuse the
 * address.
 */
#include "routinggraph/dygr_clock_region_rects.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace
{
// One mutex guards all three maps. The int parts of the keys are location and coordinate, location
// and level, and location alone.
struct CLOCK_STATE
{
    std::mutex mutex;
    std::map<std::tuple<const DYGR_PLACE_INFO *, int, int>, int> coordinates;
    std::map<std::tuple<const DYGR_PLACE_INFO *, int, int>, int> groups;
    std::map<std::pair<const DYGR_PLACE_INFO *, int>, int> place_types;
};

CLOCK_STATE &clock_state()
{
    // Built on first use, so callers do not depend on the order of static initialisation.
    static CLOCK_STATE s;
    return s;
}
} // namespace

const DYGR_CLOCK_REGION_INFO *dygr_get_clock_region_info(const DYGR_PLACE_INFO *place)
{
    return place->get_clock_region_info();
}

DYGR_CLOCK_REGION_INFO &dygr_make_clock_region_info(const DYGR_PLACE_INFO *place)
{
    // The const is cast away because callers hold const placements yet need to fill in the
    // regions; place must not be null.
    return *const_cast<DYGR_PLACE_INFO *>(place)->get_clock_region_info();
}

void dygr_drop_clock_region_info(const DYGR_PLACE_INFO *place)
{
    const_cast<DYGR_PLACE_INFO *>(place)->get_clock_region_info()->clear();
    std::lock_guard<std::mutex> lock(clock_state().mutex);
    for (auto *m : {&clock_state().coordinates, &clock_state().groups})
    {
        // erase returns the next iterator, so the loop never steps from an erased entry.
        for (auto it = m->begin(); it != m->end();)
            it = std::get<0>(it->first) == place ? m->erase(it) : std::next(it);
    }
    for (auto it = clock_state().place_types.begin(); it != clock_state().place_types.end();)
        it = it->first.first == place ? clock_state().place_types.erase(it) : std::next(it);
}

int dygr_get_location_coordinate(const DYGR_PLACE_INFO *place, int location, int coordinate)
{
    if (place == nullptr || location < 0 || location >= place->get_num_locations())
        return -1;
    {
        // A value that was set wins over the placement's own x or y. The lock ends with this
        // block, before the placement is asked.
        std::lock_guard<std::mutex> lock(clock_state().mutex);
        auto it = clock_state().coordinates.find({place, location, coordinate});
        if (it != clock_state().coordinates.end())
            return it->second;
    }
    if (coordinate == DYGR_COORDINATE_X)
        return place->get_x(location);
    if (coordinate == DYGR_COORDINATE_Y)
        return place->get_y(location);
    return 0;
}

void dygr_set_location_coordinate(const DYGR_PLACE_INFO *place, int location, int coordinate, int value)
{
    std::lock_guard<std::mutex> lock(clock_state().mutex);
    clock_state().coordinates[{place, location, coordinate}] = value;
}

int dygr_get_location_group(const DYGR_PLACE_INFO *place, int location, int level)
{
    std::lock_guard<std::mutex> lock(clock_state().mutex);
    auto it = clock_state().groups.find({place, location, level});
    return it == clock_state().groups.end() ? -1 : it->second;
}

void dygr_set_location_group(const DYGR_PLACE_INFO *place, int location, int level, int group)
{
    std::lock_guard<std::mutex> lock(clock_state().mutex);
    clock_state().groups[{place, location, level}] = group;
}

int dygr_get_place_type(const DYGR_DIE_INFO &die, int location)
{
    std::lock_guard<std::mutex> lock(clock_state().mutex);
    // The key is the die's placement pointer, so a type is found only if it was set with that same
    // pointer.
    auto it = clock_state().place_types.find({die.get_place_info(), location});
    return it == clock_state().place_types.end() ? -1 : it->second;
}

void dygr_set_place_type(const DYGR_PLACE_INFO *place, int location, int type)
{
    std::lock_guard<std::mutex> lock(clock_state().mutex);
    clock_state().place_types[{place, location}] = type;
}
