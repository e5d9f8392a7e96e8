#pragma once
// The flow summary rows the report utility keeps current: family and device
// of the compilation. CUT_RPT_UTILITY is declared once, in atomutils_report.h.
#include "atomutils/atomutils_report.h"

#include <string>
#include <vector>

// One call of CUT_RPT_UTILITY::update_summary as the suite saw it, so a test
// can tell what a caller passed (which netlist, which processing status).
struct CUT_RPT_SUMMARY_UPDATE
{
    std::string folder; // the folder's name; empty for none
    int summary_type = 0;
    const void *atom_netlist = nullptr;
    int status = 0;
    int report_mode = 0;
};

// The calls since the last clear, oldest first.
const std::vector<CUT_RPT_SUMMARY_UPDATE> &cut_rpt_summary_updates();
void cut_rpt_clear_summary_updates();
