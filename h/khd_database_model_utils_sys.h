#pragma once
// Moving per-partition models between the project database and the loaded
// flat design: tile power settings, block configuration, port maps, and the
// small steps around a partition's load and commit.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_ROUTING_MODEL;
class HDB_NAMESPACE;
class KDB_SERVICE;
class KDB_STATE;
class KHD_DESIGN;
class KHD_PARTITION;

namespace KHD_DATABASE_MODEL_UTILS
{
// Old atom id to new atom id, built while a partition's netlist is loaded.
using ATOM_ID_MAP = std::unordered_map<int32_t, int32_t>;

// Records in the partition's new routing model which tiles its routing and
// placed atoms occupy, with the flat chip's setting of each.
KHD_API void split_hslp_tiles(CDB_ROUTING_MODEL &model, const KHD_PARTITION &partition,
                              const CDB_ATOM_NETLIST &netlist, const CDB_CHIP_DB_ENTRY &chip, KHD_SNAPSHOT snapshot);

// The snapshot the design recorded for the partition at load is this one or
// later.
KHD_API bool is_first_snapshot_at_or_after(const KHD_DESIGN &design, const KHD_PARTITION &partition,
                                           KHD_SNAPSHOT snapshot);
} // namespace KHD_DATABASE_MODEL_UTILS
