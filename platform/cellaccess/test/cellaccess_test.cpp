/*
 * Exercises typed atom data stored as trait text, and flag-set and text parameters held in the
 * interface itself. The tests share the one process-wide interface while their netlists are local,
 * so parameters put into the interface outlast the atoms unless forget or clear removes them.
 * Absent and malformed data are checked along with good values.
 */
#include <gtest/gtest.h>

#include "cellaccess/cellaccess.h"
#include "interner/interner.h"
#include "netlistcore/netlistcore.h"
#include "partnames/partnames_io.h"

TEST(CellAccess, EnumDataPerAtomAndDatum)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *pad = netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    CDB_ATOM_NODE *other = netlist.add_node("other", CDB_ATOM_TYPE_IO_PAD);
    CGA_INTERFACE *cga = cga_current_interface();
    cga->set_enum_data(pad, CGA_ENUM_DATUM_IO_STANDARD, DEV_IO_STANDARD_LVDS);

    KTL_ENUM_TYPE<DEV_IO_STANDARD_ENUM> standard;
    ASSERT_TRUE(cga->get_enum_data(pad, CGA_ENUM_DATUM_IO_STANDARD, standard));
    EXPECT_EQ(standard.get(), DEV_IO_STANDARD_LVDS);
    // The datum was set on pad under number 15, so the same number on other and the unset number
    // 16 on pad must both read as absent.
    EXPECT_FALSE(cga->get_enum_data(other, CGA_ENUM_DATUM_IO_STANDARD, standard));
    EXPECT_FALSE(cga->get_enum_data(pad, 16, standard));
    // forget also removes the trait-backed enumeration datum, not just the parameters in the
    // interface's own maps.
    cga->forget(pad);
    EXPECT_FALSE(cga->get_enum_data(pad, CGA_ENUM_DATUM_IO_STANDARD, standard));
    EXPECT_EQ(dstr_get_user_string(DEV_IO_STANDARD_LVDS), "LVDS");
    EXPECT_EQ(dstr_get_user_string(static_cast<DEV_IO_STANDARD_ENUM>(999)), "");
}

TEST(CellAccess, UnsignedDataAllOnesWhenAbsentAndBadStoredTextsReadAsAbsent)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *buffer = netlist.add_node("obuf", 703);
    CGA_INTERFACE *cga = cga_current_interface();
    // Unsigned reads have no success flag, so absence shows as CGA_UINT_NONE, for a null atom too.
    EXPECT_EQ(cga->get_uint_data(buffer, CGA_UINT_DATA_SLEW_RATE), CGA_UINT_NONE);
    EXPECT_EQ(cga->get_uint_data(nullptr, CGA_UINT_DATA_SLEW_RATE), CGA_UINT_NONE);
    cga->set_uint_data(buffer, CGA_UINT_DATA_SLEW_RATE, 2);
    EXPECT_EQ(cga->get_uint_data(buffer, CGA_UINT_DATA_SLEW_RATE), 2u);
    int value = 7;
    // Covers empty text, no digits, a trailing letter, and a number too large for 32 bits
    // (99999999999 is above 4294967295). The traits are written directly because the typed setters
    // take numbers, not text.
    for (const char *bad : {"", "x", "12x", "99999999999"})
    {
        buffer->set_trait_text("cga:enum:19", bad);
        EXPECT_FALSE(cga->get_enum_data(buffer, 19, value)) << bad;
        buffer->set_trait_text("cga:uint:284", bad);
        EXPECT_EQ(cga->get_uint_data(buffer, 284), CGA_UINT_NONE) << bad;
    }
    EXPECT_EQ(value, 7);
    cga_init_for(48);
    EXPECT_EQ(cga->get_family(), 48);
}

TEST(CellAccess, FlagSetAndTextParameters)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *lut = netlist.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *other = netlist.add_node("other", CDB_ATOM_TYPE_LUT);
    CGA_INTERFACE *cga = cga_current_interface();

    CGA_FLAG_SET flags;
    flags.set(2);
    // Flag 88 sits in word 88 / 32 = 2 at bit 88 % 32 = 24, which is the 1u << 24 checked after
    // the read; flag 2 gives 1u << 2 = 4 in word 0.
    flags.set(88);
    flags.set(89); // past the last flag: ignored
    EXPECT_EQ(flags.words[0], 4u);
    EXPECT_TRUE(flags.test(88));
    EXPECT_FALSE(flags.test(89));
    cga->set_flag_set_param(lut, CGA_PARAM_LUTRAM_FLAGS, flags);
    cga->set_text_param(lut, CGA_PARAM_LUTRAM_MIF, "init.mif");

    CGA_FLAG_SET read;
    ASSERT_TRUE(cga->get_flag_set_param(lut, CGA_PARAM_LUTRAM_FLAGS, read));
    EXPECT_EQ(read.words[0], 4u);
    EXPECT_EQ(read.words[2], 1u << 24);
    std::string text = "untouched";
    EXPECT_FALSE(cga->get_text_param(other, CGA_PARAM_LUTRAM_MIF, text));
    EXPECT_EQ(text, "untouched");
    ASSERT_TRUE(cga->get_text_param(lut, CGA_PARAM_LUTRAM_MIF, text));
    EXPECT_EQ(text, "init.mif");

    // Forgetting an atom drops its parameters only.
    cga->set_text_param(other, CGA_PARAM_LUTRAM_MIF, "kept.mif");
    cga->forget(lut);
    EXPECT_FALSE(cga->get_flag_set_param(lut, CGA_PARAM_LUTRAM_FLAGS, read));
    EXPECT_FALSE(cga->get_text_param(lut, CGA_PARAM_LUTRAM_MIF, text));
    EXPECT_TRUE(cga->get_text_param(other, CGA_PARAM_LUTRAM_MIF, text));
    cga->clear();
    EXPECT_FALSE(cga->get_text_param(other, CGA_PARAM_LUTRAM_MIF, text));
}

TEST(CellAccess, TypedDataByDatumAndSymbolTravelWithTheStoredNetlist)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *pll = netlist.add_node("pll", 372);
    CGA_INTERFACE *cga = cga_current_interface();
    cga->set_int_data(pll, 549, -3);
    cga->set_bool_data(pll, 1043, true);
    cga->set_time_data(pll, 78, BIG_TIME(800, BIG_TIME_UNIT_MHZ));
    cga->set_bitvec_data(pll, 29012, {true, false, true});
    cga->set_bool_data(pll, "BOOL_IOPLL_PLL_DLY_0_ENABLE", true);
    cga->set_time_data(pll, "TIME_IOPLL_C_CNT_3_COARSE_DLY", BIG_TIME(150, BIG_TIME_UNIT_PS));

    // The data go through bytes into a second netlist, so the reads below see what was stored, not
    // the atom that was set.
    CDB_ATOM_NETLIST copy;
    std::string bytes;
    ASSERT_TRUE(netlist.write_bytes(bytes));
    ASSERT_TRUE(copy.read_bytes(bytes));
    const CDB_ATOM_NODE *read = copy.find_atom("pll");
    ASSERT_NE(read, nullptr);
    const KSYM ns = KSYM::use_namespace(ksym_get_debug_string(7));
    int i = 0;
    bool b = false;
    BIG_TIME t;
    std::vector<bool> v;
    EXPECT_TRUE(cga->get_int_data(read, 549, i) && i == -3);
    EXPECT_TRUE(cga->get_bool_data(read, 1043, b) && b);
    EXPECT_TRUE(cga->get_time_data(read, 78, t) && t == BIG_TIME(800, BIG_TIME_UNIT_MHZ));
    EXPECT_TRUE(cga->get_bitvec_data(read, 29012, v) && v == (std::vector<bool>{true, false, true}));
    // b is already true from datum 1043; without this reset, a read that answered true but never
    // wrote b would pass.
    b = false;
    EXPECT_TRUE(cga->get_bool_data(read, KSYM::use(ns, "BOOL_IOPLL_PLL_DLY_0_ENABLE"), b) && b);
    EXPECT_TRUE(cga->get_time_data(read, KSYM::use(ns, "TIME_IOPLL_C_CNT_3_COARSE_DLY"), t) &&
                t == BIG_TIME(150, BIG_TIME_UNIT_PS));

    // Missing or malformed data answer false and leave the value alone.
    i = 11;
    EXPECT_FALSE(cga->get_int_data(read, 550, i));
    EXPECT_FALSE(cga->get_bool_data(read, KSYM::use(ns, "BOOL_IOPLL_PLL_DLY_1_ENABLE"), b));
    EXPECT_FALSE(cga->get_bool_data(nullptr, 1043, b));
    // Trait names are spelled out by hand to plant texts that the typed setters would not write:
    // 12x is not an integer, and 012 holds a digit that is no bit.
    pll->set_trait_text("cga:int:550", "12x");
    pll->set_trait_text("cga:bool:7", "yes");
    pll->set_trait_text("cga:time:8", "12");
    pll->set_trait_text("cga:bitvec:9", "012");
    EXPECT_FALSE(cga->get_int_data(pll, 550, i));
    EXPECT_FALSE(cga->get_bool_data(pll, 7, b));
    EXPECT_FALSE(cga->get_time_data(pll, 8, t));
    EXPECT_FALSE(cga->get_bitvec_data(pll, 9, v));
    EXPECT_EQ(i, 11);
    cga->remove_data(pll, "int", 549);
    EXPECT_FALSE(cga->get_int_data(pll, 549, i));
    // remove_data took one datum by kind and number; forget must also clear what is left, such as
    // the time at 78.
    cga->forget(pll);
    EXPECT_FALSE(cga->get_time_data(pll, 78, t));
}
