#pragma once
// The timing netlist of the current snapshot, as the stage commits see it:
// removed from disk when the commit does not write a new one.
#include <string>

// The timing netlist's snapshot must be the expected one (an internal error
// otherwise); it is then deleted from disk.
void fit2_delete_timing_netlist_of(const std::string &expected_snapshot);
