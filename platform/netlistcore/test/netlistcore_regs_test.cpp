#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_regs.h"

TEST(NetlistcoreRegs, PowerUpAndTerminalFlagsTravelWithTheStoredNetlist)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *reg = nl.add_node("reg", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_ITERM *clear = reg->add_iterm(CDB_REGISTER_PORT_CLEAR);
    CDB_ATOM_ITERM *preset = reg->add_iterm(CDB_REGISTER_PORT_PRESET);
    EXPECT_TRUE(cdb_is_register(reg));
    EXPECT_FALSE(cdb_is_register(lut));
    EXPECT_FALSE(cdb_is_power_up_high(reg));
    EXPECT_EQ(cdb_get_iterm_flags(clear), 0u);
    cdb_set_power_up_high(reg, true);
    cdb_set_iterm_flags(clear, CDB_ITERM_FLAG_EXTERNAL);

    std::string bytes;
    ASSERT_TRUE(nl.write_bytes(bytes));
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const CDB_ATOM_NODE *r = back.find_atom("reg");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(cdb_is_power_up_high(r));
    EXPECT_EQ(cdb_get_iterm_flags(clear), CDB_ITERM_FLAG_EXTERNAL);
    EXPECT_EQ(cdb_get_iterm_flags(preset), 0u);
}

TEST(NetlistcoreStoredNets, ConnectionsInsideTheNetlistSurviveAReload)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *pin = nl.add_node("pin", CDB_ATOM_TYPE_IO_PAD);
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *reg = nl.add_node("reg", CDB_ATOM_TYPE_REGISTER);
    ASSERT_TRUE(nl.connect(pin->add_oterm(), lut->add_iterm()));
    reg->add_iterm();
    ASSERT_TRUE(nl.connect(lut->add_oterm(), reg->add_iterm(CDB_REGISTER_PORT_CLEAR)));
    std::string bytes;
    ASSERT_TRUE(nl.write_bytes(bytes));
    EXPECT_EQ(bytes, "atoms 3 first 0\n29 3 pin\n202 3 lut\n31 3 reg\nnets 2\n0 0 0 1 0 0\n1 0 0 2 1 6\n");

    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const CDB_ATOM_NODE *r = back.find_atom("reg");
    const CDB_ATOM_ITERM *clear = r->get_input_term_by_type(CDB_REGISTER_PORT_CLEAR);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->get_index(), 1);
    ASSERT_NE(clear->get_raw_source(), nullptr);
    EXPECT_EQ(clear->get_raw_source()->get_atom()->get_name(), "lut");
    std::string again;
    ASSERT_TRUE(back.write_bytes(again));
    EXPECT_EQ(again, bytes);

    // Malformed sections and connections to partition crossings are refused.
    for (const char *bad : {"atoms 1 first 0\n202 1 a\nnets 1\n0 0 0 5 0 0\n",
                            "atoms 1 first 0\n202 1 a\nnets 1\n0 5000 0 0 0 0\n",
                            "atoms 2 first 0\n2 2 bb\n202 1 a\nnets 1\n0 0 0 1 0 0\n",
                            "atoms 1 first 0\n202 1 a\nnets 0\ntraits 0\n"})
    {
        CDB_ATOM_NETLIST n;
        EXPECT_FALSE(n.read_bytes(bad)) << bad;
    }
}
