// The devices' transceiver tiles (the uid is "HSSI_<x0>_<x1>").
#include "partcatalog/partcatalog_vantel.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

namespace
{
struct TILE
{
    DEV_DEVICE_ENUM device;
    // Must be written in lower case, because the lookup lowers the caller's uid and then compares
    // exactly.
    const char *uid;
    const char *type;
};

// Devices not listed have no tiles.
const TILE k_tiles[] = {
    {DEV_DEVICE_SRN110, "hssi_0_0", "z1429a"},  {DEV_DEVICE_SRN110, "hssi_0_1", "z1429a"},
    {DEV_DEVICE_SRN110, "hssi_1_0", "z1429a"},  {DEV_DEVICE_SRN110, "hssi_1_1", "z1429a"},
    {DEV_DEVICE_SRN270, "hssi_0_0", "z1429a"},  {DEV_DEVICE_SRN270, "hssi_0_1", "z1429a"},
    {DEV_DEVICE_SRN270, "hssi_1_0", "z1429a"},  {DEV_DEVICE_SRN270, "hssi_1_1", "z1429a"},
    {DEV_DEVICE_SRN270, "hssi_2_0", "z1429a"},  {DEV_DEVICE_SRN270, "hssi_2_1", "z1429a"},
    {DEV_DEVICE_PLH040, "hssi_0_0", "z1577b"},  {DEV_DEVICE_PLH040, "hssi_0_1", "z1577a"},
    {DEV_DEVICE_PLH040, "hssi_1_0", "z1577a"},  {DEV_DEVICE_PLH040, "hssi_2_0", "z1577bx"},
    {DEV_DEVICE_PLH100, "hssi_0_0", "z1577b"},  {DEV_DEVICE_PLH100, "hssi_0_1", "z1577a"},
    {DEV_DEVICE_PLH100, "hssi_1_0", "z1577b"},  {DEV_DEVICE_PLH100, "hssi_1_1", "z1577a"},
    {DEV_DEVICE_PLH100, "hssi_2_0", "z1577bx"}, {DEV_DEVICE_PLH100, "hssi_2_1", "z1577a"},
};

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct CHANGES
{
    std::mutex mutex;
    // Device and lower-case uid to tile type. An empty type is a real entry that hides the table's
    // tile.
    std::map<std::pair<DEV_DEVICE_ENUM, std::string>, std::string> tiles;
};

CHANGES &changes()
{
    static CHANGES s_changes;
    return s_changes;
}
} // namespace

std::string DEV_PART_MANAGER::get_vantel_type(DEV_PART_ENUM part, const std::string &uid) const
{
    // Tiles belong to the device, so parts with the same base device share them, changes included.
    const DEV_DEVICE_ENUM device = get_base_device_of(part);
    const std::string key = lower(uid);
    {
        CHANGES &c = changes();
        std::lock_guard<std::mutex> lock(c.mutex);
        // Looked up before the table, so that an entry with an empty type ends the search here and
        // reads as no tile.
        auto it = c.tiles.find({device, key});
        if (it != c.tiles.end())
            return it->second;
    }
    // For a part on DEV_DEVICE_PLH040, "HSSI_2_0" becomes "hssi_2_0" and gives "z1577bx";
    // "hssi_1_1" has no row and gives the empty string.
    for (const TILE &tile : k_tiles)
    {
        if (tile.device == device && key == tile.uid)
            return tile.type;
    }
    return std::string();
}

void dev_set_vantel_type(DEV_DEVICE_ENUM device, const std::string &uid, const std::string &type)
{
    CHANGES &c = changes();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Lowers the uid just as the lookup does; otherwise an entry set as "HSSI_0_0" would never be
    // found.
    c.tiles[{device, lower(uid)}] = type;
}

void dev_clear_vantel_changes()
{
    CHANGES &c = changes();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.tiles.clear();
}

std::vector<std::string> dev_get_x16_only_vantel_types(DEV_DEVICE_ENUM device)
{
    // Fixed by device: tile changes made through dev_set_vantel_type do not alter this list.
    if (device == DEV_DEVICE_PLH040 || device == DEV_DEVICE_PLH100)
        return {"z1577b", "z1577bx"};
    return {};
}
