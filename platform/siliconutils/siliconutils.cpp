#include "siliconutils/siliconutils.h"

std::pair<int, int> CUT_DEV_DRIVER_LOCATION_UTIL::get_driver_location(uint32_t gid,
                                                                      const DYGR_ROUTE_INFO &route_info) const
{
    const DYGR_ROUTE_ELEMENT *e = route_info.get_route_element(gid);
    return e ? std::make_pair(e->get_x(), e->get_y()) : std::make_pair(-1, -1);
}

bool CUT_DEV_CLOCK_REGION_LOOKUP::load_clock_region_mapping_from_dygr(const DYGR_PLACE_INFO *,
                                                                      const DYGR_ROUTE_INFO *route_info,
                                                                      DYGR_CLOCK_REGION_INFO::REGION_TYPES type,
                                                                      DEV_FAMILY_ENUM)
{
    m_route_info = type == DYGR_CLOCK_REGION_INFO::REGION_TYPE_ROW ? route_info : nullptr;
    return route_info != nullptr;
}

int CUT_DEV_CLOCK_REGION_LOOKUP::get_clock_region(uint32_t gid, const DYGR_ROUTE_INFO *) const
{
    return m_route_info ? m_route_info->get_clock_region(gid) : -1;
}

bool CUT_DEV_CLOCK_REGION_LOOKUP::get_clock_region_size(int c, int &xmin, int &ymin, int &xmax, int &ymax) const
{
    return m_route_info && m_route_info->get_clock_region_size(c, xmin, ymin, xmax, ymax);
}
