/*
 * Drives the recompile operation's shared flow state through its static calls. One test installs a
 * flow and reads back its answers and its log of runs; the other builds placer hints from a
 * two-atom netlist and looks them up by node. Both clear the flow first and last, because the
 * state outlives a single test.
 */
#include <gtest/gtest.h>

#include "fastrerun/fastrerun.h"
#include "netlistcore/netlistcore.h"

TEST(FastRerun, FlowAnswersWhatWasSet)
{
    RAPID_RECOMPILE_OP::clear_flow();
    EXPECT_FALSE(RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition());
    EXPECT_FALSE(RAPID_RECOMPILE_OP::is_user_rapid_recompile_flow());
    RAPID_RECOMPILE_FLOW flow;
    flow.requested = flow.user_flow = true;
    flow.skippable = {KHD_SNAPSHOT::PLANNED, KHD_SNAPSHOT::PLACED};
    // With this result both run calls below must answer false, yet each stage is still logged,
    // which gives "routed retimed".
    flow.run_result = false;
    RAPID_RECOMPILE_OP::set_flow(flow);
    EXPECT_TRUE(RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition());
    EXPECT_TRUE(RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(KHD_SNAPSHOT::PLACED));
    EXPECT_FALSE(RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(KHD_SNAPSHOT::ROUTED));
    EXPECT_FALSE(RAPID_RECOMPILE_OP::run_rapid_recompile(KHD_SNAPSHOT::ROUTED));
    EXPECT_FALSE(RAPID_RECOMPILE_OP::run_rapid_recompile(KHD_SNAPSHOT::RETIMED));
    EXPECT_EQ(RAPID_RECOMPILE_OP::get_runs(), "routed retimed");
    EXPECT_TRUE(RAPID_RECOMPILE_ASSIGNMENT_MANAGER::check_assignments_for_rapid_recompile(nullptr));
    RAPID_RECOMPILE_OP::clear_flow();
    EXPECT_EQ(RAPID_RECOMPILE_OP::get_runs(), "");
}

TEST(FastRerun, PreviousFitterAtomsCarryPlacerHints)
{
    RAPID_RECOMPILE_OP::clear_flow();
    CDB_ATOM_NETLIST netlist;
    // The two atoms differ only in name: the first is expected to get a hint, the second to look
    // up as null.
    netlist.add_atom("pfit_lut");
    netlist.add_atom("new_lut");
    RAPID_RECOMPILE_OP::build_placer_hint_id_lookup(netlist, "|");
    const RAPID_RECOMPILE_PLACER_HINT *hint = RAPID_RECOMPILE_OP::get_placer_hint(netlist.raw_nodes()[0]);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->from_pfit_netlist());
    EXPECT_EQ(RAPID_RECOMPILE_OP::get_placer_hint(netlist.raw_nodes()[1]), nullptr);
    RAPID_RECOMPILE_OP::clear_flow();
}
