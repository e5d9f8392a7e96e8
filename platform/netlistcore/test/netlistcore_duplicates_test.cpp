// The duplicate-name table: its terminal pairs and its stored form.
#include <string>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "netlistcore/netlistcore.h"

namespace
{
TEST(NetlistCoreDuplicates, TerminalPairsFollowTheTablesPaths)
{
    auto tree = kvfixtures::build_instance_tree("top|r\ntop|r_dup\ntop|q\ntop|q_dup\ntop|s\n");
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *q_dup = netlist.add_node("q_dup", CDB_ATOM_TYPE_REGISTER, &tree.instance("top|q_dup"));
    CDB_ATOM_NODE *r = netlist.add_node("r", CDB_ATOM_TYPE_REGISTER, &tree.instance("top|r"));
    CDB_ATOM_NODE *r_dup = netlist.add_node("r_dup", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *q = netlist.add_node("q", CDB_ATOM_TYPE_REGISTER, &tree.instance("top|q"));
    for (CDB_ATOM_NODE *n : {q_dup, r, r_dup, q})
        n->add_oterm();
    // A terminal's own name wins over its atom's.
    r_dup->get_output_term(0)->set_instance_name(&tree.instance("top|r_dup"));

    auto &table = netlist.get_duplicate_name_table();
    table["top|r_dup"] = "top|r";
    table["top|q_dup"] = "top|q";
    table["top|s"] = "top|gone"; // no terminal carries either
    using PAIRS = std::vector<std::pair<CDB_ATOM_OTERM *, CDB_ATOM_OTERM *>>;
    EXPECT_EQ(netlist.build_list_of_duplicate_oterms(true),
              (PAIRS{{q_dup->get_output_term(0), q->get_output_term(0)}, {r_dup->get_output_term(0), r->get_output_term(0)}}));

    // A renamed duplicated name is no longer found under the old path.
    tree.instance("top|q").set_identifier("__N9");
    EXPECT_EQ(netlist.build_list_of_duplicate_oterms(true),
              (PAIRS{{r_dup->get_output_term(0), r->get_output_term(0)}}));
    EXPECT_EQ(netlist.build_list_of_duplicate_oterms(false).front(), (PAIRS::value_type{q_dup->get_output_term(0), nullptr}));
}

TEST(NetlistCoreDuplicates, TableIsKeptWithTheStoredForm)
{
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("a", CDB_ATOM_TYPE_LUT)->set_trait_text("loads", "b");
    netlist.get_duplicate_name_table() = {{"top|b c", "top|a"}, {"top|a_dup", "top|a"}};
    std::string bytes;
    ASSERT_TRUE(netlist.write_bytes(bytes));
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    // The older text form keeps the table too.
    CDB_ATOM_NETLIST older;
    ASSERT_TRUE(older.read_bytes("atoms 1 first 0\n202 1 a\ntraits 1\n0 5 loads 1 b\ndups 2\n9 top|a_dup 5 top|a\n"
                                 "7 top|b c 5 top|a\n"));
    EXPECT_EQ(older.get_duplicate_name_table(), netlist.get_duplicate_name_table());
    EXPECT_EQ(back.get_duplicate_name_table(), netlist.get_duplicate_name_table());
    // Without traits, and refused: a path twice, or anything after the table.
    EXPECT_TRUE(back.read_bytes("atoms 0\ndups 1\n1 x 1 y\n"));
    EXPECT_EQ(back.get_duplicate_name_table().at("x"), "y");
    EXPECT_FALSE(back.read_bytes("atoms 0\ndups 2\n1 x 1 y\n1 x 1 z\n"));
    EXPECT_FALSE(back.read_bytes("atoms 0\ndups 1\n1 x 1 y\nmore\n"));
    EXPECT_EQ(back.get_duplicate_name_table().at("x"), "y") << "a refused text changes nothing";
}
} // namespace
