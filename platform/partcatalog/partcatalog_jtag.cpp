#include "partcatalog/partcatalog_jtag.h"

#include <cstdio>

std::vector<std::string> dev_part_get_device_jtag_id(const DEV_PART_MANAGER &parts, DEV_PART_ENUM part)
{
    if (!parts.is_known_part(part))
        return {};
    const DEV_DEVICE_ENUM device = parts.get_base_device_of(part);
    // Version 0, the device in the part-number field, the maker's code and
    // the mandatory low bit; the devices with a hard processor answer their
    // processor's tap as a second id.
    const unsigned id = 0x02000000u | (static_cast<unsigned>(device) & 0xFFFu) << 12 | 0x0DDu;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    std::vector<std::string> ids{text};
    if (parts.get_family_of(part) == DEV_FAMILY_PELLISH || parts.get_family_of(part) == DEV_FAMILY_SARNDEL)
    {
        std::snprintf(text, sizeof text, "0x%08X", 0x4BA00477u);
        ids.emplace_back(text);
    }
    return ids;
}

int dev_part_get_pof_id_of(const DEV_PART_MANAGER &parts, DEV_PART_ENUM part)
{
    if (!parts.is_known_part(part))
        return 0;
    const DEV_FAMILY_ENUM family = parts.get_family_of(part);
    return family == DEV_FAMILY_PELLISH || family == DEV_FAMILY_SARNDEL || family == DEV_FAMILY_OSTREL ? 4 : 2;
}
