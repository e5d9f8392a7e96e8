#pragma once
// The check of a loaded design's partition directives: PRESERVE,
// KDB_FILE_PARTITION, the two export assignments and the "--preserve"
// values, with its rules on export and import files. Library-internal: the
// tools reach it through KHD_DATABASE_UTILS.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "khd_database.h"
#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "settingsbook/settingsbook.h"

class KHD_DESIGN;
class KHD_PARTITION;

// Assignments with the partition that each one's target names, in the order
// of the assignment list; an assignment whose target names no partition is
// left out.
using KHD_ASSIGNMENT_PARTITIONS = std::vector<std::pair<const ACF_ASSIGNMENT *, const KHD_PARTITION *>>;

namespace KHD_CHECK_DESIGN
{
// Every rule runs (see the steps in the source); false when one failed.
// errors_as_warnings posts the errors as warnings, the result stays.
KHD_API bool check_root_preservation_and_export_options(const KHD_DATABASE_UTILS::IMPL &db, KHD_SNAPSHOT snapshot,
                                                        bool errors_as_warnings);
} // namespace KHD_CHECK_DESIGN

// The instance assignments of the variable, under the top-level entity when
// asked, in settings-file order.
KHD_API ACF_ASSIGNMENT_COLL collect_instance_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool top_entity_only);
// The partition whose instance the assignment's target names, or null. The
// settings must be locked by the caller (an internal error otherwise).
KHD_API const KHD_PARTITION *get_partition_given_acf_instance_assignment(const KHD_DESIGN &design,
                                                                         const ACF_ASSIGNMENT *assignment);
KHD_API KHD_ASSIGNMENT_PARTITIONS map_assignments_to_partitions(const KHD_DESIGN &design,
                                                                const ACF_ASSIGNMENT_COLL &assignments);
// No KDB_FILE_PARTITION target lies below a preserved partition; the first
// conflict is posted.
KHD_API bool check_kdb_imports_not_under_preserved_partitions(const ACF_ASSIGNMENT_COLL &kdb_files);
// Neither a PRESERVE assignment nor a "--preserve" value preserves the root
// partition; the first that does is posted.
KHD_API bool check_preserve_not_on_root_partition(const KHD_DESIGN &design, const ACF_ASSIGNMENT_COLL &preserves,
                                                  const std::vector<std::string> &preserve_values,
                                                  bool errors_as_warnings);

// ---- Export and import files
// No two exports write one file and no import reads a file an export writes.
KHD_API bool check_export_file_names_not_overwritten(const ACF_ASSIGNMENT_COLL &final_exports,
                                                     const ACF_ASSIGNMENT_COLL &synthesized_exports,
                                                     const ACF_ASSIGNMENT_COLL &kdb_files, bool errors_as_warnings);
// Warns when the export file of the assignment cannot be written.
KHD_API void warn_on_unwritable_export_location(const ACF_ASSIGNMENT &assignment, const std::string &variable_name);
// A partition database file that holds a snapshot after synthesis is
// imported into one partition only.
KHD_API bool check_post_fit_kdb_file_not_shared(const KHD_DATABASE_UTILS::IMPL &db,
                                                const KHD_ASSIGNMENT_PARTITIONS &kdb_files, bool errors_as_warnings);
// No partition exported at final is tied by the other directive to itself,
// an ancestor or a descendant.
KHD_API bool check_export_at_final_combination(const KHD_ASSIGNMENT_PARTITIONS &final_exports,
                                               const KHD_ASSIGNMENT_PARTITIONS &other, bool errors_as_warnings);

// ---- Imports from partition database files
// The answer of an import whose partition is preserved at a snapshot: keep
// the preserved state when it is stored and later than the file's snapshot
// (false, warned), refuse when it is stored and not later (empty, posted),
// import when it is not stored (true).
KHD_API std::optional<bool> compare_preserve_and_import_snapshots(const KHD_DESIGN &design,
                                                                  KHD_SNAPSHOT preserved_snapshot,
                                                                  KHD_SNAPSHOT file_snapshot,
                                                                  const std::string &partition_name,
                                                                  const std::string &file_name);
