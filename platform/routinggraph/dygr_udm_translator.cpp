/*
 * Each obtain call makes a new translator that shares ownership of the device's model database and
 * passes block lookups on to it.
 */
#include "routinggraph/dygr_udm_translator.h"

#include "unfoldedmodel/unfoldedmodel.h"

std::shared_ptr<DYGR_UDM_TRANSLATOR> DYGR_UDM_TRANSLATOR::obtain(const DEV_DEVICE *device, const DYGR_ROUTE_INFO *)
{
    if (device == nullptr)
        return nullptr;
    return std::shared_ptr<DYGR_UDM_TRANSLATOR>(new DYGR_UDM_TRANSLATOR(udm_get_device_db(device)));
}

// Also null when the translator holds no database.
const UDM_UNFOLDED_INSTANCE *DYGR_UDM_TRANSLATOR::get_unfolded_instance(uint32_t block_gid) const
{
    return m_db ? m_db->get_block_instance(block_gid) : nullptr;
}
