#pragma once
// Stand-in of the pipeline-site library: which families place pass-through
// (FXPI) registers.
#include "partcatalog/partcatalog.h"

namespace FXPI
{
// Families whose silicon has pass-through register sites (those with HSLP
// tiles share the retiming fabric).
bool is_fxpi_family(DEV_FAMILY_ENUM family);
} // namespace FXPI
