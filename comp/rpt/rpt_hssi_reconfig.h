#pragma once
// The reconfiguration cells of the entry journal, as the reconfiguration
// summary reads them.
#include <string>
#include <vector>

#include "korvane_export.h"

// The first six strings of one journal entry of a reconfiguration cell: s[0]
// the component, s[1] its display text, s[2] the interface, s[3] its type,
// s[4] and s[5] the cell's texts.
struct RPT_HSSI_RECONFIG_RECORD
{
    static constexpr int STRING_COUNT = 6;
    std::string s[STRING_COUNT];
};

// The records of the loaded journal in entry order; none (with a debug line)
// when there is no journal.
RPT_API std::vector<RPT_HSSI_RECONFIG_RECORD> rpt_read_hssi_reconfig_records();
