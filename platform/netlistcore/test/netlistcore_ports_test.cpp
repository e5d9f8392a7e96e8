/*
 * Checks how terminals are found and marked on atoms. The first test looks terminals up by slot
 * and reads the symbol of their port; the second follows flag words through connecting,
 * disconnecting and setting by hand, and asks atoms about their kind and ports. Slots keep their
 * index when a neighbour is removed, so a lookup may meet a hole and give null.
 */
#include <gtest/gtest.h>

#include <utility>

#include "elementnames/elementnames.h"
#include "interner/interner.h"
#include "netlistcore/netlistcore.h"

TEST(NetlistPorts, TerminalsByPositionAndTheirPortSymbols)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_BOUNDARY_PORT *port = nl.add_boundary_port("in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    lut->add_iterm();
    // The largest value of the enum serves as a port without a name, which is why its symbol below
    // reads UNNAMED_INPUT.
    lut->add_iterm(dsym_get_max_enum(DSYM_DB_INPUT_PORT_TYPE));
    lut->add_oterm();
    // Removing slot 0 leaves a hole and does not shift the other terminal, which keeps index 1.
    lut->remove_iterm(0);

    EXPECT_EQ(lut->get_input_term(0), nullptr); // an empty slot
    ASSERT_NE(lut->get_input_term(1), nullptr);
    EXPECT_EQ(lut->get_input_term(1)->get_port_index(), 1);
    for (int past : {2, -1, 1 << 30})
    {
        EXPECT_EQ(lut->get_input_term(past), nullptr) << past;
        // The LUT has one output against two input slots, so the index is one lower: 2 becomes 1,
        // the first past the end. For -1 the index stays as it is.
        EXPECT_EQ(lut->get_output_term(past - 1 < 0 ? past : past - 1), nullptr) << past;
    }
    EXPECT_EQ(lut->get_input_term(1)->get_port_symbol().name(), "UNNAMED_INPUT");
    EXPECT_EQ(lut->get_output_term(0)->get_port_symbol().name(), "DATAOUT");
    EXPECT_EQ(port->get_inner_oterm()->get_port_symbol().name(), "BOUNDARY_PORT");
    EXPECT_EQ(port->get_inner_oterm()->get_port_symbol(), dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, 3));
}

TEST(NetlistcorePorts, MarksOfTerminalsAndAtoms)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *reg = netlist.add_node("r", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *lut = netlist.add_node("l", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_ITERM *enable = reg->add_iterm(8);
    CDB_ATOM_OTERM *q = reg->add_oterm();
    CDB_ATOM_OTERM *out = lut->add_oterm();
    EXPECT_TRUE(reg->is_register());
    EXPECT_FALSE(reg->is_comb_cell());
    EXPECT_TRUE(lut->is_comb_cell());

    // Connecting marks the input terminal (bit 6); disconnecting clears it.
    EXPECT_FALSE(enable->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED));
    ASSERT_TRUE(netlist.connect(out, enable));
    EXPECT_TRUE(enable->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED));
    // The whole word is compared, so connecting may set no other flag on this terminal.
    EXPECT_EQ(enable->get_flags(), 1u << 6);
    EXPECT_TRUE(cdb_is_connected(out, CDB_TRAVERSE::FLATTEN));
    EXPECT_FALSE(cdb_is_connected(q, CDB_TRAVERSE::FLATTEN));
    EXPECT_FALSE(cdb_is_connected(nullptr, CDB_TRAVERSE::LOCAL));
    netlist.disconnect(enable);
    EXPECT_FALSE(enable->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED));

    // The question goes by port type, not by slot: the register's only input sits in slot 0 but
    // was made with type 8.
    EXPECT_TRUE(reg->has_input_port(8));
    EXPECT_FALSE(reg->has_input_port(30));
    EXPECT_TRUE(reg->has_output_port(0));
    EXPECT_FALSE(reg->has_registered_oterm());
    q->set_registered(true);
    EXPECT_TRUE(reg->has_registered_oterm());

    q->set_flag(CDB_ATOM_OTERM::FLAG_INVERTED);
    // The inversion mark is bit 20 of the flag word, so asking by number finds it too.
    EXPECT_TRUE(q->test_flag(20));
    q->set_flag(CDB_ATOM_OTERM::FLAG_INVERTED, false);
    EXPECT_EQ(q->get_flags(), 0u);
    q->set_flag(40); // outside the word: no effect
    EXPECT_EQ(q->get_flags(), 0u);

    // Either low bit of the flag byte marks an atom taken over unchanged.
    for (const auto &[byte, wysiwyg] : {std::pair<uint8_t, bool>{0, false}, {1, true}, {2, true}, {4, false}})
    {
        lut->set_flag_byte(byte);
        EXPECT_EQ(lut->is_wysiwyg(), wysiwyg) << int(byte);
    }
    // A terminal without an instance name of its own answers with the path of its atom.
    EXPECT_EQ(q->get_string_hpath(), "r");
}
