// The chip's per-tile power settings.
#include "chipstate/chipstate.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "partcatalog/dev_device.h"
#include "routinggraph/dygr_tiles.h"

// Makes the tile settings at most once, sized by the tile count of the device's die; a null device
// or a later call changes nothing.
void CDB_CHIP_DB_ENTRY::init_pwr_tile_setting_info_if_needed(const DEV_DEVICE *device)
{
    if (m_pwr_tiles || device == nullptr)
        return;
    m_pwr_tiles = std::make_shared<CDB_PWR_TILE_SETTING_INFO>(
        dygr_get_num_tiles(*device->get_die_info()->get_dygr_die_info()));
}
