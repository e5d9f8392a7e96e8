/*
 * Checks how KHD_UTILS::process_preserved_clock_regions records the clock region of an input port
 * of the child partition and compares it on later runs. The tests build the split design, bind it,
 * lay routing elements from the clock driver to a register and run the step at a chosen snapshot.
 * The result is a PRESERVED_CLOCK_REGION trait on the port atom, and a 20808 warning when the
 * routing has since moved. Atoms and ports are added before bind(), nets and chains after it.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_routing_split_fixture.h"
#include "khd_state_sys.h"
#include "khd_utils_clock_sys.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"

namespace
{
// The warning spells a region with spaces, as in "X10 Y4 X12 Y7", while the trait stores the same
// region with underscores.
std::string region_warning(const std::string &compiled, const std::string &current)
{
    return msg_format_line(MSG_POST_TYPE_WARNING, 20808,
                           "The clock input \"in1\" to the preserved partition \"c\" was compiled with the clock "
                           "region \"" +
                               compiled + "\", which is different than the current clock region \"" + current +
                               "\". This may cause timing closure problems.");
}
const std::string *region_of(const CDB_ATOM_NODE *node) { return node->find_trait_text("PRESERVED_CLOCK_REGION"); }
// Moving to a later current snapshot needs the flat block loaded at one.
void as_loaded_at_synthesized(KHD_DESIGN &design)
{
    KDB_STATE &flat = *design.get_flat_state().get_kdb_state();
    KDB_PATH path = flat.get_path();
    path.set_snapshot("synthesized");
    flat.set_path(path);
}
} // namespace

TEST(KhdPreservedClockRegions, RecordsTheRegionOnceRoutedAndWarnsWhenItMoves)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    // in3 feeds only a local load; in4 has no driver.
    CDB_ATOM_NODE *drv4 = d.node(*d.top, "drv4", 0, 1);
    CDB_ATOM_BOUNDARY_PORT *in3 = d.port("in3", CDB_PORT_DIRECTION_INPUT);
    d.top->connect(drv4->oterms()[0], d.bb->get_input_pin(in3));
    CDB_ATOM_NODE *local = d.node(*d.child, "local", 1, 0, false);
    d.child->connect(in3->get_inner_oterm(), local->iterms()[0]);
    CDB_ATOM_BOUNDARY_PORT *in4 = d.port("in4", CDB_PORT_DIRECTION_INPUT);
    d.bind();
    const int root = d.net(d.drv2->oterms()[0]);
    // The region is the bounding box of the 659 elements, low corner first: (10, 4) and (12, 7)
    // give X10_Y4_X12_Y7. The 311 element at (50, 50) has no part in it.
    const int last = d.chain(root, {d.re(659, 10, 4), d.re(311, 50, 50), d.re(659, 12, 7)});
    d.sink(last, d.creg->iterms()[0]);
    d.sink(d.chain(d.net(drv4->oterms()[0]), {d.re(659, 1, 1)}), local->iterms()[0]);

    KHD_DESIGN &design = *d.f.design;
    as_loaded_at_synthesized(design);
    design.get_db_utils().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    msg_clear_recorded();
    KHD_UTILS::process_preserved_clock_regions(design);
    // At PLACED the routing elements are already there, yet nothing may be recorded; the same call
    // after the move to ROUTED sets the trait.
    EXPECT_EQ(region_of(d.in1), nullptr);

    design.get_db_utils().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    KHD_UTILS::process_preserved_clock_regions(design);
    ASSERT_NE(region_of(d.in1), nullptr);
    EXPECT_EQ(*region_of(d.in1), "X10_Y4_X12_Y7");
    EXPECT_EQ(region_of(in3), nullptr);
    EXPECT_EQ(region_of(in4), nullptr);
    EXPECT_TRUE(msg_recorded().empty());

    // Kept with the child's netlist through a save and reload.
    std::string bytes;
    ASSERT_TRUE(d.child->write_bytes(bytes));
    CDB_ATOM_NETLIST reloaded;
    ASSERT_TRUE(reloaded.read_bytes(bytes));
    EXPECT_EQ(*region_of(reloaded.find_atom("in1")), "X10_Y4_X12_Y7");

    // A second run without changes is silent.
    KHD_UTILS::process_preserved_clock_regions(design);
    EXPECT_TRUE(msg_recorded().empty());

    // The clock now also spreads to (20, 20); the partition is preserved.
    d.child->set_modifiable(false);
    // Branches from the same root, so the box grows to (10, 4) and (20, 20). The warning compares
    // this with the stored trait, which keeps its old value.
    d.chain(root, {d.re(659, 20, 20)});
    KHD_UTILS::process_preserved_clock_regions(design);
    EXPECT_EQ(posted_lines_with_subs(), std::vector<std::string>{region_warning("X10 Y4 X12 Y7", "X10 Y4 X20 Y20")});
    EXPECT_EQ(*region_of(d.in1), "X10_Y4_X12_Y7");

    // The source no longer drives a global input.
    msg_clear_recorded();
    d.creg->iterms()[0]->set_global(false);
    KHD_UTILS::process_preserved_clock_regions(design);
    EXPECT_EQ(posted_lines_with_subs(), std::vector<std::string>{region_warning("X10 Y4 X12 Y7", "N/A")});
}

TEST(KhdPreservedClockRegions, DieWithoutRoutingDataIsAnInternalError)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    d.bind();
    DYGR_DIE_INFO *dygr = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
    // The flag sits on the current device and not on this design, so it is cleared again before
    // the last call, which must then complete.
    dygr->set_route_info_absent(true);
    EXPECT_INTERNAL_ERROR(KHD_UTILS::process_preserved_clock_regions(*d.f.design), "rt_info");
    dygr->set_route_info_absent(false);
    KHD_UTILS::process_preserved_clock_regions(*d.f.design);
}

TEST(KhdPreservedClockRegions, RegionNameOfANetworkWithoutDeepestSclksIsEmpty)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    d.bind();
    d.sink(d.chain(d.net(d.drv2->oterms()[0]), {d.re(311, 3, 3)}), d.creg->iterms()[0]);
    const CDB_ATOM_ITERM &pin = *d.bb->get_input_pin(d.in1);
    EXPECT_EQ(KHD_UTILS::compute_clock_region_name(d.flat(), kvfixtures::toy_route_info(), pin), "");
    KHD_UTILS::CLOCK_REGION_CACHE cache;
    // The lookup yields a value rather than nullopt and leaves an entry in the cache, so a network
    // without a 659 element is still a remembered result.
    EXPECT_EQ(KHD_UTILS::get_preserved_clock_region_of_source(cache, d.flat(), kvfixtures::toy_route_info(), pin),
              std::optional<std::string>(""));
    EXPECT_EQ(cache.size(), 1u);
}

TEST(KhdPreservedClockRegions, PartitionsThatAreNotUserVisibleAreNotVisited)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    d.bind();
    // A 659 element exists at (2, 2), so the missing trait at the end comes from the skipped
    // partition and not from a lack of routing.
    d.sink(d.chain(d.net(d.drv2->oterms()[0]), {d.re(659, 2, 2)}), d.creg->iterms()[0]);
    KHD_DESIGN &design = *d.f.design;
    as_loaded_at_synthesized(design);
    design.get_db_utils().set_current_snapshot(KHD_SNAPSHOT::FINALIZED, false, false);
    // Without its PARTITION assignment the child is not user-visible.
    d.child_partition().get_instance_name()->remove_option(1810);
    ASSERT_FALSE(d.child_partition().is_user_visible());
    KHD_UTILS::process_preserved_clock_regions(design);
    EXPECT_EQ(region_of(d.in1), nullptr);
}
