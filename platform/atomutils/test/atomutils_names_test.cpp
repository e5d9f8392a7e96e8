// Flags on all names of an atom and RAM slice names.
#include <gtest/gtest.h>

#include "atomutils/atomutils_names.h"
#include "cellaccess/cellaccess.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "netlistcore/netlistcore_text.h"
#include "partcatalog/partcatalog.h"

// A flag put on an atom must spread from its name to the names of its output terminals and on to
// the group of such a name.
TEST(CutUtil, FlagsReachTheAtomItsTerminalsAndTheirGroups)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|a\ntop|q\ntop|g\n");
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *a = netlist.add_node("a", CDB_ATOM_TYPE_RAM, &tree.instance("top|a"));
    CDB_ATOM_OTERM *q = a->add_oterm(41);
    q->set_instance_name(&tree.instance("top|q"));
    // The group hangs on the terminal's name, not the atom's, so top|g is reached only in two
    // steps.
    tree.instance("top|q").set_group(&tree.instance("top|g"));
    a->add_oterm(); // no name: skipped
    CUT_UTIL::add_flag_to_all_atom_names(a, 0x10);
    for (const char *p : {"top|a", "top|q", "top|g"})
        EXPECT_TRUE(tree.instance(p).test_flag(0x10)) << p;

    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(a, q).get_logical_name(nullptr), nullptr);
    CUT_RAM_UTIL::set_slice_logical_name(q, &tree.instance("top|g"));
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(a, q).get_logical_name(nullptr), &tree.instance("top|g"));
    // The records live outside the netlist and would otherwise remain after this test.
    CUT_RAM_UTIL::clear_slice_info();
}

// Slice records, modes and block types are set by hand here, on atoms that carry no such data
// themselves, so each getter shows either what was set or its empty value.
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

    // Modes are kept per port: ROM on port 0 must leave port 1 unchanged, and passing false takes
    // it off again.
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

    // One call drops the block type together with the slices: the type returns to automatic and
    // the depth to 0.
    CUT_RAM_UTIL::clear_slice_info();
    EXPECT_EQ(CUT_RAM_UTIL::get_block_type(ram), CDB_RAM_BLOCK_TYPE_AUTO);
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(ram, a).get_logical_depth(), 0u);
}

// cut_cga_get_uint_data reads the current interface, so a value set there is seen here; a null
// atom gives the same absent value as an unset parameter.
TEST(CutCga, UnsignedParametersAreTheInterfacesAndAllOnesWhenAbsent)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *lut = netlist.add_node("lut", CDB_ATOM_TYPE_LUT);
    EXPECT_EQ(cut_cga_get_uint_data(lut, CUT_LUTRAM_PARAM_DEPTH, false), CGA_UINT_NONE);
    cga_current_interface()->set_uint_data(lut, CUT_LUTRAM_PARAM_DEPTH, 32);
    EXPECT_EQ(cut_cga_get_uint_data(lut, CUT_LUTRAM_PARAM_DEPTH, false), 32u);
    EXPECT_EQ(cut_cga_get_uint_data(nullptr, CUT_LUTRAM_PARAM_DEPTH, false), CGA_UINT_NONE);
}

TEST(CutRamUtil, WhatATextNetlistGivesItsRamsIsReadFromTheAtoms)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    // In the ramslice line, 4 2 1 after the name are depth 4, width 2 and bit 1, and the 3 before
    // the file name is the last address. The ramcontent line announces 4 words of 2 bits for port
    // 0, and ramwords supplies three of them.
    ASSERT_TRUE(cdb_read_text_netlist("partition p\nram m\nlutram l\nreg q\n"
                                      "ramslice m 41 0 mem 4 2 1 0 3 mem.mif\nnet m q 41 0\nrammode m 0 1 2\n"
                                      "ramcontent m 0 4 2\nramwords m 1 2 3\nparam l flags 89 0x208\n",
                                      parts, error))
        << error;
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    // The name must exist in the tree before the lookup below, which resolves the slice's text to
    // this instance.
    HDB_INSTANCE_NAME *mem = tree.top_ns().get_root()->create_child("mem");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    cdb_fill_netlist(parts[0], *nl);
    const CDB_ATOM_NODE *m = nl->find_atom("m");
    const CDB_ATOM_OTERM *out = m->get_output_term_by_type(41, 0);
    const CDB_RAM_SLICE_INFO slice = CUT_RAM_UTIL::get_slice_info(m, out);
    EXPECT_EQ(slice.get_logical_name_str(), "mem");
    EXPECT_EQ(slice.get_logical_name(nullptr), mem); // found in the netlist's names
    EXPECT_EQ(slice.get_logical_depth(), 4u);
    EXPECT_EQ(slice.get_bit_number(), 1u);
    EXPECT_EQ(slice.get_last_address(), 3);
    EXPECT_EQ(slice.get_mif_filename(), "mem.mif");
    EXPECT_EQ(CUT_RAM_UTIL::get_logical_name(m), mem);
    EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(m, 0, CDB_RAM_FLAG_ROM));
    EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(m, 0, CDB_RAM_FLAG_INITIALIZED));
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(m, 1, CDB_RAM_FLAG_ROM));
    // The bits are ordered by data bit, then by address. The words are 1, 2, 3 and an unsupplied
    // one read as 0: bit 0 over the four addresses gives 1 0 1 0 and bit 1 gives 0 1 1 0.
    EXPECT_EQ(CUT_RAM_UTIL::get_content(m), (std::vector<bool>{1, 0, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(CUT_RAM_UTIL::get_content_view(m).last_address, 3);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(m, 0), 2u);
    CGA_FLAG_SET flags;
    ASSERT_TRUE(cga_current_interface()->get_flag_set_param(nl->find_atom("l"), CGA_PARAM_LUTRAM_FLAGS, flags));
    EXPECT_EQ(flags.words[0], 0x208u);

    // A record set here wins over what the atom carries; a malformed
    // content reads as none.
    CUT_RAM_UTIL::set_slice_info(out, CDB_RAM_SLICE_INFO("other", 8, 1));
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(m, out).get_logical_name_str(), "other");
    // Dropping the set record brings the atom's own data back into effect, which the malformed
    // cases below depend on.
    CUT_RAM_UTIL::clear_slice_info();
    nl->find_atom("m")->set_trait_text(CDB_RAM_CONTENT_TRAIT, "101");
    EXPECT_TRUE(CUT_RAM_UTIL::get_content(m).empty());
    nl->find_atom("m")->set_trait_text(cdb_ram_slice_trait(out->get_index()), "4 2 2 0 3 mem");
    // A slice text that is not accepted gives an empty name, and the malformed content above
    // leaves the view with port -1.
    EXPECT_EQ(CUT_RAM_UTIL::get_slice_info(m, out).get_logical_name_str(), "");
    EXPECT_EQ(CUT_RAM_UTIL::get_content_view(m).port, -1);
}
