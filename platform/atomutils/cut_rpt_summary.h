#pragma once
// The flow summary rows the report utility keeps current: family and device
// of the compilation.
#include <string>

class RDB_FOLDER_OBJECT;

// What the summary shows of the compilation; the caller takes it from its
// facade and chip entry.
struct CUT_RPT_SUMMARY_INFO
{
    std::string family; // user name; empty: no row
    std::string device; // empty: no row
};

class CUT_RPT_UTILITY
{
public:
    // Sets the "Family" and "Device" rows of the folder's summary table
    // "Flow Summary" (summary type 0); nothing when the folder has none.
    // The netlist, status and report mode are accepted for the callers' form.
    static void update_summary(RDB_FOLDER_OBJECT *folder, int summary_type, const CUT_RPT_SUMMARY_INFO &info,
                               const void *atom_netlist, int status, int report_mode);
};
