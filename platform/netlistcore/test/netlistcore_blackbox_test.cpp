/*
 * Checks that a recursive walk lists a black box just before the atoms of its child netlist, that
 * a flat walk stays in the top netlist, and that a loop of child netlists does not repeat atoms.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"

namespace
{
std::vector<std::string> names(const std::vector<const CDB_ATOM_NODE *> &atoms)
{
    std::vector<std::string> out;
    for (const CDB_ATOM_NODE *a : atoms)
        out.push_back(a->name);
    return out;
}

TEST(NetlistcoreBlackBox, RecursiveWalkEntersChildNetlistsDepthFirst)
{
    CDB_ATOM_NETLIST top;
    const int32_t bb = top.add_atom("bb");
    top.add_atom("after");
    auto child = std::make_shared<CDB_ATOM_NETLIST>();
    const int32_t inner_bb = child->add_atom("inner_bb");
    child->add_atom("inner");
    auto grandchild = std::make_shared<CDB_ATOM_NETLIST>();
    grandchild->add_atom("deep");
    child->set_child_netlist(inner_bb, grandchild);
    top.set_child_netlist(bb, child);
    top.set_atom_unresolved(bb, true);

    EXPECT_EQ(names(top.cnodes(CDB_TRAVERSE_FLAT)), (std::vector<std::string>{"bb", "after"}));
    // The walk goes down from bb to inner_bb and deep, then returns for inner and after.
    EXPECT_EQ(names(top.cnodes(CDB_TRAVERSE_RECURSIVE)),
              (std::vector<std::string>{"bb", "inner_bb", "deep", "inner", "after"}));
    EXPECT_TRUE(top.get_atom(bb)->is_unresolved());
    EXPECT_FALSE(top.get_atom(1)->is_unresolved());
    EXPECT_EQ(top.get_atom(bb)->get_instance_name(), nullptr);

    // A netlist that holds itself is walked once.
    grandchild->set_child_netlist(0, child);
    // Two atoms in top, two in child and one in grandchild make five, although deep now leads back
    // to child.
    EXPECT_EQ(top.cnodes(CDB_TRAVERSE_RECURSIVE).size(), 5u);
    // Undoes the loop, since shared pointers held in a cycle would keep both netlists alive.
    grandchild->set_child_netlist(0, nullptr);
}
} // namespace
