#pragma once
// Internal errors of the report library: the failed expression's text, the
// module "RPT", the source file and line.
#include "noticeboard/noticeboard.h"

#define RPT_ASSERT(expr) ((expr) ? (void)0 : MSG_INTERNAL_ERROR::report(#expr, "RPT", __FILE__, __LINE__))
#define RPT_INTERNAL_ERROR(text) MSG_INTERNAL_ERROR::report(text, "RPT", __FILE__, __LINE__)
