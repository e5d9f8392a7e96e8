/*
 * Keeps one process-wide table of marked ids per die, guarded by a mutex, and answers position and
 * clock region queries from the route graph. The mark functions are static and share that table,
 * while a clock region lookup holds its own route pointer and must be loaded before it can answer.
 */
#include "siliconutils/siliconutils.h"
#include "partcatalog/dev_device.h"

#include <map>
#include <mutex>
#include <set>

namespace
{
struct MARKS
{
    std::mutex mutex;
    // Keyed by the die's address, so a new die allocated at the address of an uncleared one would
    // inherit its marks.
    std::map<const DEV_DIE_INFO *, std::set<uint32_t>> by_die;
};
MARKS &marks()
{
    // Built on first use, which the language makes thread-safe and which also serves callers
    // running during static initialisation.
    static MARKS m;
    return m;
}
} // namespace

bool CUT_DEV_FXPI_UTIL::is_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid)
{
    MARKS &m = marks();
    std::lock_guard<std::mutex> lock(m.mutex);
    // Uses find rather than the index operator, so asking about an unmarked die adds no entry.
    auto it = m.by_die.find(die_info);
    return it != m.by_die.end() && it->second.count(gid) != 0;
}

bool CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(const DEV_DIE_INFO *die_info, uint32_t gid)
{
    // The mark check takes and releases the lock itself; the mutex is not recursive, so this must
    // not run with it held.
    return die_info != nullptr && is_fxpi_gid(die_info, gid) && die_info->get_gid_element(gid) == DEV_ELEMENT_LAB;
}

void CUT_DEV_FXPI_UTIL::set_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid, bool fxpi)
{
    MARKS &m = marks();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (fxpi)
        m.by_die[die_info].insert(gid);
    else
        m.by_die[die_info].erase(gid);
}

void CUT_DEV_FXPI_UTIL::clear(const DEV_DIE_INFO *die_info)
{
    MARKS &m = marks();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.by_die.erase(die_info);
}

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
    // The pointer is borrowed, so the route information must outlive the lookup. Loading another
    // type drops an earlier row mapping and still returns true if route information was given;
    // later queries then find nothing.
    m_route_info = type == DYGR_CLOCK_REGION_INFO::REGION_TYPE_ROW ? route_info : nullptr;
    return route_info != nullptr;
}

int CUT_DEV_CLOCK_REGION_LOOKUP::get_clock_region(uint32_t gid, const DYGR_ROUTE_INFO *) const
{
    return m_route_info ? m_route_info->get_clock_region(gid) : -1;
}

bool CUT_DEV_CLOCK_REGION_LOOKUP::get_clock_region_size(int c, int &xmin, int &ymin, int &xmax, int &ymax) const
{
    // With nothing loaded the result is false and the four outputs are left untouched.
    return m_route_info && m_route_info->get_clock_region_size(c, xmin, ymin, xmax, ymax);
}

std::string CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(int bank)
{
    return bank < 1 ? std::string() : std::to_string(bank) + "A";
}
