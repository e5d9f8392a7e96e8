/*
 * Looks up a device's configuration voltages for a programming mode in its pad data.
 */
#include "partcatalog/dev_pads.h"
#include "siliconutils/siliconutils.h"

bool CUT_DEV_RESOURCE_UTIL::find_configuration_device_support_voltage(const DEV_PAD_INFO *pad_info,
                                                                      int programming_mode, std::vector<int> &voltages)
{
    // Cleared first, so a null pad_info leaves no old voltages behind.
    voltages.clear();
    return pad_info != nullptr && pad_info->get_configuration_voltages(programming_mode, voltages);
}
