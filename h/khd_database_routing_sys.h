#pragma once
// Routing models of partitions: renumbering a stored routing at load, the
// merge of every partition's routing into the flat routing (clone partitions
// moved by their relocation), and the split back into per-partition models
// at commit with the check that preserved routing survived.
#include <memory>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "routenets/cdb_re_routing.h"

class CDB_CHIP_DB_ENTRY;
class CDB_ROUTING_MODEL;
class KDB_PATH;
class KHD_DESIGN;
class KHD_PARTITION;

namespace KHD_DATABASE_MODEL_UTILS
{
// Renumbers the current state's stored routing to the freshly loaded
// netlist (old atom id to new) and attaches it; snapshots up to synthesized
// carry no routing.
KHD_API void process_routing_model(KHD_PARTITION &partition, const CDB_RE_ROUTING::ATOM_ID_MAP &remap,
                                   KHD_SNAPSHOT snapshot);
// Cuts the partition's share out of the flat routing into a new routing model
// of its current state; a read-only state only has its routing checked.
KHD_API void split_routing_into_models(KHD_PARTITION &partition, const KDB_PATH &path, KHD_SNAPSHOT snapshot,
                                       CDB_CHIP_DB_ENTRY *chip_db, bool routed_or_later);
// The same cut without putting it into the state: null when none is made.
KHD_API std::unique_ptr<KDB_MODEL> cut_routing_model(KHD_PARTITION &partition, const KDB_PATH &path,
                                                     KHD_SNAPSHOT snapshot, CDB_CHIP_DB_ENTRY *chip_db,
                                                     bool routed_or_later);
// Copies to the model the flat slacks whose key is a node of the model's
// routing that, with its driver, carries a negative value other than -1.
KHD_API void split_preserved_routing_slacks(CDB_ROUTING_MODEL &model, const CDB_RE_PRESSLACK_CONTAINER &flat);
KHD_API bool same_network_subtree(const CDB_RE_NETWORK &a, int i, const CDB_RE_NETWORK &b, int j);
// The relocation of a clone partition, read by the routing merge.
KHD_API void set_clone_relocation(const KHD_PARTITION *partition, int x_offset, int y_offset, bool flip);
KHD_API void clear_clone_relocations();
} // namespace KHD_DATABASE_MODEL_UTILS

// INI "khd_reuse_kdb_for_clone_partition" (default off), read once.
KHD_API bool khd_reuse_kdb_for_clone_partition_enabled();
// The id-mapping function of the routing merge: moves a route element by the
// relocation of the partition being merged.
KHD_API int khd_clone_relocation_gid_map(int id);
