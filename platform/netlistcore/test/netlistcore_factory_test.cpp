/*
 * Checks that a black box made by the factory starts without a netlist, joins one only once and
 * can point at a child netlist, and that a new model comes with an empty netlist.
 */
#include <gtest/gtest.h>

#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"

TEST(CdbAtomFactory, CreateCodeOneMakesABlackBoxThatANetlistAdoptsOnce)
{
    CDB_ATOM_NETLIST parent;
    CDB_ATOM_NODE *bb = CDB_ATOM_FACTORY::create_node(1, false);
    ASSERT_NE(bb, nullptr);
    EXPECT_EQ(bb->get_atom_type(), CDB_ATOM_TYPE_BLACKBOX);
    EXPECT_EQ(bb->get_parent_netlist(), nullptr);
    ASSERT_TRUE(parent.add_node(bb, 0));
    EXPECT_FALSE(parent.add_node(bb, 0));
    EXPECT_EQ(bb->get_parent_netlist(), &parent);
    EXPECT_EQ(parent.blackboxes(), (std::vector<CDB_ATOM_NODE *>{bb}));

    CDB_ATOM_NETLIST child;
    auto *box = dynamic_cast<CDB_ATOM_BLACKBOX *>(bb);
    ASSERT_NE(box, nullptr);
    // The child is a local variable, so the box must only refer to it and not own it.
    box->set_child_netlist_ref(&child);
    EXPECT_EQ(box->get_child_netlist(), &child);

    // This atom joins no netlist, so the test has to free it itself.
    std::unique_ptr<CDB_ATOM_NODE> plain(CDB_ATOM_FACTORY::create_node(7, false));
    EXPECT_EQ(plain->get_atom_type(), CDB_ATOM_TYPE_OTHER);

    // A model the handler makes holds an empty netlist.
    CDB_ATOM_MODEL_HANDLER handler;
    std::unique_ptr<KDB_MODEL> model(handler.create_new_model(KDB_PATH()));
    auto *atoms = dynamic_cast<CDB_ATOM_KDB_MODEL *>(model.get());
    ASSERT_NE(atoms, nullptr);
    ASSERT_NE(atoms->get_netlist(), nullptr);
    EXPECT_TRUE(atoms->get_netlist()->empty());
}
