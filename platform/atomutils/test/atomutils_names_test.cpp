// Flags on all names of an atom and RAM slice names.
#include <gtest/gtest.h>

#include "atomutils/atomutils_names.h"
#include "cellaccess/cellaccess.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

TEST(CutUtil, FlagsReachTheAtomItsTerminalsAndTheirGroups)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|a\ntop|q\ntop|g\n");
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *a = netlist.add_node("a", CDB_ATOM_TYPE_RAM, &tree.instance("top|a"));
    CDB_ATOM_OTERM *q = a->add_oterm(41);
    q->set_instance_name(&tree.instance("top|q"));
    tree.instance("top|q").set_group(&tree.instance("top|g"));
    a->add_oterm(); // no name: skipped
    CUT_UTIL::add_flag_to_all_atom_names(a, 0x10);
    for (const char *p : {"top|a", "top|q", "top|g"})
        EXPECT_TRUE(tree.instance(p).test_flag(0x10)) << p;

    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(a, q).get_logical_name(nullptr), nullptr);
    CUT_RAM_UTIL::set_slice_logical_name(q, &tree.instance("top|g"));
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(a, q).get_logical_name(nullptr), &tree.instance("top|g"));
    CUT_RAM_UTIL::clear_slice_info();
}

TEST(CutRamUtil, SlicesModesAndBlockTypes)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|mem\n");
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *ram = netlist.add_node("ram", CDB_ATOM_TYPE_RAM);
    CDB_ATOM_OTERM *a = ram->add_oterm(41);
    CDB_ATOM_OTERM *b = ram->add_oterm(42);

    // A whole slice keeps a logical instance name set before it.
    CUT_RAM_UTIL::set_slice_logical_name(a, &tree.instance("top|mem"));
    CUT_RAM_UTIL::set_slice_info(a, CDB_RAM_SLICE_INFO("mem", 512, 16, "mem.mif"));
    const CDB_RAM_SLICE_INFO slice = CUT_RAM_UTIL::get_slice_info(ram, a);
    EXPECT_EQ(slice.get_logical_name(nullptr), &tree.instance("top|mem"));
    EXPECT_EQ(slice.get_logical_name_str(), "mem");
    EXPECT_EQ(slice.get_logical_depth(), 512u);
    EXPECT_EQ(slice.get_logical_width(), 16u);
    EXPECT_EQ(slice.get_mif_filename(), "mem.mif");
    // LUT RAM slices come from the same records; an unset one is empty.
    EXPECT_EQ(CUT_LUTRAM_UTIL::get_slice_info(ram, a).get_logical_depth(), 512u);
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(ram, b).get_logical_name_str(), "");

    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, 0, CDB_RAM_FLAG_ROM));
    CUT_RAM_UTIL::set_ram_mode(ram, 0, CDB_RAM_FLAG_ROM);
    EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(ram, 0, CDB_RAM_FLAG_ROM));
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, 1, CDB_RAM_FLAG_ROM));
    CUT_RAM_UTIL::set_ram_mode(ram, 0, CDB_RAM_FLAG_ROM, false);
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, 0, CDB_RAM_FLAG_ROM));

    EXPECT_EQ(CUT_RAM_UTIL::get_block_type(ram), CDB_RAM_BLOCK_TYPE_AUTO);
    CUT_RAM_UTIL::set_block_type(ram, CDB_RAM_BLOCK_TYPE_LARGE);
    EXPECT_EQ(CUT_RAM_UTIL::get_block_type(ram), CDB_RAM_BLOCK_TYPE_LARGE);

    EXPECT_TRUE(CUT_RAM_UTIL::family_uses_cut_ram_util(DEV_FAMILY_DROVENAL));
    EXPECT_FALSE(CUT_RAM_UTIL::family_uses_cut_ram_util(DEV_FAMILY_MERROW));
    EXPECT_FALSE(CUT_RAM_UTIL::family_uses_cut_ram_util(DEV_FAMILY_GENERIC));

    CUT_RAM_UTIL::clear_slice_info();
    EXPECT_EQ(CUT_RAM_UTIL::get_block_type(ram), CDB_RAM_BLOCK_TYPE_AUTO);
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(ram, a).get_logical_depth(), 0u);
}

TEST(CutCga, UnsignedParametersAreTheInterfacesAndAllOnesWhenAbsent)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *lut = netlist.add_node("lut", CDB_ATOM_TYPE_LUT);
    EXPECT_EQ(cut_cga_get_uint_data(lut, CUT_LUTRAM_PARAM_DEPTH, false), CGA_UINT_NONE);
    cga_current_interface()->set_uint_data(lut, CUT_LUTRAM_PARAM_DEPTH, 32);
    EXPECT_EQ(cut_cga_get_uint_data(lut, CUT_LUTRAM_PARAM_DEPTH, false), 32u);
    EXPECT_EQ(cut_cga_get_uint_data(nullptr, CUT_LUTRAM_PARAM_DEPTH, false), CGA_UINT_NONE);
}
