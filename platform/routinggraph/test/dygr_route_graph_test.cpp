/*
 * Exercises the route graph on small hand-made networks: lookup by gid, node id, type and
 * position, edges, partner pairs and clock regions. Further tests cover the toy device as the
 * process-wide current device, and the route forest's walks together with the element queries.
 */
#include <gtest/gtest.h>

#include "kvdevice.h"
#include "partloader/partloader.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/routinggraph.h"
#include "siliconutils/siliconutils.h"
#include "kvtest.h"

namespace
{
TEST(DygrRouteGraph, ElementsEdgesPartnersAndClockRegions)
{
    DYGR_ROUTE_INFO rt(8, 4);
    const uint32_t a = kvfixtures::add_re(rt, 287, 1, 2);
    const uint32_t b = kvfixtures::add_re(rt, 287, 2, 2);
    const uint32_t c = kvfixtures::add_re(rt, 1929, 3, 2, 1);
    // The path makes the edges a to b and b to c, which the fanout and fanin checks below rely on.
    kvfixtures::add_path(rt, {a, b, c});
    // The node id bit on one member must make no difference: the partner is found below through a
    // itself.
    rt.add_fxpi_pair(c, a | DYGR_NODE_ID_BIT);

    EXPECT_EQ(rt.get_num_route_nodes(), 3);
    EXPECT_EQ(rt.get_node_id(b | DYGR_NODE_ID_BIT), rt.get_node_id(b));
    // Each lookup has its own answer for an unknown id: -1 for a node id, null for an element.
    EXPECT_EQ(rt.get_node_id(99), -1);
    EXPECT_EQ(rt.get_route_element(99), nullptr);
    EXPECT_EQ(rt.get_fanouts(a), (std::vector<int>{rt.get_node_id(b)}));
    EXPECT_EQ(rt.get_fanins(c), (std::vector<int>{rt.get_node_id(b)}));
    EXPECT_EQ(rt.gids(287), (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(rt.get_element_types(), (std::vector<int>{287, 1929}));
    // The name holds the element type, then x, y and the index: 1929 at (3, 2) with index 1.
    EXPECT_EQ(rt.get_name(c), "1929:X3Y2I1");
    EXPECT_EQ(rt.find_element(1929, 3, 2, 1), c);
    // Same type and position, but there is no element with index 0.
    EXPECT_EQ(rt.find_element(1929, 3, 2, 0), -1);
    EXPECT_TRUE(rt.has_fxpi_partner(a));
    EXPECT_EQ(rt.get_fxpi_partner(a), c);
    // A node without a partner is its own partner, so has_fxpi_partner is needed to tell the cases
    // apart.
    EXPECT_EQ(rt.get_fxpi_partner(b), b);
    ASSERT_EQ(rt.get_end_itr_fxpi_hash() - rt.get_begin_itr_fxpi_hash(), 1);
    EXPECT_EQ(*rt.get_begin_itr_fxpi_hash(), std::make_pair(c, a));

    // The region covers x 0 to 7 in row 2, which includes a as well, but it is assigned to b
    // alone. Membership comes from the assignment and not from the position, so a stays at -1.
    rt.set_clock_region(b, rt.add_clock_region(0, 2, 7, 2));
    CUT_DEV_CLOCK_REGION_LOOKUP lookup;
    EXPECT_TRUE(lookup.load_clock_region_mapping_from_dygr(nullptr, &rt, DYGR_CLOCK_REGION_INFO::REGION_TYPE_ROW,
                                                           DEV_FAMILY_PELLISH));
    EXPECT_EQ(lookup.get_clock_region(a, &rt), -1);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(lookup.get_clock_region_size(lookup.get_clock_region(b, &rt), x0, y0, x1, y1));
    EXPECT_EQ(std::make_tuple(x0, y0, x1, y1), std::make_tuple(0, 2, 7, 2));
    EXPECT_EQ(CUT_DEV_DRIVER_LOCATION_UTIL().get_driver_location(c, rt), std::make_pair(3, 2));
}

TEST(DygrRouteGraph, ToyDeviceIsTheCurrentDevicesGraph)
{
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_PLH040F1152C1);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), device);
    EXPECT_EQ(kvfixtures::toy_route_info().get_num_columns(), 16);
    // The element table's ownership datum of the device.
    EXPECT_EQ(device->get_basic_info()->get_element_by_enum(3501)->get_int_data(20), 5);
    // The toy device was made the current one, so it is removed again for later tests.
    DMGR_UTILITY::destroy_device();
}

TEST(RouteNets, ForestWalksSkipDeletedNodesAndQueriesFollowTheTables)
{
    CDB_RE_NETWORK f;
    const int r = f.add_root(10);
    const int a = f.add_child(r, 11);
    const int b = f.add_child(r, 12);
    const int a1 = f.add_child(a, 13);
    const int r2 = f.add_root(20);
    // Postorder puts children before their parent and finishes one root's tree before the next:
    // a1, a, b, r, then r2.
    EXPECT_EQ(f.postorder_all(), (std::vector<int>{a1, a, b, r, r2}));
    EXPECT_EQ(f.preorder(r), (std::vector<int>{r, a, a1, b}));
    EXPECT_EQ(f.root_of(a1), r);
    // Deleting marks the node; it then no longer appears among its parent's children.
    f.mark_deleted(b);
    EXPECT_EQ(f.children(r), (std::vector<int>{a}));

    EXPECT_TRUE(CDB_RE_PR_NODE_QUERIES::is_inter_block_element(287));
    EXPECT_TRUE(CDB_RE_PR_NODE_QUERIES::get_is_node_global(nullptr, DEV_FAMILY_DROVENAL, 659));
    EXPECT_EQ(CDB_RE_PR_NODE_QUERIES::get_element_category(1931), "inter-block wire");
    // Gid 5 is in the given set and is therefore not inter-block, although its type 287 is; gid 6
    // with the same type is.
    EXPECT_FALSE(CDB_RE_PR_NODE_QUERIES::is_inter_block_gid(nullptr, {5}, DEV_FAMILY_DROVENAL, 287, 5));
    EXPECT_TRUE(CDB_RE_PR_NODE_QUERIES::is_inter_block_gid(nullptr, {5}, DEV_FAMILY_DROVENAL, 287, 6));
}
} // namespace
