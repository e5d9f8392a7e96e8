#pragma once
// The JTAG identifiers and programming-file ids of the parts (free functions
// beside DEV_PART_MANAGER, so that the catalogue's header stays as it is).
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

// The JTAG identifiers of the part's device, as "0x" and eight upper-case
// hexadecimal digits; empty for a part the catalogue does not know.
std::vector<std::string> dev_part_get_device_jtag_id(const DEV_PART_MANAGER &parts, DEV_PART_ENUM part);
// The programming-file id of the part's family (the engine's POF id): 4 for
// the families with a secure device manager, 2 for the others, 0 for a part
// the catalogue does not know.
int dev_part_get_pof_id_of(const DEV_PART_MANAGER &parts, DEV_PART_ENUM part);
