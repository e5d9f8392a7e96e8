// Neutral stand-ins for the partition-model routines that the design load
// calls and that are built with the partition models: each answers success
// and does nothing. This file goes when they land.
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_utils_sys.h"

namespace KHD_DATABASE_MODEL_UTILS
{
bool flat_load_bcm(KHD_DESIGN &, FLAT_BCM)
{
    return true;
}
void process_u2b2_maps(KHD_PARTITION &, const ATOM_ID_REMAP &, KHD_SNAPSHOT, bool, KHD_STATE &, bool) {}
void merge_u2b2_port_maps(KHD_PARTITION &, U2B2_MAPPING_MODEL &, KHD_SNAPSHOT, bool) {}
bool relocate_flat_u2b2_port_map(KHD_DESIGN &, KHD_SNAPSHOT)
{
    return true;
}
void process_routing_model(KHD_PARTITION &, const ATOM_ID_REMAP &, KHD_SNAPSHOT) {}
void clear_clone_relocations() {}
bool process_a2c(KHD_PARTITION &, const ATOM_ID_REMAP &, KHD_SNAPSHOT)
{
    return true;
}
void process_hdb_cap(HDB_NAMESPACE &, HDB_OPTION_INTERFACE &, bool) {}
void set_chip_entry_for_cap(CDB_ATOM_NETLIST &, CDB_CHIP_DB_ENTRY *, HDB_NAMESPACE &, bool) {}
bool is_first_snapshot_at_or_after(const KHD_DESIGN &design, const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot)
{
    return design.get_first_snapshot(partition) >= snapshot;
}
} // namespace KHD_DATABASE_MODEL_UTILS

bool khd_reuse_kdb_for_clone_partition_enabled()
{
    return false;
}

bool KHD_DATABASE_UTILS::merge_re_networks(KHD_DESIGN &, KHD_SNAPSHOT, bool)
{
    return true;
}

void KHD_DATABASE_UTILS::merge_all_hslp_tile_info(KHD_DESIGN &, KHD_SNAPSHOT) {}

void KHD_DATABASE_UTILS::IMPL::try_load_ddb(CDB_CHIP_DB_ENTRY *) {}
