#pragma once
// The check that every settings-file assignment scoped to an entity names an
// entity of the loaded design.
#include "korvane_export.h"

class KHD_DESIGN;

namespace KHD_CHECK_DESIGN
{
// Posts EKHD_ASGN_ENTITY_NOT_FOUND for the top-level entity and for every
// assignment read from the settings file whose entity no partition's name
// space knows (a case-sensitive component by its exact name, another one
// without regard to case). With warnings_only the messages are warnings and
// the check passes; otherwise an unknown top-level entity ends the check at
// once and any message makes it fail. Passes without looking while INI
// khd_disable_asgn_entity_check is on or in unit-test mode.
KHD_API bool check_assignment_entity_name(const KHD_DESIGN &design, bool warnings_only);
} // namespace KHD_CHECK_DESIGN
