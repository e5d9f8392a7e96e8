#pragma once
// Stand-in of the suite's usage-data collection: a tool starts collection
// for its run; the collected start records are kept for the process.
#include <string>
#include <vector>

// Starts collecting usage data of the named executable's run.
void tw2_compiler_call_init_data(const std::string &exe_name);
// Starts the fitter's collection (recorded as "korvane_fit").
void tw2_fitter_call_init_data();
// The executables whose collection started, in order (tests read it).
std::vector<std::string> tw2_get_started_collections();
void tw2_clear_collections();
