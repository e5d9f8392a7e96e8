/*
 * Checks that a register's power-up level survives writing and reading the netlist, and that flags
 * set on one input terminal stay off its neighbour.
 */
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
    // A register powers up low unless told otherwise, and a terminal starts with an empty flag
    // word.
    EXPECT_FALSE(cdb_is_power_up_high(reg));
    EXPECT_EQ(cdb_get_iterm_flags(clear), 0u);
    cdb_set_power_up_high(reg, true);
    cdb_set_iterm_flags(clear, CDB_ITERM_FLAG_EXTERNAL);

    std::string bytes;
    ASSERT_TRUE(nl.write_bytes(bytes));
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const CDB_ATOM_NODE *r = back.find_atom("reg");
    // The lookup by name gives null when the atom did not come back, so the test stops here before
    // using it.
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(cdb_is_power_up_high(r));
    EXPECT_EQ(cdb_get_iterm_flags(clear), CDB_ITERM_FLAG_EXTERNAL);
    EXPECT_EQ(cdb_get_iterm_flags(preset), 0u);
}
