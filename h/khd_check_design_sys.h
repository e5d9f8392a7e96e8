#pragma once
// Design checks on preservation directives: the snapshot a PRESERVE value or
// a "--preserve" value names, and the targets of the partition directives.
#include <optional>
#include <string>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "settingsbook/settingsbook.h"

class KHD_DESIGN;
class KHD_PARTITION;

namespace KHD_CHECK_DESIGN
{
// The accepted preservation snapshot of a directive on the target, or empty
// after posting why not (once per target and text in a process).
KHD_API std::optional<KHD_SNAPSHOT> get_preserve_snapshot_of_assignment(const std::string &target,
                                                                        const std::string &snapshot_text,
                                                                        bool errors_as_warnings);
// The "--preserve" values ("partition@snapshot") name partitions by their
// names and acceptable snapshots.
KHD_API bool check_preserve_option_values(const KHD_DESIGN &design, const std::vector<std::string> &values,
                                          bool errors_as_warnings);
// The targets of the assignments (of EXPORT_PARTITION_SNAPSHOT_FINAL,
// KDB_FILE_PARTITION or PRESERVE) are partitions; PRESERVE values are also
// checked as snapshots.
KHD_API bool check_assignment_targets_are_partitions(const KHD_DESIGN &design, ACF_VARIABLE_TYPE_ENUM variable,
                                                     const ACF_ASSIGNMENT_COLL &assignments,
                                                     bool errors_as_warnings);
// The first partition (id order) whose partition name is the text.
KHD_API const KHD_PARTITION *find_partition_with_name(const KHD_DESIGN &design, const std::string &name);
} // namespace KHD_CHECK_DESIGN
