/*
 * Keeps one process-wide table of register sites per part behind a mutex. A UTIL copies its part's
 * set when it is built, so its lookups take no lock and do not see later changes to the table.
 */
#include "pipelinesites/pipelinesites.h"

#include <map>
#include <mutex>

#include "partcatalog/dev_device.h"

namespace
{
struct SITES
{
    std::mutex mutex;
    std::map<DEV_PART_ENUM, std::set<int32_t>> by_part;
};

SITES &sites()
{
    static SITES s;
    return s;
}
} // namespace

bool FXPI::is_fxpi_family(DEV_FAMILY_ENUM family)
{
    return family == DEV_FAMILY_PELLISH;
}

void FXPI::set_register_sites(DEV_PART_ENUM part, std::vector<int32_t> locations)
{
    std::lock_guard<std::mutex> lock(sites().mutex);
    sites().by_part[part] = std::set<int32_t>(locations.begin(), locations.end());
}

FXPI::UTIL::UTIL(const DEV_DEVICE &device)
{
    std::lock_guard<std::mutex> lock(sites().mutex);
    const auto it = sites().by_part.find(device.get_basic_info()->get_part_enum());
    // A part without an entry leaves m_sites empty, so its locations read as none.
    if (it != sites().by_part.end())
        m_sites = it->second;
}

FXPI::FXPI_LOC_TYPE FXPI::UTIL::get_fxpi_loc_type(int32_t location) const
{
    return m_sites.count(location) != 0 ? FXPI_LOC_TYPE_REGISTER : FXPI_LOC_TYPE_NONE;
}
