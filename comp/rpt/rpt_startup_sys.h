#pragma once
// The report library's process-wide objects, created at load in one fixed
// order (rpt_startup.cpp) and destroyed in the reverse order at exit.
#include <map>
#include <string>
#include <vector>

#include "korvane_export.h"

// A row of the I/O standards panel, made and freed by that panel.
struct RPT_IO_STANDARD_ROW
{
    int dedicated_input_pins = 0;
    int bank1_pins = 0;
    int bank2_pins = 0;
    int total = 0;
    bool named = false;
    std::string io_standard;
    std::string vref;
    RPT_IO_STANDARD_ROW();
};
// A row of the I/O supply (VCC and GND) panels, kept by value; currents in
// mA, bank -1 when the group's pads name none.
struct RPT_IO_GROUP_ROW
{
    int used = 0;
    int available = 0;
    int current = 0;
    int max_current = 0;
    int bank = -1;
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
