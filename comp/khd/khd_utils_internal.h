#pragma once
// Library-internal hooks of the shared helpers.
#include <string>
#include <vector>

#include "korvane_export.h"

class HDB_INSTANCE_NAME;
class KHD_DESIGN;

namespace KHD_UTILS
{
// Forgets the per-process reading of the "khd_enable_partitions" switch, so
// that the next check reads it again (tests only).
KHD_API void reset_enable_partitions_switch_for_testing();
} // namespace KHD_UTILS

// A "--preserve" value split at "@"; a run of "@" counts as one separator.
std::vector<std::string> khd_split_at_signs(const std::string &value);

// The instance of a hierarchy path below the flat name space's root ("|" the
// root itself); null for an empty path or none there.
const HDB_INSTANCE_NAME *khd_flat_instance(const KHD_DESIGN &design, const std::string &path);
// The instance is a partition's.
bool khd_is_partition_instance(const KHD_DESIGN &design, const HDB_INSTANCE_NAME *iname);
