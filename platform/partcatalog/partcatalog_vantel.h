#pragma once
// Transceiver (HSSI) tiles of the devices: the tile type a device has at each
// of its six tile positions, and the tile types whose PCIe hard IP runs only
// as x16 when it configures the device. Tests and device-data overrides
// change a device's tiles for the rest of the process, until cleared.
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

// An empty type takes the tile away.
void dev_set_vantel_type(DEV_DEVICE_ENUM device, const std::string &uid, const std::string &type);
// Restores the tables' tiles.
void dev_clear_vantel_changes();
// The base type and its variant; empty for a device without such tiles.
std::vector<std::string> dev_get_x16_only_vantel_types(DEV_DEVICE_ENUM device);
