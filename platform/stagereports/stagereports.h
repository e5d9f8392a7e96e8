#pragma once
// Stand-in of the suite's per-stage report library: the request to reload the
// compilation report after a step changed it. The requests are recorded, and
// in the inter-process mode the front end is told on stdout.
#include <string>
#include <vector>

// Asks the front end to reload the report of the application; answers true.
bool frpt_reload_report(const std::string &app_name);
// The application names of the reload requests so far, in order.
std::vector<std::string> frpt_reload_requests();
void frpt_clear_reload_requests();
