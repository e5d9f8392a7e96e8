// What the RAM utility keeps of a RAM atom: port shapes (falling back to the
// content view), and the slice's bit and address range.
#include <gtest/gtest.h>

#include <utility>

#include "atomutils/atomutils_names.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"

TEST(CutRamUtil, ContentViewPortsAndSlices)
{
    // The slice data is static and outlives a single test, so it is cleared on entry and again at
    // the end.
    CUT_RAM_UTIL::clear_slice_info();
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|m\n");
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *ram = netlist.add_node("ram", CDB_ATOM_TYPE_RAM, nullptr);
    // A terminal of another port type sits between q0 and q1, so that a position among all outputs
    // would differ from a position within the type.
    CDB_ATOM_OTERM *q0 = ram->add_oterm(CDB_RAM_PORT_A_DATAOUT);
    CDB_ATOM_OTERM *other = ram->add_oterm(CDB_RAM_PORT_B_DATAOUT);
    CDB_ATOM_OTERM *q1 = ram->add_oterm(CDB_RAM_PORT_A_DATAOUT);
    // With neither a shape nor a content view the last address is -1.
    EXPECT_EQ(CUT_RAM_UTIL::get_last_address(ram, CDB_RAM_PORT_B), -1);
    // A port's shape: that of the content view until set.
    CUT_RAM_UTIL::set_content(ram, std::vector<bool>(12), {CDB_RAM_PORT_B, 4, 15, 1});
    // The view reads port, first address, last address, width: 15 - 4 + 1 = 12 addresses of one
    // bit, which matches the 12 content bits.
    EXPECT_EQ(CUT_RAM_UTIL::get_first_address(ram, CDB_RAM_PORT_B), 4);
    EXPECT_EQ(CUT_RAM_UTIL::get_last_address(ram, CDB_RAM_PORT_B), 15);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(ram, CDB_RAM_PORT_B), 1u);
    // The view was given for port B only, so port A still has no width.
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(ram, CDB_RAM_PORT_A), 0u);
    // The shape reads width, first address, last address. Six addresses of two bits and four
    // addresses of three bits both cover the same 12 bits, and a shape that is set wins over the
    // view.
    CUT_RAM_UTIL::set_port_shape(ram, CDB_RAM_PORT_A, 2, 0, 5);
    CUT_RAM_UTIL::set_port_shape(ram, CDB_RAM_PORT_B, 3, 0, 3);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(ram, CDB_RAM_PORT_A), 2u);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(ram, CDB_RAM_PORT_B), 3u);
    EXPECT_EQ(CUT_RAM_UTIL::get_last_address(ram, CDB_RAM_PORT_B), 3);

    CDB_RAM_SLICE_INFO slice("m", 16, 4);
    EXPECT_GT(slice.get_first_address(), slice.get_last_address()); // covers nothing yet
    slice.set_bit_number(3);
    slice.set_address_range(8, 15);
    // The slice is stored against an output terminal, so each output of the atom can have its own.
    CUT_RAM_UTIL::set_slice_info(q1, slice);
    const CDB_RAM_SLICE_INFO back = CUT_RAM_UTIL::get_slice_info(ram, q1);
    EXPECT_EQ(back.get_bit_number(), 3u);
    EXPECT_EQ(back.get_first_address(), 8);
    EXPECT_EQ(back.get_last_address(), 15);
    EXPECT_EQ(CUT_RAM_UTIL::get_logical_name(ram), nullptr);
    HDB_INSTANCE_NAME *logical = &tree.instance("top|m");
    CUT_RAM_UTIL::set_slice_logical_name(q1, logical);
    // The atom has no name of its own here; the answer comes from the one slice that has been
    // given a name.
    EXPECT_EQ(CUT_RAM_UTIL::get_logical_name(ram), logical);

    // Literal indices count the terminals of the same port type.
    EXPECT_EQ(cdb_get_literal_index(q0), 0);
    EXPECT_EQ(cdb_get_literal_index(other), 0);
    EXPECT_EQ(cdb_get_literal_index(q1), 1);
    EXPECT_TRUE(cdb_is_ram_atom(ram));
    // The node type stays RAM; the flag alone takes the atom out of the RAM atoms.
    ram->set_lutram(true);
    EXPECT_FALSE(cdb_is_ram_atom(ram));
    ram->set_lutram(false);

    // Bits used: one per address of the slice.
    EXPECT_EQ(CUT_RAM_UTIL::get_ram_bits_used_in_atom(ram, q1), 8);
    EXPECT_EQ(CUT_RAM_UTIL::get_ram_bits_used_in_atom(ram, q0), 0);
    // Target block type: the location's element, else the block type.
    EXPECT_EQ(CUT_RAM_UTIL::get_target_block_type(ram), CDB_RAM_BLOCK_TYPE_AUTO);
    CUT_RAM_UTIL::set_block_type(ram, CDB_RAM_BLOCK_TYPE_LARGE);
    EXPECT_EQ(CUT_RAM_UTIL::get_target_block_type(ram), CDB_RAM_BLOCK_TYPE_LARGE);
    // The block type is still LARGE during the loop, so answers that change with the element show
    // that the location wins. Only the first entry spells out std::pair; the others take their
    // type from it.
    for (const auto &[element, type] : {std::pair{261, 0}, {262, 1}, {25, 1}, {263, 2}})
    {
        ram->set_location_element(element);
        EXPECT_EQ(CUT_RAM_UTIL::get_target_block_type(ram), type) << element;
    }
    // These are the answers while nothing has been set; the values stored next differ from them so
    // that a lost write would show.
    EXPECT_EQ(CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(ram), 1);
    EXPECT_EQ(CUT_RAM_UTIL::get_mixed_port_feed_through_mode(ram), 2);
    CUT_RAM_UTIL::set_ecc_pipeline_stage_enabled(ram, 0);
    CUT_RAM_UTIL::set_mixed_port_feed_through_mode(ram, 1);
    CUT_RAM_UTIL::set_logical_width(ram, CDB_RAM_PORT_B, 16);
    EXPECT_EQ(CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(ram), 0);
    EXPECT_EQ(CUT_RAM_UTIL::get_mixed_port_feed_through_mode(ram), 1);
    EXPECT_EQ(CUT_RAM_UTIL::get_logical_width(ram, CDB_RAM_PORT_B), 16u);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(ram, CDB_RAM_PORT_B), 3u); // the shape stays

    CUT_RAM_UTIL::clear_slice_info();
    // Clearing drops the port shapes along with the slices: the width of port A was 2 and is 0
    // again.
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(ram, CDB_RAM_PORT_A), 0u);
}
