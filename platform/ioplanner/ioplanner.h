#pragma once
// Stand-in of the periphery planner: puts the design's I/O atoms on free
// package pins of the stage driver's grid (platform/placeroute), honouring
// the pins that location assignments fix. Steps answer true on success; each
// can be made to fail for tests.
#include <string>

class PCC_PERIPH_FLOW
{
public:
    static bool pre_plan_blueprint_flow();
    // Places the unplaced I/O atoms in netlist order on the free pins in pin
    // order; planned is false when the planner could not run, placed is
    // whether every I/O atom has a pin afterwards.
    static void plan(bool &planned, bool &placed);
    // Sets up the interactive planning flow (nothing is placed).
    static bool blueprint_init();
    // Every I/O atom of the driver's netlist is on a pin.
    static bool all_periphery_atoms_are_placed();

    // Test hooks: a step ("pre_plan", "plan", "blueprint_init") answers false;
    // the reset forgets the failures and the calls.
    static void set_step_failure(const std::string &step, bool fail);
    static void reset_for_test();
    static int plan_count();
    // The placer is loaded from the first plan until unload.
    static bool is_loaded();
    static void unload();
};

struct Tcl_Interp;
// Provides "iofitpkg" with the commands "periph_placer_loaded" and
// "unload_periph_placer" in the interpreter (the platform package does this
// for every interpreter it initialises); 0 on success.
int pcc_provide_tcl_package(Tcl_Interp *interp);
