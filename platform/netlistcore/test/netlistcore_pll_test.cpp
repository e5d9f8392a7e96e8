/*
 * Checks how PLL atoms are recognised by their type number and how the feedback divider is worked
 * out from the cell data. The divider comes from a single value on a fractional PLL and from two
 * counter halves and a bypass switch on an I/O PLL.
 */
#include <gtest/gtest.h>

#include "atomutils/cut_ffpll_info.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_pll.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_pll.h"

// The kinds may overlap: type 289 is both a CMU fPLL and an fPLL source. Three different types
// count as I/O PLLs, and 202, a LUT, is none of the kinds.
TEST(NetlistCorePll, KindTestsByAtomType)
{
    CDB_ATOM_NETLIST netlist;
    const struct
    {
        int type;
        bool iopll, cmu_fpll, fpll_source, clk_delay_ctrl;
    } cases[] = {
        {95, true, false, false, false},   {248, true, false, false, false}, {372, true, false, false, false},
        {289, false, true, true, false},   {740, false, false, false, true}, {202, false, false, false, false},
    };
    for (const auto &c : cases)
    {
        const CDB_ATOM_NODE *atom = netlist.add_node("a" + std::to_string(c.type), c.type);
        EXPECT_EQ(atom->is_iopll(), c.iopll) << c.type;
        EXPECT_EQ(atom->is_cmu_fpll(), c.cmu_fpll) << c.type;
        EXPECT_EQ(atom->is_fpll_source(), c.fpll_source) << c.type;
        EXPECT_EQ(atom->is_clk_delay_ctrl(), c.clk_delay_ctrl) << c.type;
    }
}

TEST(NetlistCorePll, FeedbackDividerOfAFractionalOrAnIoPll)
{
    CDB_ATOM_NETLIST netlist;
    CGA_INTERFACE *cga = cga_current_interface();
    CDB_ATOM_NODE *fpll = netlist.add_node("fpll", CDB_ATOM_TYPE_CMU_FPLL);
    CDB_ATOM_NODE *iopll = netlist.add_node("iopll", CDB_ATOM_TYPE_IOPLL);
    CDB_ATOM_NODE *lut = netlist.add_node("lut", 202);
    // The -1 shows that a refused call leaves the caller's value alone; both PLLs are refused
    // while they carry no counter data.
    int m = -1;
    EXPECT_FALSE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(fpll, m));
    EXPECT_FALSE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(iopll, m));
    EXPECT_EQ(m, -1);
    cga->set_int_data(fpll, CGA_INT_CMU_FPLL_M_CNT_DIV, 40);
    cga->set_bool_data(iopll, CGA_BOOL_IOPLL_M_CNT_BYPASS_EN, false);
    // The divider is the sum of the high and low counts, 6 + 5 = 11.
    cga->set_int_data(iopll, CGA_INT_IOPLL_M_CNT_HI_DIV, 6);
    cga->set_int_data(iopll, CGA_INT_IOPLL_M_CNT_LO_DIV, 5);
    // The LUT gets the same data as the fractional PLL and is still refused, so the atom type
    // decides before the data does.
    cga->set_int_data(lut, CGA_INT_CMU_FPLL_M_CNT_DIV, 40);
    EXPECT_TRUE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(fpll, m));
    EXPECT_EQ(m, 40);
    EXPECT_TRUE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(iopll, m));
    EXPECT_EQ(m, 11);
    // A bypassed counter divides by 1, whatever its two halves hold; they are still 6 and 5 here.
    cga->set_bool_data(iopll, CGA_BOOL_IOPLL_M_CNT_BYPASS_EN, true);
    EXPECT_TRUE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(iopll, m));
    EXPECT_EQ(m, 1);
    m = -1;
    EXPECT_FALSE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(lut, m));
    EXPECT_EQ(m, -1);
}
