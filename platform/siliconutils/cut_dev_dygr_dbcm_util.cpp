/*
 * Turns a global id into a grid position through the die's place information, then asks the device
 * for the instance there.
 */
#include "siliconutils/cut_dev_dygr_dbcm_util.h"

#include <cstdint>

#include "blocksettings/blocksettings.h"
#include "routinggraph/routinggraph.h"

int CUT_DEV_DYGR_DBCM_UTIL::get_top_level_dbcm_instance_id(uint32_t gid) const
{
    if (m_device == nullptr || m_die == nullptr)
        return -1;
    const DYGR_PLACE_INFO *place = m_die->get_place_info();
    // Ids above INT32_MAX become -1 before the narrowing cast, so the range check below refuses
    // them.
    const int location = gid > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int>(gid);
    if (location < 0 || location >= place->get_num_locations())
        return -1;
    const DBCM_INTENT_INSTANCE *instance = m_device->get_intent_instance(place->get_x(location), place->get_y(location), 0, -1);
    return instance != nullptr ? instance->id : -1;
}
