// Flags on all names of an atom and RAM slice names.
#include <gtest/gtest.h>

#include "atomutils/atomutils_names.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "netlistcore/netlistcore.h"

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
