#pragma once
// Library-internal parts of the routing models: the clone relocation table
// (constructed with the library's load-time statics) and the operations of
// the debug-file naming and the tile split that the routing code calls.
#include <map>
#include <string>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;
class CDB_ROUTING_MODEL;
class KHD_PARTITION;

struct KHD_CLONE_RELOCATION
{
    int x_offset = 0;
    int y_offset = 0;
    bool flip = false;
};
// Keyed by partition identity; process-wide, used by one design load at a time.
using KHD_CLONE_RELOCATION_TABLE = std::map<const KHD_PARTITION *, KHD_CLONE_RELOCATION>;
extern KHD_CLONE_RELOCATION_TABLE khd_clone_relocation_table;

// The minimal debug mode ("khd_debug"), read once.
KHD_API bool khd_debug_enabled();
// "khd_debug.<library>.<label>.<snapshot>-<load|commit>.<kind>", the label
// being pattern applied to the partition's block name.
KHD_API std::string khd_partition_debug_file_name(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load,
                                                  const std::string &kind, const char *pattern);

namespace KHD_DATABASE_MODEL_UTILS
{
// Records in the model the tiles that the partition's routing and atoms
// occupy, with their settings in the flat chip.
KHD_API void split_hslp_tiles(CDB_ROUTING_MODEL &model, const KHD_PARTITION &partition,
                              const CDB_ATOM_NETLIST &netlist, const CDB_CHIP_DB_ENTRY &chip_db,
                              KHD_SNAPSHOT snapshot);
} // namespace KHD_DATABASE_MODEL_UTILS
