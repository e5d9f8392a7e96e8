#pragma once
// Design checks of reconfigurable (PR) and reserved-core partitions and of
// periphery IP placement. Each returns true when its rule holds and posts
// its own messages; a check named warn_on_... only warns.
#include <string>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"

class CDB_CHIP_DB_ENTRY;
class HDB_NAMESPACE;
class KHD_DESIGN;
class KHD_PARTITION;

namespace KHD_CHECK_DESIGN
{
// ---- PR partition rules
// The PARTIAL_RECONFIGURATION and reserved-core options that are on name
// partitions; the first that does not is posted.
KHD_API bool check_pr_assignment_targets(const KHD_DESIGN &design, bool errors_as_warnings);
// The same after synthesis: every such option, on or off, and every failure
// posted.
KHD_API bool check_pr_assignment_targets_after_synthesis(const KHD_DESIGN &design);
KHD_API bool check_root_partition_is_not_pr(const KHD_DESIGN &design);
// A reconfigurable partition is not EMPTY, nor both preserved and imported.
// The family does not change the rule.
KHD_API bool has_valid_partition_options_for_pr(const KHD_PARTITION *partition, DEV_FAMILY_ENUM family,
                                                bool errors_as_warnings);
// Reconfigurable and reserved-core partitions are not mixed, when
// "khd_skip_mixed_pr_cots_check" (on by default) is off.
KHD_API bool check_for_exclusive_pr_or_cots_partitions(const KHD_DESIGN &design);
// Warns that several PR regions need an aggregate compile; always true.
KHD_API bool warn_on_multiple_pr_partitions(KHD_SNAPSHOT snapshot, const KHD_DESIGN &design);
// Hierarchical reconfiguration needs a family that supports it (or
// "khd_enable_hpr").
KHD_API bool check_pr_support(const KHD_DESIGN &design);
// The chip's device supports reconfiguration; a null chip passes.
KHD_API bool check_pr_device_support(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip,
                                     bool errors_as_warnings);
// Parts that need a PR programming-file id (or force) have ENABLE_PR_POF_ID on.
KHD_API bool check_pr_pof_id_enabled(const KHD_DESIGN &design, bool force);
// In a PR base compile no partition below the root is preserved or imported
// at final unless the root is.
KHD_API bool check_preserve_or_import_in_pr_base(const KHD_DESIGN &design);

// ---- Revision types and entity rebinding
KHD_API bool run_pr_revision_type_checks_after_synthesis(const KHD_DESIGN &design, DEV_FAMILY_ENUM family);
// A reserved-core design ignores its REVISION_TYPE (warned).
KHD_API void warn_on_revision_type_in_periphery_reuse(const KHD_DESIGN &design);
// Warns about partitions of an implementation revision that lack a
// rebinding, then answers check_entity_rebinding_targets.
KHD_API bool check_entity_rebinding_assignments(const KHD_DESIGN &design, DEV_FAMILY_ENUM family);
// Every ENTITY_REBINDING names a reconfigurable partition, not imported
// itself, below an imported parent; all are examined.
KHD_API bool check_entity_rebinding_targets(const KHD_DESIGN &design);
// Every ENTITY_REBINDING value is the entity its instance now has (letter
// case counts). Posts nothing; see khd_post_entity_rebind_not_applied.
KHD_API bool check_entity_rebind_correctly_applied(const KHD_DESIGN &design);

// ---- Contents of reconfigurable partitions
// No periphery atom sits in a PR or reserved-core partition.
KHD_API bool check_periphery_in_pr_partitions(const KHD_DESIGN &design, bool errors_as_warnings);
KHD_API void warn_on_dangling_pr_input_ports(const KHD_DESIGN &design);
// Warns about POWER_UP_LEVEL on registers of reconfigurable partitions;
// always true.
KHD_API bool warn_on_power_up_level_in_pr_partitions(const KHD_DESIGN &design);
// Warns about boundary clock inputs fed by global signals without a
// clock-region constraint.
KHD_API void check_partition_boundary_clocks_constrained(const KHD_PARTITION &partition);

// ---- Partitions imported from partition database files, after synthesis
KHD_API bool check_imported_partition_types(const KHD_DESIGN &design, bool always_pass);
KHD_API void check_imported_upper_partition_assignments(const KHD_DESIGN &design);
KHD_API void warn_on_pr_partition_count_for_authentication(const KHD_DESIGN &design, DEV_FAMILY_ENUM family);

// ---- Periphery IP placement (over the main design's partitions)
KHD_API bool check_ip_things_are_in_root_partition(const HDB_NAMESPACE &name_space);
KHD_API bool check_ip_things_are_in_same_partition(const HDB_NAMESPACE &name_space);
// The short paths of the IP instances of every kind, kind by kind.
KHD_API std::vector<std::string> get_any_ips_in_partition(const HDB_NAMESPACE &name_space);
} // namespace KHD_CHECK_DESIGN
