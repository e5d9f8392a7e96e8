/*
 * Converts between a placement location and its sub-location z, which is its place in the list
 * get_locations_at gives for the site.
 */
#include "routinggraph/dygr_sub_locations.h"

#include <algorithm>
#include <vector>

#include "routinggraph/routinggraph.h"

int dygr_get_sub_location(const DYGR_PLACE_INFO &place, int location)
{
    const int x = place.get_x(location);
    const int y = place.get_y(location);
    if (place.get_element_type(location) == -1)
    {
        return -1;
    }
    const std::vector<int> site = place.get_locations_at(x, y);
    const auto it = std::find(site.begin(), site.end(), location);
    return it == site.end() ? -1 : static_cast<int>(it - site.begin());
}

int dygr_find_location(const DYGR_PLACE_INFO &place, int x, int y, int z)
{
    const std::vector<int> site = place.get_locations_at(x, y);
    // With ids 4 and 9 at the site, z 1 gives 9, while z 2 or a negative z gives -1.
    return z >= 0 && static_cast<size_t>(z) < site.size() ? site[static_cast<size_t>(z)] : -1;
}
