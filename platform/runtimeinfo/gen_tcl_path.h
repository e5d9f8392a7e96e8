#pragma once
// The folder of the suite's internal Tcl scripts.
#include <string>

// $KORVANE_TCL_DIR when set, else "<library folder>/tcl".
std::string gen_get_tcl_internal_fullpath();
