/*
 * Stores aggressors per node and attaches the crosstalk information to the device's extras,
 * creating it on first request.
 */
#include "routinggraph/dygr_crosstalk.h"

#include <memory>

#include "partcatalog/dev_device_extras.h"

const std::vector<DYGR_AGGRESSOR_INFO> &DYGR_CROSSTALK_INFO::get_aggressor_info_vector(uint32_t node_id) const
{
    // Static, so the returned reference stays valid for nodes without an entry.
    static const std::vector<DYGR_AGGRESSOR_INFO> s_none;
    const auto it = m_aggressors.find(node_id);
    return it == m_aggressors.end() ? s_none : it->second;
}

void DYGR_CROSSTALK_INFO::add_aggressor(uint32_t node_id, uint32_t aggressor_gid)
{
    m_aggressors[node_id].emplace_back(aggressor_gid);
}

DYGR_CROSSTALK_INFO *dygr_get_crosstalk_info(const DEV_DEVICE *device)
{
    DEV_DEVICE_EXTRAS &extras = dev_device_extras(device);
    // Tested before creation: marking absent only hides existing information, which is returned
    // again once the flag is cleared.
    if (extras.crosstalk_absent)
        return nullptr;
    if (!extras.crosstalk)
        extras.crosstalk = std::make_shared<DYGR_CROSSTALK_INFO>();
    return extras.crosstalk.get();
}

void dygr_set_crosstalk_info_absent(const DEV_DEVICE *device, bool absent)
{
    dev_device_extras(device).crosstalk_absent = absent;
}
