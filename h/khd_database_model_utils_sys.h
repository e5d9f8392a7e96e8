#pragma once
// Moving per-partition models between the project database and the loaded
// flat design: tile power settings, block configuration, port maps, and the
// small steps around a partition's load and commit.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "khd_enum_sys.h"
#include "templatekit/ktl_id_remap.h"
#include "korvane_export.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_ROUTING_MODEL;
class HDB_NAMESPACE;
class KDB_SERVICE;
class KDB_STATE;
class KDB_BASIC_STATE;
class HDB_OPTION_INTERFACE;
class KHD_DESIGN;
class KHD_PARTITION;
class KHD_STATE;
class DBCM_DEVICE;
class U2B2_MAPPING_MODEL;
class U2B2_PORT_MAP_DB;
class KDB_PATH;

namespace KHD_DATABASE_MODEL_UTILS
{
// Old atom id to new atom id, built while a partition's netlist is loaded.
using ATOM_ID_MAP = KTL_ID_REMAP;

// Records in the partition's new routing model which tiles its routing and
// placed atoms occupy, with the flat chip's setting of each.
KHD_API void split_hslp_tiles(CDB_ROUTING_MODEL &model, const KHD_PARTITION &partition,
                              const CDB_ATOM_NETLIST &netlist, const CDB_CHIP_DB_ENTRY &chip, KHD_SNAPSHOT snapshot);

// ---- Block configuration and port maps (khd_database_bcm.cpp)
enum class FLAT_BCM : int
{
    MUST_EXIST = 0, // a missing configuration model makes flat_load_bcm answer false
    DOES_NOT_HAVE_TO_EXIST = 1,
};
// Loads or creates the flat block's configuration model and creates the
// process-wide configuration objects; they must not exist yet. False also,
// under either rule, when the part's power-down file is there but cannot be
// read (error 21906 naming it posted).
KHD_API bool flat_load_bcm(KHD_DESIGN &design, FLAT_BCM rule);
// Destroys whatever of those objects exists.
KHD_API void unload_dbcm_singletons();
// The partition's mapping model of its current state; null when absent or of
// another type.
KHD_API U2B2_MAPPING_MODEL *get_u2b2_mapping_model(const KHD_PARTITION &partition);
// Brings the partition's mapping model in line with its freshly loaded
// netlist and hands the locations to the configuration manager.
KHD_API void process_u2b2_maps(KHD_PARTITION &partition, const ATOM_ID_MAP &remap, KHD_SNAPSHOT snapshot,
                               bool load_singletons, KHD_STATE &flat_state, bool debug);
KHD_API void process_u2b2_port_map(KHD_PARTITION &partition, U2B2_MAPPING_MODEL &model, const ATOM_ID_MAP &remap,
                                   KHD_SNAPSHOT snapshot, bool load_singletons, bool debug);
KHD_API void process_u2b2_loc_map(KHD_PARTITION &partition, U2B2_MAPPING_MODEL &model, const ATOM_ID_MAP &remap,
                                  bool load_singletons, const HDB_NAMESPACE &cap, bool debug);
// Folds the partition's port map into the flat one; the first is copied.
KHD_API void merge_u2b2_port_maps(KHD_PARTITION &partition, U2B2_MAPPING_MODEL &model, KHD_SNAPSHOT snapshot,
                                  bool debug);
KHD_API bool relocate_flat_u2b2_port_map(KHD_DESIGN &design, KHD_SNAPSHOT snapshot);
// A new mapping model cut from the flat port map and the configuration
// manager's locations (owned by the caller); null without a bundle.
KHD_API U2B2_MAPPING_MODEL *split_u2b2_maps(KHD_PARTITION &partition, const CDB_ATOM_NETLIST &netlist,
                                            const KDB_PATH &path, KHD_SNAPSHOT snapshot, bool debug);
KHD_API void split_u2b2_port_map(U2B2_MAPPING_MODEL &model, KHD_PARTITION &partition,
                                 const CDB_ATOM_NETLIST &netlist, KHD_SNAPSHOT snapshot, bool debug);
KHD_API void split_u2b2_loc_map(U2B2_MAPPING_MODEL &model, KHD_PARTITION &partition, const CDB_ATOM_NETLIST &netlist,
                                KHD_SNAPSHOT snapshot);
// Its two steps: the netlists of the partition's loaded children (their
// atoms go into their own maps), then the locations of the netlist's atoms
// and of its black boxes' child netlists but those; the second step only
// reads the netlists, so partitions can take it beside each other.
KHD_API std::set<const CDB_ATOM_NETLIST *> child_partition_netlists(KHD_PARTITION &partition);
KHD_API void fill_u2b2_loc_map(U2B2_MAPPING_MODEL &model, const CDB_ATOM_NETLIST &netlist,
                               const std::set<const CDB_ATOM_NETLIST *> &children);
// A gzip dump of the port map in one view (0 timing, 1 top level), named from
// the partition with the label pattern.
KHD_API void dump_u2b2_port_map(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, const U2B2_PORT_MAP_DB &port_map,
                                const DBCM_DEVICE *device, int view, const std::string &label, bool load);

// ---- Load and commit helpers (khd_database_model_utils.cpp)
// Reads the atom mappings that a backward-compatible state keeps in
// "a2c.cdbx"; false when that file is missing or unreadable.
KHD_API bool process_a2c(KHD_PARTITION &partition, const ATOM_ID_MAP &remap, KHD_SNAPSHOT snapshot);
// Prepares the name manager for a loaded cap and applies the INI text its
// options carry.
KHD_API void process_hdb_cap(HDB_NAMESPACE *cap, const HDB_OPTION_INTERFACE *options, bool initialise);
// Binds the netlist to the chip entry and, when asked, the entry to the cap.
KHD_API void set_chip_entry_for_cap(CDB_ATOM_NETLIST &netlist, CDB_CHIP_DB_ENTRY &chip, const HDB_NAMESPACE &cap,
                                    bool register_entry);
// Brings the directory models stored with the state (by reference) into it.
KHD_API void include_models_in_state(KDB_BASIC_STATE &state, const KDB_SERVICE *service);

// ---- Name flags before a commit (khd_database_commit_names.cpp)
KHD_API void commit_models(HDB_NAMESPACE &name_space, const CDB_ATOM_NETLIST &netlist);
// Its two steps, for a commit that flags a partition's names beside other
// partitions' work: the name space's (false in a unit test, where nothing is
// flagged), then set_post_fitting_name_flags, which changes only the names
// of the netlist's atoms and terminals.
KHD_API bool commit_name_space(HDB_NAMESPACE &name_space);
KHD_API void set_post_fitting_name_flags(const CDB_ATOM_NETLIST &netlist);
KHD_API void flag_ram_slice_logical_name(const CDB_ATOM_OTERM &oterm);

// The snapshot the design recorded for the partition at load is this one or
// later.
KHD_API bool is_first_snapshot_at_or_after(const KHD_DESIGN &design, const KHD_PARTITION &partition,
                                           KHD_SNAPSHOT snapshot);
} // namespace KHD_DATABASE_MODEL_UTILS
