#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_text.h"

TEST(NetlistcoreText, PartitionsAtomsAndNets)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    ASSERT_TRUE(cdb_read_text_netlist("# top\npartition top\npin a  # input\nlut b\n\nnet a b\npartition c\nreg r\n",
                                      parts, error));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].block, "top");
    EXPECT_EQ(parts[0].atoms, (std::vector<std::pair<std::string, int>>{{"a", CDB_ATOM_TYPE_IO_PAD},
                                                                         {"b", CDB_ATOM_TYPE_LUT}}));
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    const CDB_ATOM_NODE *b = nl.find_atom("b");
    ASSERT_EQ(b->iterms().size(), 1u);
    EXPECT_EQ(b->iterms()[0]->get_raw_source()->get_atom()->get_name(), "a");
    EXPECT_EQ(parts[1].atoms.size(), 1u);
}

TEST(NetlistcoreText, MalformedLinesNameTheirLine)
{
    struct CASE
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"lut x\n", "line 1: no partition named yet"},
        {"partition p\nlut x\nnet x y\n", "line 3: no atom y in partition p"},
        {"partition p\nram m\n", "line 2: unknown word ram"},
        {"partition p\nlut x\nreg x\n", "line 3: atom x is named twice"},
        {"partition p\npartition p\n", "line 2: partition p is named twice"},
        {"partition p q\n", "line 1: partition takes one name"},
        {"partition p\nlut a b\n", "line 2: lut takes one name"},
    };
    for (const CASE &c : cases)
    {
        std::vector<CDB_TEXT_PARTITION> parts;
        std::string error;
        EXPECT_FALSE(cdb_read_text_netlist(c.text, parts, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(parts.empty());
    }
}
