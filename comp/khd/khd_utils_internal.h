#pragma once
// Library-internal hooks of the shared helpers.
#include "korvane_export.h"

namespace KHD_UTILS
{
// Forgets the per-process reading of the "khd_enable_partitions" switch, so
// that the next check reads it again (tests only).
KHD_API void reset_enable_partitions_switch_for_testing();
} // namespace KHD_UTILS
