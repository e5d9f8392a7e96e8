// A netlist that a parent's black box owns or links to, read again from a
// stored form: its ports go with its atoms, so the parent's pins lose them
// and pair with nothing freed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore.h"

namespace
{
using namespace kvfixtures;

// Stored bytes, in the binary form, of a netlist of that many atoms and no
// port.
std::string binary_bytes(int atoms)
{
    CDB_ATOM_NETLIST other;
    for (int i = 0; i < atoms; ++i)
        other.add_atom("other_" + std::to_string(i));
    std::string bytes;
    EXPECT_TRUE(other.write_bytes(bytes));
    return bytes;
}
} // namespace

TEST(NetlistcoreBlackboxRead, TheParentsPinsLoseThePortsOfAChildReadAgain)
{
    struct CASE
    {
        const char *what;
        // The child stays owned by the black box, or is handed to another
        // owner (as a loaded child partition's model holds it) and linked.
        bool linked;
        std::function<bool(CDB_ATOM_NETLIST &)> change;
        size_t atoms_after;
    };
    const CASE cases[] = {
        {"binary form read into the owned child", false,
         [](CDB_ATOM_NETLIST &nl) { return nl.read_bytes(binary_bytes(1)); }, 1},
        {"older text form read into the owned child", false,
         [](CDB_ATOM_NETLIST &nl) { return nl.read_bytes("atoms 1\n1 5 other\n"); }, 1},
        {"empty netlist read into the owned child", false,
         [](CDB_ATOM_NETLIST &nl) { return nl.read_bytes(binary_bytes(0)); }, 0},
        {"binary form read into the linked child", true,
         [](CDB_ATOM_NETLIST &nl) { return nl.read_bytes(binary_bytes(2)); }, 2},
        {"older text form read into the linked child", true,
         [](CDB_ATOM_NETLIST &nl) { return nl.read_bytes("atoms 1\n1 5 other\n"); }, 1},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        const INSTANCE_TREE tree = build_instance_tree("top|a ns\n");
        auto parent = make_partition_netlist(tree.top_ns());
        const PR_PAIR p = add_pr_child_with_wireluts(*parent, tree.ns("top|a"));
        CDB_ATOM_ITERM *in_pin = p.bb->get_input_pin(p.in);
        CDB_ATOM_OTERM *out_pin = p.bb->get_output_pin(p.out);
        ASSERT_NE(in_pin, nullptr);
        ASSERT_NE(out_pin, nullptr);
        std::unique_ptr<CDB_ATOM_NETLIST> held;
        if (c.linked)
            held = p.bb->release_child_netlist();
        ASSERT_TRUE(c.change(*p.child));
        EXPECT_EQ(p.child->raw_nodes().size(), c.atoms_after);

        // The pins pair with nothing; their port names and the parent's
        // stored form read no freed terminal (the address sanitizer watches).
        EXPECT_EQ(cdb_hier_get_equivalent_oterm(in_pin), nullptr);
        EXPECT_EQ(cdb_hier_get_equivalent_iterm(out_pin), nullptr);
        EXPECT_EQ(p.bb->get_port_name(in_pin), "");
        EXPECT_EQ(p.bb->get_port_name(out_pin), "");
        EXPECT_EQ(p.drv->get_first_valid_oterm()->fanout(CDB_TRAVERSE::FLATTEN),
                  std::vector<CDB_ATOM_ITERM *>{in_pin})
            << "the flattened signal ends at the pin";
        std::string bytes;
        ASSERT_TRUE(parent->write_bytes(bytes));
        CDB_ATOM_NETLIST back;
        ASSERT_TRUE(back.read_bytes(bytes));
        // The owned child is still the black box's child, and still knows it.
        EXPECT_EQ(p.bb->get_child_netlist(), c.linked ? nullptr : p.child);
        EXPECT_EQ(p.child->get_parent_blackbox(), c.linked ? nullptr : p.bb);
        parent.reset();
    }
}
