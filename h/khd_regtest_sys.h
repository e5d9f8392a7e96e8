#pragma once
// The assignment regression dump: a sorted text picture of the assignments
// listed in "assignments.rin", recorded as regression values.
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "korvane_export.h"
#include "settingsbook/settingsbook.h"

class HDB_ASSIGNMENT;
class KHD_DESIGN;

// The variables "assignments.rin" lists.
struct KHD_API KHD_REGTEST_LISTS
{
    std::vector<std::pair<int, ACF_VARIABLE_TYPE_ENUM>> global; // (section type, variable), file order
    std::vector<ACF_VARIABLE_TYPE_ENUM> instance;
    std::vector<ACF_VARIABLE_TYPE_ENUM> multi_instance;

    bool empty() const { return global.empty() && instance.empty() && multi_instance.empty(); }
    bool is_listed(int variable) const;
};

// Reads "assignments.rin" text into lists. Lines are read whole, whatever
// their length. False after the debug line of the first malformed line
// (file_name and line number in it); the lists then hold what came before.
KHD_API bool khd_regtest_parse_assignments_rin(std::istream &in, const std::string &file_name,
                                               KHD_REGTEST_LISTS &lists);

// "<name> = <value> <source> <target> <param> <library>", each field empty
// when the assignment has none.
KHD_API std::string khd_regtest_assignment_line(const HDB_ASSIGNMENT &assignment);

// Records the dump of the design under "TST_KHD_ASSIGNMENTS" in regression
// mode (or when the reread debug switch is on and "assignments.rin" exists).
// A missing or malformed "assignments.rin" is an internal error.
KHD_API void khd_regtest_assignments(KHD_DESIGN &design);

// Forgets the lists read from "assignments.rin", so that the next dump reads
// the file again. For tests: a run reads the file once.
KHD_API void khd_regtest_forget_lists();
