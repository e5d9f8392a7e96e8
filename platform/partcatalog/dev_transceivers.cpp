#include "partcatalog/dev_transceivers.h"

#include <algorithm>
#include <map>

const std::vector<std::string> &dev_get_transceiver_tile_block_types(DEV_FAMILY_ENUM family)
{
    // The families with transceivers share three tile kinds: the channel
    // tile, its pair variant and the reference-clock tile.
    static const std::vector<std::string> s_tiles{"xcvr_channel_tile", "xcvr_channel_pair_tile", "xcvr_refclk_tile"};
    static const std::vector<std::string> s_none;
    switch (family)
    {
    case DEV_FAMILY_DROVENAL:
    case DEV_FAMILY_DROVENAL_E:
    case DEV_FAMILY_PELLISH:
        return s_tiles;
    default:
        return s_none;
    }
}

bool dev_is_transceiver_tile_block_type(DEV_FAMILY_ENUM family, const std::string &block_type)
{
    if (block_type == "hssi_tile")
        return true;
    const std::vector<std::string> &types = dev_get_transceiver_tile_block_types(family);
    return std::find(types.begin(), types.end(), block_type) != types.end();
}
