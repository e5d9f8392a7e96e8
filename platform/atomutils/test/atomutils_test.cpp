/*
 * Checks helpers that answer questions about single atoms, on small netlists built in memory. They
 * cover the coplaced mark, the core and hierarchy classification by atom type, and the search for
 * a LUT's one connected input. Each test builds its own netlist, so no state passes between them.
 */
#include <string>

#include <gtest/gtest.h>

#include "atomutils/atomutils.h"
#include "netlistcore/netlistcore_io.h"

namespace
{
TEST(AtomUtils, CoplacedRegistersAreMarkedRegisters)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *reg = nl.add_node("reg", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    EXPECT_FALSE(CUT_ATOM_UTIL::is_coplaced_reg(reg));
    CUT_ATOM_UTIL::set_coplaced_reg(*reg, true);
    // The mark is set on a LUT as well, yet the query stays false for it: it counts on registers
    // alone.
    CUT_ATOM_UTIL::set_coplaced_reg(*lut, true);
    EXPECT_TRUE(CUT_ATOM_UTIL::is_coplaced_reg(reg));
    EXPECT_FALSE(CUT_ATOM_UTIL::is_coplaced_reg(lut));
    EXPECT_FALSE(CUT_ATOM_UTIL::is_coplaced_reg(nullptr));
    CUT_ATOM_UTIL::set_coplaced_reg(*reg, false);
    EXPECT_FALSE(CUT_ATOM_UTIL::is_coplaced_reg(reg));
}

TEST(AtomUtils, PeripheryAndHierarchyAtoms)
{
    struct CASE
    {
        int type;
        bool core;
        bool hierarchical;
    };
    // Hierarchical atoms still count as core here, while the I/O and HSSI rows are neither.
    const CASE cases[] = {
        {CDB_ATOM_TYPE_LUT, true, false},          {CDB_ATOM_TYPE_REGISTER, true, false},
        {CDB_ATOM_TYPE_IO_PAD, false, false},      {CDB_ATOM_TYPE_IO_IBUF, false, false},
        {CDB_ATOM_TYPE_IO_REGISTER, false, false}, {CDB_ATOM_TYPE_HSSI_RX_PMA, false, false},
        {CDB_ATOM_TYPE_BLACKBOX, true, true},      {CDB_ATOM_TYPE_BOUNDARY_PORT, true, true},
    };
    CDB_ATOM_NETLIST nl;
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.type);
        const CDB_ATOM_NODE *atom = nl.add_node("a" + std::to_string(c.type), c.type);
        EXPECT_EQ(CUT_ATOM_UTIL::can_be_in_core(atom), c.core);
        EXPECT_EQ(CUT_ATOM_UTIL::is_hierarchical(atom), c.hierarchical);
    }
    EXPECT_FALSE(CUT_ATOM_UTIL::can_be_in_core(nullptr));
    EXPECT_FALSE(CUT_ATOM_UTIL::is_hierarchical(nullptr));
}

TEST(AtomUtils, WireLutInputIsTheOneConnectedInput)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *drv = nl.add_node("drv", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_OTERM *q = drv->add_oterm();
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_ITERM *a = lut->add_iterm();
    CDB_ATOM_ITERM *b = lut->add_iterm();
    EXPECT_EQ(CUT_LCELL_UTIL::get_wire_lut_iterm(lut), nullptr); // nothing connected
    // The second input is connected first, so the answer has to come from the connection and not
    // from the position.
    nl.connect(q, b);
    EXPECT_EQ(CUT_LCELL_UTIL::get_wire_lut_iterm(lut), b);
    // Both inputs now hang on the same output q, so what counts is connected inputs, not distinct
    // drivers.
    nl.connect(q, a);
    EXPECT_EQ(CUT_LCELL_UTIL::get_wire_lut_iterm(lut), nullptr); // two signals: no wire
    EXPECT_EQ(CUT_LCELL_UTIL::get_wire_lut_iterm(drv), nullptr);
    EXPECT_EQ(CUT_LCELL_UTIL::get_wire_lut_iterm(nullptr), nullptr);

    EXPECT_FALSE(CUT_LCELL_UTIL::atom_is_wire_lut(lut));
    // The LUT has two connected inputs at this point, so atom_is_wire_lut goes by the bit and not
    // by the wiring. The same bit on a register has no effect.
    lut->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    EXPECT_TRUE(CUT_LCELL_UTIL::atom_is_wire_lut(lut));
    drv->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    EXPECT_FALSE(CUT_LCELL_UTIL::atom_is_wire_lut(drv));
}
} // namespace
