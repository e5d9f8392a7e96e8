#pragma once
// Shared helpers of the hierarchy library: settings-file lookups, partition
// queries and filters, the partition-attribute and preservation rules, the
// early-feature switches, the partition database file tests and the device
// and configuration-model decisions.
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"
#include "portmapstore/portmapstore.h"
#include "settingsbook/settingsbook.h"

class CDB_ATOM_BLACKBOX;
class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;
class HDB_OPTION_INTERFACE;
class HDB_ASSIGNMENT;
class HDB_INSTANCE_NAME;
class HDB_MODEL;
class HDB_NAMESPACE;
class KDB_SERVICE;
class KDB_STATE;
class KHD_DESIGN;
class KHD_PARTITION;
class KHD_STATE;

namespace KHD_UTILS
{
// ---- Settings-file lookups. Each runs under the settings read lock, which is
// released before it returns; the assignments belong to the settings library.
KHD_API const ACF_ASSIGNMENT *get_acf_global_assignment(ACF_VARIABLE_TYPE_ENUM variable);
KHD_API const ACF_ASSIGNMENT *get_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable, const std::string &target);
// By the instance's short path ("|" for an empty one), then by its entity form.
KHD_API const ACF_ASSIGNMENT *get_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable,
                                                          const HDB_INSTANCE_NAME *iname);
// Every instance assignment of the variable under the top-level entity.
KHD_API ACF_ASSIGNMENT_COLL get_acf_instance_assignments(ACF_VARIABLE_TYPE_ENUM variable);

// ---- Partition queries
// The assignments of the PARTITION options in the model's name space that
// name a target, in tree order.
KHD_API std::vector<const HDB_ASSIGNMENT *> get_partition_option_assignments(const HDB_MODEL &model);
// A partition by its hierarchy path ("|" for the top), else the partition
// that owns the instance of that path.
// Null when neither exists.
KHD_API KHD_PARTITION *find_partition(KHD_DESIGN &design, const std::string &name);
// The base family of the flat chip database, else the assigned family, else 0.
KHD_API DEV_FAMILY_ENUM get_family(const KHD_DESIGN &design);
KHD_API KHD_PARTITION *get_lowest_common_ancestor_partition(KHD_PARTITION *a, KHD_PARTITION *b);
// Reconfigurable partitions that are not reserved-core ones, in id order.
KHD_API std::vector<const KHD_PARTITION *> get_non_cots_pr_partitions(const KHD_DESIGN &design);
KHD_API bool has_bbic_partitions(const KHD_DESIGN &design);
// The partition or one of its ancestors is reconfigurable or reserved-core.
KHD_API bool is_contained_by_pr_partition(const KHD_PARTITION *partition);
// No PARTITION assignment targets a path below this one.
KHD_API bool is_leaf_partition_path(const std::string &hpath);
KHD_API bool partition_is_empty(const KHD_PARTITION &partition);
// The KDB_FILE_PARTITION assignment on the top names a ".kdb" file.
KHD_API bool assignment_names_kdb_file();
// The first existing file named by a file-list assignment (variable 82) whose
// file name equals the given path's. The candidates are read once per open
// project and revision.
KHD_API std::optional<std::filesystem::path> get_resolved_hssi_reconfig_settings_file_path(const std::string &file);

// ---- Partition attribute and preservation rules
// False with the failing rule's text (a "%s" left for the path) in message.
KHD_API bool check_for_incompatible_partition_attributes(const std::string &hpath, std::string &message);
// Some PRESERVE assignment has an ancestor preserved at a later snapshot.
KHD_API bool has_ancestor_preserved_later(const ACF_ASSIGNMENT_COLL &preserve_assignments);
KHD_API bool check_partitions_supported_for_family(const KHD_DESIGN &design, DEV_FAMILY_ENUM family);
KHD_API bool check_root_kdb_file_has_user_partition(const KHD_DESIGN &design);
KHD_API bool validate_preservation_inheritance(const KHD_PARTITION &partition, KHD_SNAPSHOT chosen,
                                               KHD_SNAPSHOT parent_snapshot, KHD_SNAPSHOT stage);
KHD_API void update_partition_vlnv_from_parent(KHD_SNAPSHOT parent_snapshot, KHD_SNAPSHOT requested,
                                               KHD_PARTITION &child);

// ---- Early features and family flow switches
enum class EARLY_FEATURE : int
{
    // Even values: inside a compile (a design is required); odd: graphical
    // flows (no design).
    FEATURE_A_COMPILE = 0,
    FEATURE_A_GUI = 1,
    FEATURE_B_COMPILE = 2,
    FEATURE_B_GUI = 3,
    FEATURE_C_COMPILE = 4,
    FEATURE_C_GUI = 5,
};
KHD_API bool is_early_feature_enabled(EARLY_FEATURE feature, DEV_FAMILY_ENUM family, const KHD_DESIGN *design);
KHD_API bool is_unified_hd_flow_enabled(DEV_FAMILY_ENUM family);

// ---- Partition database file tests
// The latest snapshot that the archive's internal paths hold; empty when none
// is named or one of the names is no snapshot.
KHD_API std::optional<KHD_SNAPSHOT> get_kdb_file_snapshot_from_path(const std::vector<std::string> &paths);
// The archive holds a whole design.
KHD_API bool get_import_service(const KDB_SERVICE *import_service);
// The archive is in the backward-compatible format.
KHD_API bool is_hdbx_file(const std::vector<std::string> &paths);
// A PRESERVE assignment on an ancestor of the path forbids the import
// (posted).
KHD_API bool is_kdb_import_under_preserve(const std::string &hpath);

// ---- State and name utilities
KHD_API HDB_INSTANCE_NAME *find_alias_in_namespace(HDB_INSTANCE_NAME *iname, const HDB_NAMESPACE &target_namespace);
KHD_API void set_read_only_status(KDB_STATE &state, bool read_only);

// ---- Regions and partition netlists
// The partition named as the placement region, else the partition of the
// region's first instance when that instance is one; null otherwise (an
// unknown region id included).
KHD_API const KHD_PARTITION *get_partition_for_lregion(const KHD_DESIGN &design, int region_id);
// The black box of the parent partition's netlist that stands for the child
// instance (matched through the instance's alias in the netlist's name
// space). None, or more than one, is an internal error.
KHD_API CDB_ATOM_BLACKBOX *find_blackbox_in_parent_netlist(HDB_INSTANCE_NAME *child, KHD_PARTITION &parent);
// Every black box of the partition's netlist, at every level, is the
// instance of a partition; each one that is not gets a debug line. True
// without a netlist and in unit-test mode.
KHD_API bool check_blackboxes_have_partitions(const KHD_DESIGN &design, const KHD_PARTITION &partition);

// ---- Device databases
// Loads what is missing of the current device's placement and routing data.
// Without a flag a failure is an internal error; with one, the flag tells
// whether both are loaded at the end.
KHD_API void load_place_and_route_ddb(bool *loaded = nullptr);
// Runs the PR design checks and, when the family needs it, builds the PR
// interface's splitter data; false when a check failed.
KHD_API bool initialize_splitter_data(KHD_DESIGN &design);

// ---- Export
// Whether the export window offers the partition: every user-visible
// partition below the root, the root only in designs with a PR or reserved
// core partition; any with "export_window_show_all_sub_partitions" on.
KHD_API bool partition_is_exportable(KHD_DESIGN &design, const KHD_PARTITION &partition);
} // namespace KHD_UTILS

namespace KHD_DATABASE_MODEL_UTILS
{
// The flat block's configuration model travels with snapshots of this kind.
KHD_API bool khd_will_load_and_save_dbcm_configurations(KHD_SNAPSHOT snapshot);
// The flat configuration data must be rebuilt after loading this snapshot.
KHD_API bool does_flat_dbcm_data_need_to_be_rebuilt(KHD_SNAPSHOT snapshot);
// The state is read-only (preserved or imported): a model it holds is marked
// read-only.
KHD_API bool khd_is_state_read_only(const KHD_STATE &state);

} // namespace KHD_DATABASE_MODEL_UTILS

// Removes the instance name and, recursively, its members from the parent;
// the members are appended to out in depth-first order.
KHD_API void khd_detach_instance_name(HDB_INSTANCE_NAME *iname, HDB_INSTANCE_NAME *parent,
                                      std::vector<HDB_INSTANCE_NAME *> &out);

// Vendor, library, name and version of a block identifier joined with "/".
class KDB_VLNV;
KHD_API std::string kdb_vlnv_to_string(const KDB_VLNV &vlnv);
