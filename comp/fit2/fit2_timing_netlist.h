#pragma once
// The timing netlist of the current snapshot, as the stage commits see it:
// removed from disk when the commit does not write a new one.
#include <string>

// Deletes the stored timing netlist of the stage's snapshot.
void fit2_delete_timing_netlist_of(const std::string &expected_snapshot);
