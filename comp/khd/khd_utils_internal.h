#pragma once
// Library-internal hooks of the shared helpers.
#include <string>
#include <vector>

#include "korvane_export.h"

namespace KHD_UTILS
{
// Forgets the per-process reading of the "khd_enable_partitions" switch, so
// that the next check reads it again (tests only).
KHD_API void reset_enable_partitions_switch_for_testing();
} // namespace KHD_UTILS

// A "--preserve" value split at "@"; a run of "@" counts as one separator.
std::vector<std::string> khd_split_at_signs(const std::string &value);
