#include "fit2_timing_netlist.h"

#include "fit2_msg.h"

void fit2_delete_timing_netlist_of(const std::string &expected_snapshot)
{
    // No timing netlist manager is linked into this build: nothing is on disk.
    fit2_debug_printf(MSG_D_LEVEL_2, "No timing netlist of snapshot %s to delete", expected_snapshot.c_str());
}
