// Walks across one connection, the pads of both buffer kinds, and the LVDS
// and PLL facts of the clock reports.
#include <gtest/gtest.h>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_pll_util.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_lvds.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_lvds.h"

namespace
{
// Passed as the filter argument of the walks; atoms for which it returns false are left out of the
// result.
bool walk_test_is_register(const CDB_ATOM_NODE *atom) { return atom->is_register(); }
} // namespace

TEST(CutAtomWalks, AcrossOneConnectionByPortTypes)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *src = nl.add_node("src", CDB_ATOM_TYPE_OTHER);
    // Both outputs have type 100, so only the index tells them apart: out_a is 0 and out_b is 1.
    CDB_ATOM_OTERM *out_a = src->add_oterm(100);
    CDB_ATOM_OTERM *out_b = src->add_oterm(100);
    CDB_ATOM_NODE *reg = nl.add_node("reg", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    // ASSERT is used because the lookups below rely on these connections. reg ends up with two
    // inputs of type 8, index 0 fed by out_a and index 1 by out_b, and it loads out_a twice,
    // through types 8 and 9.
    ASSERT_TRUE(nl.connect(out_a, lut->add_iterm(7)));
    ASSERT_TRUE(nl.connect(out_a, reg->add_iterm(8)));
    ASSERT_TRUE(nl.connect(out_a, reg->add_iterm(9)));
    ASSERT_TRUE(nl.connect(out_b, reg->add_iterm(8)));
    const CDB_TRAVERSE flat = CDB_TRAVERSE::FLATTEN;

    // Input side: the driver of the index-th input of the type, of the
    // output type, through the filter.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(reg, 8, 100, 1, false, nullptr, flat), src);
    // This call and the next two miss for different reasons: no driver output of type 101, no
    // third input of type 8, and a filter that rejects src because it isn't a register.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(reg, 8, 101, 0, false, nullptr, flat), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(reg, 8, 100, 2, false, nullptr, flat), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(reg, 8, 100, 0, false, walk_test_is_register, flat),
              nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_iterm_oterm(lut, 7, 100, flat), src);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_iterm_oterm(lut, 6, 100, flat), nullptr);

    // Output side: the loads in fan-out order, each once; by input type.
    std::vector<CDB_ATOM_NODE *> atoms = {src};
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(src, 100, 0, nullptr, flat, atoms);
    EXPECT_EQ(atoms, (std::vector<CDB_ATOM_NODE *>{src, lut, reg}));
    atoms.clear();
    CUT_ATOM_UTIL::get_atoms_via_atom_oterm(src, 100, 0, walk_test_is_register, flat, atoms);
    EXPECT_EQ(atoms, (std::vector<CDB_ATOM_NODE *>{reg}));
    // Only reg has an input of type 9, so lut, the earlier load, has to be passed over. No load
    // has type 5, which gives null, as does a null source.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(src, 100, 9, flat), reg);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(src, 100, 5, flat), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(nullptr, 100, 9, flat), nullptr);
}

TEST(CutAtomWalks, PadsOfBothBuffersAndChannelAndPllFacts)
{
    const auto tree = kvfixtures::build_instance_tree("");
    auto nl = kvfixtures::make_partition_netlist(tree.top_ns());
    const kvfixtures::IO_PIN out = kvfixtures::add_io_pin(*nl, "q", CDB_PORT_DIRECTION_OUTPUT);
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_buffer(out.obuf, true), out.pad);
    const kvfixtures::IO_PIN in = kvfixtures::add_io_pin(*nl, "d", CDB_PORT_DIRECTION_INPUT);
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_buffer(in.ibuf, true), in.pad);

    CGA_INTERFACE &cga = *cga_current_interface();
    CDB_ATOM_NODE *channel = kvfixtures::add_atom(*nl, "ch", CDB_ATOM_TYPE_IO_SERDES_DPA, 0, 0);
    EXPECT_TRUE(cdb_is_io_serdes_dpa(channel));
    // The text is N/A until a width is stored, then the number in decimal. Both calls pass the
    // same family value, so the parameter alone makes the difference.
    EXPECT_EQ(CUT_ATOM_IO::get_lvds_data_width_as_str(channel, static_cast<DEV_FAMILY_ENUM>(50)), "N/A");
    cga.set_int_data(channel, CGA_INT_LVDS_DATA_WIDTH, 10);
    EXPECT_EQ(CUT_ATOM_IO::get_lvds_data_width_as_str(channel, static_cast<DEV_FAMILY_ENUM>(50)), "10");

    CDB_ATOM_NODE *pll = kvfixtures::add_atom(*nl, "old", CDB_ATOM_TYPE_LEGACY_PLL, 0, 0);
    // The second argument is the fallback. A negative number can't be mistaken for a real period,
    // so getting -7 back shows that nothing was read.
    EXPECT_EQ(CUT_PLL_UTIL::get_nominal_vco_period(pll, -7), -7);
    cga.set_int_data(pll, CGA_INT_NOMINAL_VCO_PERIOD, 1250);
    EXPECT_EQ(CUT_PLL_UTIL::get_nominal_vco_period(pll, -7), 1250);
    // The parameter is stored on a channel atom too, and the fallback must still come back: the
    // atom's type has to fit as well.
    cga.set_int_data(channel, CGA_INT_NOMINAL_VCO_PERIOD, 1250);
    EXPECT_EQ(CUT_PLL_UTIL::get_nominal_vco_period(channel, -7), -7) << "no older PLL";
    EXPECT_EQ(CUT_PLL_UTIL::get_nominal_vco_period(nullptr, -7), -7);
}
