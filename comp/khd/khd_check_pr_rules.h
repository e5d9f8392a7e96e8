#pragma once
// Helpers shared by the checks of reconfigurable partitions and their
// drivers; library-internal.
#include <optional>

#include "korvane_export.h"

class KHD_DESIGN;
class KHD_PARTITION;

// Some partition below the top carries the PARTIAL_RECONFIGURATION option
// (reserved cores not counted).
KHD_API bool khd_has_partial_reconfiguration_below_top(const KHD_DESIGN &design);
// The REVISION_TYPE value of the flat block, by number or by the value's
// name; empty when not set, 0 for any other text.
KHD_API std::optional<int> khd_revision_type(const KHD_DESIGN &design);
// The partition's current stored state says it was imported.
KHD_API bool khd_partition_state_imported(const KHD_PARTITION &partition);
// Posts why the first ENTITY_REBINDING was not applied: its target cannot be
// found (20292), or the instance's entity is not the assignment's value
// (20846 with the assignment's settings command). False when every
// rebinding is applied (or "khd_skip_entity_rebind_check" is on).
KHD_API bool khd_post_entity_rebind_not_applied(const KHD_DESIGN &design);
