#include "siliconutils/siliconutils.h"

#include <map>
#include <mutex>
#include <set>

namespace
{
struct MARKS
{
    std::mutex mutex;
    std::map<const DEV_DIE_INFO *, std::set<uint32_t>> by_die;
};
MARKS &marks()
{
    static MARKS m;
    return m;
}
} // namespace

bool CUT_DEV_FXPI_UTIL::is_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid)
{
    MARKS &m = marks();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.by_die.find(die_info);
    return it != m.by_die.end() && it->second.count(gid) != 0;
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
