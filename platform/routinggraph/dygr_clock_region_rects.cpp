#include "routinggraph/dygr_clock_region_rects.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace
{
struct CLOCK_STATE
{
    std::mutex mutex;
    std::map<const DYGR_PLACE_INFO *, std::unique_ptr<DYGR_CLOCK_REGION_INFO>> infos;
    std::map<std::tuple<const DYGR_PLACE_INFO *, int, int>, int> coordinates;
    std::map<std::tuple<const DYGR_PLACE_INFO *, int, int>, int> groups;
};

CLOCK_STATE &state()
{
    static CLOCK_STATE s;
    return s;
}
} // namespace

const std::vector<DYGR_CLOCK_REGION_RECT> &DYGR_CLOCK_REGION_INFO::get_clock_region_list(int kind) const
{
    static const std::vector<DYGR_CLOCK_REGION_RECT> s_none;
    for (const auto &[k, list] : m_lists)
    {
        if (k == kind)
            return list;
    }
    return s_none;
}

void DYGR_CLOCK_REGION_INFO::add_clock_region(int kind, const DYGR_CLOCK_REGION_RECT &rect)
{
    for (auto &[k, list] : m_lists)
    {
        if (k == kind)
        {
            list.push_back(rect);
            return;
        }
    }
    m_lists.emplace_back(kind, std::vector<DYGR_CLOCK_REGION_RECT>{rect});
}

void DYGR_CLOCK_REGION_INFO::clear() { m_lists.clear(); }

const DYGR_CLOCK_REGION_INFO *dygr_get_clock_region_info(const DYGR_PLACE_INFO *place)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().infos.find(place);
    return it == state().infos.end() ? nullptr : it->second.get();
}

DYGR_CLOCK_REGION_INFO &dygr_make_clock_region_info(const DYGR_PLACE_INFO *place)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto &slot = state().infos[place];
    if (!slot)
        slot = std::make_unique<DYGR_CLOCK_REGION_INFO>();
    return *slot;
}

void dygr_drop_clock_region_info(const DYGR_PLACE_INFO *place)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().infos.erase(place);
    for (auto *m : {&state().coordinates, &state().groups})
    {
        for (auto it = m->begin(); it != m->end();)
            it = std::get<0>(it->first) == place ? m->erase(it) : std::next(it);
    }
}

int dygr_get_location_coordinate(const DYGR_PLACE_INFO *place, int location, int coordinate)
{
    if (place == nullptr || location < 0 || location >= place->get_num_locations())
        return -1;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto it = state().coordinates.find({place, location, coordinate});
        if (it != state().coordinates.end())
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
    std::lock_guard<std::mutex> lock(state().mutex);
    state().coordinates[{place, location, coordinate}] = value;
}

int dygr_get_location_group(const DYGR_PLACE_INFO *place, int location, int level)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().groups.find({place, location, level});
    return it == state().groups.end() ? -1 : it->second;
}

void dygr_set_location_group(const DYGR_PLACE_INFO *place, int location, int level, int group)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().groups[{place, location, level}] = group;
}
