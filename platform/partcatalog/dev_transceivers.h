#pragma once
// Transceiver tiles of a family: the block types of its I/O blocks that are
// transceiver tiles (beside the generic "hssi_tile"), whose ports are named
// by channel, direction and polarity.
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

// The family's transceiver tile block types; empty for a family without
// any.
const std::vector<std::string> &dev_get_transceiver_tile_block_types(DEV_FAMILY_ENUM family);
// Whether the block type is a transceiver tile of the family ("hssi_tile"
// is one on every family).
bool dev_is_transceiver_tile_block_type(DEV_FAMILY_ENUM family, const std::string &block_type);
