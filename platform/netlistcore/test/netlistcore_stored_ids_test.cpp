#include <string>

#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"

namespace
{
// Maps stored beside a netlist are keyed by atom id, so a stored netlist must
// read back with the ids it was written with.
TEST(NetlistCoreStoredForm, KeepsAtomIdsAcrossWriteAndRead)
{
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("drv", 202);
    netlist.add_node("in1", 221);
    const int32_t saved_next = CDB_ATOM_NODE::s_next_id;
    CDB_ATOM_NODE::s_next_id = 57;
    netlist.reindex_ids_list();
    CDB_ATOM_NODE::s_next_id = saved_next;

    std::string bytes;
    ASSERT_TRUE(netlist.write_bytes(bytes));

    CDB_ATOM_NETLIST again;
    ASSERT_TRUE(again.read_bytes(bytes));
    ASSERT_NE(again.get_atom(57), nullptr);
    EXPECT_EQ(again.get_atom(57)->get_name(), "drv");
    EXPECT_EQ(again.get_atom(58)->get_name(), "in1");
    EXPECT_EQ(again.get_atom(59), nullptr);
    EXPECT_TRUE(again.sanity_check());
}

TEST(NetlistCoreStoredForm, OlderFormWithoutIdsNumbersAtomsAsAdded)
{
    CDB_ATOM_NETLIST netlist;
    ASSERT_TRUE(netlist.read_bytes("atoms 2\n202 3 drv\n221 3 in1\n"));
    EXPECT_EQ(netlist.get_atom(0)->get_name(), "drv");
    EXPECT_EQ(netlist.get_atom(1)->get_name(), "in1");
    // Written again, the ids stay.
    std::string bytes;
    ASSERT_TRUE(netlist.write_bytes(bytes));
    CDB_ATOM_NETLIST again;
    ASSERT_TRUE(again.read_bytes(bytes));
    EXPECT_EQ(again.get_atom(0)->get_name(), "drv");
    EXPECT_EQ(again.get_atom(1)->get_name(), "in1");
}

TEST(NetlistCoreStoredForm, RefusesMalformedFirstId)
{
    const char *const cases[] = {
        "atoms 1 first\n2 1 c\n",           // no id
        "atoms 1 first -1\n2 1 c\n",        // negative
        "atoms 1 first x\n2 1 c\n",         // not a number
        "atoms 1 start 3\n2 1 c\n",         // unknown word
        "atoms 1 first 3 4\n2 1 c\n",       // trailing text
        "atoms 2 first 2147483647\n2 1 c\n2 1 d\n", // ids past the largest
    };
    for (const char *text : cases)
    {
        CDB_ATOM_NETLIST netlist;
        netlist.add_node("kept", 202);
        EXPECT_FALSE(netlist.read_bytes(text)) << text;
        ASSERT_EQ(netlist.size(), 1u) << text;
    }
}
} // namespace
