#include "fit2_timing_netlist.h"

#include "fit2_msg.h"
#include "timingnetlist/timingnetlist.h"

void fit2_delete_timing_netlist_of(const std::string &expected_snapshot)
{
    // The timing netlist manager keeps no current snapshot of its own: the
    // stored netlists are the stage's, and all of them go.
    fit2_debug_printf(MSG_D_LEVEL_2, "Deleting the timing netlist of snapshot %s from disk",
                      expected_snapshot.c_str());
    TDB_MANAGER::get()->delete_tdb_netlist_from_disk();
}
