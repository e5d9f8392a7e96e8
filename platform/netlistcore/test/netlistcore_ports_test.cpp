#include <gtest/gtest.h>

#include "elementnames/elementnames.h"
#include "interner/interner.h"
#include "netlistcore/netlistcore.h"

TEST(NetlistPorts, TerminalsByPositionAndTheirPortSymbols)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_BOUNDARY_PORT *port = nl.add_boundary_port("in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    lut->add_iterm();
    lut->add_iterm(dsym_get_max_enum(DSYM_DB_INPUT_PORT_TYPE));
    lut->add_oterm();
    lut->remove_iterm(0);

    EXPECT_EQ(lut->get_input_term(0), nullptr); // an empty slot
    ASSERT_NE(lut->get_input_term(1), nullptr);
    EXPECT_EQ(lut->get_input_term(1)->get_port_index(), 1);
    for (int past : {2, -1, 1 << 30})
    {
        EXPECT_EQ(lut->get_input_term(past), nullptr) << past;
        EXPECT_EQ(lut->get_output_term(past - 1 < 0 ? past : past - 1), nullptr) << past;
    }
    EXPECT_EQ(lut->get_input_term(1)->get_port_symbol().name(), "UNNAMED_INPUT");
    EXPECT_EQ(lut->get_output_term(0)->get_port_symbol().name(), "DATAOUT");
    EXPECT_EQ(port->get_inner_oterm()->get_port_symbol().name(), "BOUNDARY_PORT");
    EXPECT_EQ(port->get_inner_oterm()->get_port_symbol(), dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, 3));
}
