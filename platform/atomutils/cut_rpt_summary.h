#pragma once
// The flow summary rows the report utility keeps current: family and device
// of the compilation.
#include <string>

#include "atomutils/atomutils_report.h"

// What the summary shows of the compilation; the caller takes it from its
// facade and chip entry.
struct CUT_RPT_SUMMARY_INFO
{
    std::string family; // user name; empty: no row
    std::string device; // empty: no row
};
