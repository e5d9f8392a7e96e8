#include "routinggraph/dygr_clock_regions.h"

void DYGR_CLOCK_REGION_INFO::add_clock_region(const DYGR_CLOCK_REGION &region)
{
    m_regions.push_back(region);
}

std::vector<const DYGR_CLOCK_REGION *> DYGR_CLOCK_REGION_INFO::get_clock_region_list(int type) const
{
    // The pointers lead into m_regions, so adding a region or clearing may leave them dangling;
    // fetch the list again afterwards.
    std::vector<const DYGR_CLOCK_REGION *> list;
    for (const DYGR_CLOCK_REGION &region : m_regions)
    {
        if (region.get_type() == type)
            list.push_back(&region);
    }
    return list;
}
