// Route assembly bits of edges, blocks by grid point, IC names and the
// output port of a block.
#include <gtest/gtest.h>

#include "routinggraph/dygr_route_asm.h"
#include "routinggraph/routinggraph.h"

// Bit groups are numbered per first node of the edge, in the order its edges are added.
TEST(DygrRouteAsm, EdgeBitGroupsOfTheirDriver)
{
    DYGR_DIE_INFO die(4, 4);
    DYGR_ROUTE_ASM_INFO *info = die.get_route_asm_info();
    ASSERT_EQ(info, die.get_route_asm_info());
    // Node 1 gets groups 0 and 1 for its two edges, while node 5 starts again at 0, even with an
    // empty bit list.
    EXPECT_EQ(info->add_edge_bits(1, 2, {10, 11}), 0);
    EXPECT_EQ(info->add_edge_bits(1, 3, {12}), 1);
    EXPECT_EQ(info->add_edge_bits(5, 2, {}), 0);
    EXPECT_EQ(info->get_destination_bit_group(1, 3), 1);
    // The order of the two nodes matters: 1 to 2 was added, 2 to 1 was not.
    EXPECT_EQ(info->get_destination_bit_group(2, 1), -1);
    const DYGR_ROUTE_ASM_NODE &node = info->get_asm_node(1);
    EXPECT_EQ(node.get_num_bits_in_group(0), 2);
    // Bit 1 of group 0 is the second of {10, 11}; asking for bit 2 runs past the end and gives
    // null.
    EXPECT_EQ(node.get_single_bit(0, 1)->get_flat_address(), 11);
    EXPECT_EQ(node.get_single_bit(0, 2), nullptr);
    // An unknown group and, below, an unknown node both count as having no bits.
    EXPECT_EQ(node.get_num_bits_in_group(7), 0);
    EXPECT_EQ(info->get_asm_node(9).get_num_bits_in_group(0), 0);
    EXPECT_TRUE(info->load_data(""));
    info->set_load_failure(true);
    EXPECT_FALSE(info->load_data(""));
}

TEST(DygrRouteAsm, BlocksAtAPointIcNamesAndOutputPorts)
{
    DYGR_DIE_INFO die(8, 8);
    DYGR_ROUTE_INFO &route = *die.get_route_info();
    // The two blocks differ in z alone, so they share a grid point but remain separate blocks.
    const uint32_t lab0 = die.add_place_block(12, 2, 3, 0);
    const uint32_t lab1 = die.add_place_block(12, 2, 3, 1);
    die.add_place_block(12, 3, 3, 0);
    EXPECT_EQ(die.get_place_info()->get_block_gids_at(2, 3), (std::vector<uint32_t>{lab0, lab1}));
    EXPECT_TRUE(die.get_place_info()->get_block_gids_at(5, 5).empty());

    int kind = 0;
    std::string description;
    std::string name;
    // Nothing is set for this entry yet; the same lookup succeeds after set_icname.
    EXPECT_FALSE(route.get_icname(1, 2, kind, description, name));
    route.set_icname(1, 2, 279, "wire", "ab[12]");
    EXPECT_TRUE(route.get_icname(1, 2, kind, description, name));
    EXPECT_EQ(kind, 279);
    EXPECT_EQ(name, "ab[12]");

    // The kinds tie element 2002, at index 0 and 1, to blocks of element 12 as outputs; 2001 is an
    // input and must not be counted.
    route.add_blc_port_kind(2002, 0, 12, BLC_PORT_TYPE_OUTPUT, "dataout");
    route.add_blc_port_kind(2002, 1, 12, BLC_PORT_TYPE_OUTPUT, "cout");
    route.add_blc_port_kind(2001, 0, 12, BLC_PORT_TYPE_INPUT, "datain");
    // Index 1 is added before index 0 on purpose: it gets the lower gid and so becomes port 0. The
    // last argument places both at z 1, where lab1 is.
    const uint32_t out1 = route.get_global_id(route.add_element(2002, 2, 3, 1, 1, DEV_DIRECTION_INVALID, 1));
    const uint32_t out0 = route.get_global_id(route.add_element(2002, 2, 3, 0, 1, DEV_DIRECTION_INVALID, 1));
    route.add_element(2001, 2, 3, 0, 1, DEV_DIRECTION_INVALID, 1);
    const DYGR_PLACE_INFO &place = *die.get_place_info();
    // The index-th output port of the block by ascending gid.
    EXPECT_EQ(route.get_output_port_id(lab1, 0, 0, place), out1);
    EXPECT_EQ(route.get_output_port_id(lab1, 0, 1, place), out0);
    EXPECT_EQ(route.get_output_port_id(lab1, 0, 2, place), DEV_ILLEGAL_GLOBAL_ID);
    // The block lab0 sits at z 0, where no port elements were added.
    EXPECT_EQ(route.get_output_port_id(lab0, 0, 0, place), DEV_ILLEGAL_GLOBAL_ID);
    // The port out0 is a route element but not a placed block, so it has no output ports.
    EXPECT_EQ(route.get_output_port_id(out0, 0, 0, place), DEV_ILLEGAL_GLOBAL_ID);
    // An id set by hand is returned although lab0 has no port elements of its own.
    route.set_output_port_id(lab0, 3, 0, 77);
    EXPECT_EQ(route.get_output_port_id(lab0, 3, 0, place), 77u);
}
