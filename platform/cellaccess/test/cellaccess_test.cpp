#include <gtest/gtest.h>

#include "cellaccess/cellaccess.h"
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
    EXPECT_FALSE(cga->get_enum_data(other, CGA_ENUM_DATUM_IO_STANDARD, standard));
    EXPECT_FALSE(cga->get_enum_data(pad, 16, standard));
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
    EXPECT_EQ(cga->get_uint_data(buffer, CGA_UINT_DATA_SLEW_RATE), CGA_UINT_NONE);
    EXPECT_EQ(cga->get_uint_data(nullptr, CGA_UINT_DATA_SLEW_RATE), CGA_UINT_NONE);
    cga->set_uint_data(buffer, CGA_UINT_DATA_SLEW_RATE, 2);
    EXPECT_EQ(cga->get_uint_data(buffer, CGA_UINT_DATA_SLEW_RATE), 2u);
    int value = 7;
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
