#pragma once
// The flow summary rows the report utility keeps current: family and device
// of the compilation. CUT_RPT_UTILITY is declared once, in atomutils_report.h.
#include "atomutils/atomutils_report.h"
