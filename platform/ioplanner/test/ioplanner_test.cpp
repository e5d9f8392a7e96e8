/*
 * Runs one plan over a small netlist, then a forced failure, then the Tcl commands that report and
 * drop the loaded flag. The parts build on each other: the Tcl checks expect the flag that the
 * earlier plans set. Driver and planner state is process-wide, so the test resets both at its
 * start and at its end.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include "chipstate/chipstate.h"
#include "ioplanner/ioplanner.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "placeroute/fdrgn_engine.h"

// Three I/O atoms on a default 8 x 8 grid, one already on a pin: the others
// take the free pins in pin order.
TEST(IoPlanner, IoAtomsTakeTheFreePinsInOrder)
{
    fdrgn_reset_for_test();
    PCC_PERIPH_FLOW::reset_for_test();
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\n");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *a = kvfixtures::add_atom(*nl, "a", CDB_ATOM_TYPE_IO_PAD, 0, 1);
    CDB_ATOM_NODE *b = kvfixtures::add_atom(*nl, "b", CDB_ATOM_TYPE_IO_PAD, 0, 1);
    CDB_ATOM_NODE *c = kvfixtures::add_atom(*nl, "c", CDB_ATOM_TYPE_IO_PAD, 1, 0);
    CDB_CHIP_DB_ENTRY chip;
    ASSERT_TRUE(fdrgn_initialize_with_netlist(nl.get(), &chip));
    // The middle atom holds the first pin, so a correct plan has to leave b alone and skip PIN_1
    // for a.
    b->set_location_index(fdrgn_find_site("PIN_1"));
    EXPECT_FALSE(PCC_PERIPH_FLOW::all_periphery_atoms_are_placed());
    EXPECT_FALSE(PCC_PERIPH_FLOW::is_loaded());

    bool planned = false;
    bool placed = false;
    PCC_PERIPH_FLOW::plan(planned, placed);
    EXPECT_TRUE(planned);
    EXPECT_TRUE(placed);
    EXPECT_EQ(fdrgn_location_name(a->get_location_index()), "PIN_2");
    EXPECT_EQ(fdrgn_location_name(b->get_location_index()), "PIN_1");
    EXPECT_EQ(fdrgn_location_name(c->get_location_index()), "PIN_3");
    EXPECT_TRUE(PCC_PERIPH_FLOW::is_loaded());

    // A failing planner plans nothing.
    PCC_PERIPH_FLOW::set_step_failure("plan", true);
    // Both flags are still true from the first plan, so false here shows that plan overwrites
    // them, even though the atoms remain on their pins.
    PCC_PERIPH_FLOW::plan(planned, placed);
    EXPECT_FALSE(planned);
    EXPECT_FALSE(placed);

    // The placer's package answers whether it is loaded and unloads it.
    Tcl_Interp *interp = Tcl_CreateInterp();
    // This bare interpreter has not been through the platform's setup, so the package is provided
    // by hand.
    ASSERT_EQ(pcc_provide_tcl_package(interp), 0);
    ASSERT_EQ(Tcl_Eval(interp, "package require iofitpkg; periph_placer_loaded"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "1");
    // The script's result is that of its last command, the query after the unload.
    ASSERT_EQ(Tcl_Eval(interp, "unload_periph_placer; periph_placer_loaded"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "0");
    Tcl_DeleteInterp(interp);
    // Clears the forced "plan" failure, which would otherwise reach later tests.
    PCC_PERIPH_FLOW::reset_for_test();
    // The driver was given a raw pointer to nl, so it is reset while nl still exists.
    fdrgn_reset_for_test();
}
