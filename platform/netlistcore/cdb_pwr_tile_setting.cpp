// Per-tile power settings.
#include "netlistcore/cdb_pwr_tile_setting.h"

#include "noticeboard/noticeboard.h"

// A negative count gives an empty table. The flag vectors take their size from m_tile_settings, so
// that member must stay declared before them.
CDB_PWR_TILE_SETTING_INFO::CDB_PWR_TILE_SETTING_INFO(int num_tiles)
    : m_tile_settings(num_tiles < 0 ? 0 : num_tiles, CDB_PWR_TILE_SETTING_MAX_SETTING),
      m_used(m_tile_settings.size(), false), m_constrained(m_tile_settings.size(), false)
{
}

void CDB_PWR_TILE_SETTING_INFO::set_setting(int tile, int32_t setting)
{
    if (m_forced != -1)
        return;
    // A tile outside the table throws std::out_of_range here, but only when no setting is forced.
    int32_t &current = m_tile_settings.at(tile);
    if (m_constrained.at(tile) && current != setting)
        MSG_INTERNAL_ERROR::report("Can't change the setting of a constrained tile", "CDB", __FILE__, __LINE__);
    current = setting;
}

bool CDB_PWR_TILE_SETTING_INFO::are_all_tiles_valid() const
{
    if (m_forced != -1)
        return true;
    // An empty table passes, having no tile at -1.
    for (int32_t setting : m_tile_settings)
    {
        if (setting == -1)
            return false;
    }
    return true;
}
