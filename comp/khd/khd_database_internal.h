#pragma once
// Library-internal hooks of the database facade's smaller services.
#include "korvane_export.h"

namespace KHD_DATABASE_INTERNAL
{
// Forgets the per-process reading of "khd_src_db_model_error_to_warning", so
// that the next population reads it again (tests only).
KHD_API void reset_src_db_model_switch_for_testing();
} // namespace KHD_DATABASE_INTERNAL
