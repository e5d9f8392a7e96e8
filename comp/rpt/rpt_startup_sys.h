#pragma once
// The report library's process-wide objects, created at load in one fixed
// order (rpt_startup.cpp) and destroyed in the reverse order at exit.
#include <map>
#include <string>
#include <vector>

#include "korvane_export.h"

// A row of the I/O standards panel, made and owned by that panel.
struct RPT_IO_STANDARD_ROW;
// A row of the I/O supply (VCC and GND) panels, kept by value.
struct RPT_IO_GROUP_ROW
{
    std::string name;
    int used = 0;
    double current = 0.0;
};

// The switch "pin_table_display_debug_location" as it was at load.
RPT_API bool rpt_pin_table_display_debug_location();
// The texts of RDB_RAM_LUTRAM_NAME and RDB_UNASSIGNED, taken at load.
RPT_API const std::string &rpt_lutram_name_text();
RPT_API const std::string &rpt_unassigned_text();
// The memory panels' two name-keyed maps, which they fill and clear.
RPT_API std::map<std::string, std::string> &rpt_memory_name_map();
RPT_API std::map<std::string, std::string> &rpt_memory_type_map();

// The I/O panels' row lists; each panel empties its list when it starts.
RPT_API std::vector<RPT_IO_STANDARD_ROW *> &rpt_io_standard_row_vec();
RPT_API std::vector<RPT_IO_GROUP_ROW> &rpt_iognd_row_vec();
RPT_API std::vector<RPT_IO_GROUP_ROW> &rpt_iovcc_row_vec();
