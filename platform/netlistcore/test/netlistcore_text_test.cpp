/*
 * Checks that netlists written as text are read into partitions, and that a partition then fills
 * an atom netlist. The passing cases follow one path: cdb_read_text_netlist fills parts,
 * cdb_fill_netlist builds a netlist from the first of them, and the test looks atoms up by name to
 * check terms, nets and traits. The failing cases stop at the read and compare the exact error
 * text. The RAM test goes one step further and sends the netlist through its byte form.
 */
#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "netlistcore/netlistcore_text.h"

TEST(NetlistcoreText, PartitionsAtomsAndNets)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    // The text mixes in a full-line comment, a trailing comment and an empty line, none of which
    // may show up as an atom or end the partition.
    ASSERT_TRUE(cdb_read_text_netlist("# top\npartition top\npin a  # input\nlut b\n\nnet a b\npartition c\nreg r\n",
                                      parts, error));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].block, "top");
    // Atoms keep the order of their lines, and the word that opens a line sets the atom type.
    EXPECT_EQ(parts[0].atoms, (std::vector<std::pair<std::string, int>>{{"a", CDB_ATOM_TYPE_IO_PAD},
                                                                         {"b", CDB_ATOM_TYPE_LUT}}));
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    const CDB_ATOM_NODE *b = nl.find_atom("b");
    ASSERT_EQ(b->iterms().size(), 1u);
    // The net line names the driver first, so following the only input of b back must reach a.
    EXPECT_EQ(b->iterms()[0]->get_raw_source()->get_atom()->get_name(), "a");
    EXPECT_EQ(parts[1].atoms.size(), 1u);
}

TEST(NetlistcoreText, MalformedLinesNameTheirLine)
{
    // Each case breaks one rule on its last line, so the number in the message, counted from 1, is
    // that of the last line.
    struct CASE
    {
        // Many cases sit just past a limit. A slice of width 2 has bits 0 and 1, so bit 2 is
        // refused. Content of depth 2 and width 4 refuses the word 10, which is 16 in hexadecimal
        // and over the largest value 15, and it refuses a third word. 2147483648 is one more than
        // a 32-bit int holds, and 0x1ffffffff needs 33 bits.
        const char *text;
        // Compared in full, so rewording a message in the reader means changing it here too.
        const char *error;
    } cases[] = {
        {"lut x\n", "line 1: no partition named yet"},
        {"partition p\nlut x\nnet x y\n", "line 3: no atom y in partition p"},
        {"partition p\nrom m\n", "line 2: unknown word rom"},
        {"partition p\nram m\nramslice m 41 0 mem 4 2 0 0\n", "line 3: ramslice takes an atom, a port type, an index, "
                                                               "a logical RAM, its depth and width, a bit, the first "
                                                               "and last address and may name a file"},
        {"partition p\nram m\nramslice m 41 64 mem 4 2 0 0 3\n", "line 3: bad port of ramslice m"},
        {"partition p\nram m\nramslice m 41 0 mem 4 -2 0 0 3\n", "line 3: bad slice of m"},
        {"partition p\nram m\nramslice m 41 0 mem 4 2 2 0 3\n", "line 3: bad slice of m"},
        {"partition p\nram m\nramslice m 41 0 mem 4 0 0 0 3\n", "line 3: bad slice of m"},
        {"partition p\nram m\nramslice x 41 0 mem 4 2 0 0 3\n", "line 3: no atom x in partition p"},
        {"partition p\nram m\nrammode m 2 1\n", "line 3: rammode takes an atom, a port (0 or 1) and flags"},
        {"partition p\nram m\nrammode m 0 128\n", "line 3: bad RAM flag 128"},
        {"partition p\nram m\nramcontent m 0 0 8\n", "line 3: bad content shape of m"},
        {"partition p\nram m\nramcontent m 0 4 65\n", "line 3: bad content shape of m"},
        {"partition p\nram m\nramcontent m 0 4 8\nramcontent m 0 4 8\n", "line 4: the content of m is given twice"},
        {"partition p\nram m\nramwords m 1\n", "line 3: no content of m declared"},
        {"partition p\nram m\nramcontent m 0 2 4\nramwords m 1 10\n", "line 4: bad word 10 of m"},
        {"partition p\nram m\nramcontent m 0 2 4\nramwords m 1 g\n", "line 4: bad word g of m"},
        {"partition p\nram m\nramcontent m 0 2 4\nramwords m 1 2\nramwords m 3\n",
         "line 5: more words than the content of m holds"},
        {"partition p\nlut a\nparam a flags 89 0x1ffffffff\n", "line 3: bad flags value 0x1ffffffff"},
        {"partition p\nlut a\nparam a flags 89 1 2 3 4\n", "line 3: bad flags value 1 2 3 4"},
        {"partition p\nlut x\nreg x\n", "line 3: atom x is named twice"},
        {"partition p\npartition p\n", "line 2: partition p is named twice"},
        {"partition p q\n", "line 1: partition takes one name"},
        {"partition p\nlut a b\n", "line 2: lut takes one name"},
        {"partition p\nlut a\nnet a a 4541\n", "line 3: net takes a driver and a load, and may name the ports"},
        {"partition p\nlut a\nnet a a 4541 64\n", "line 3: bad port of net a a"},
        {"partition p\nlut a\nnet a a 65536 0\n", "line 3: bad port of net a a"},
        {"partition p\nlut a\nnet a a 1 0 -7\n", "line 3: bad port of net a a"},
        {"partition p\nlut a\nparam a int 5\n", "line 3: param takes an atom, a kind, a datum and a value"},
        {"partition p\nlut a\nparam b int 5 1\n", "line 3: no atom b in partition p"},
        {"partition p\nlut a\nparam a int -5 1\n", "line 3: bad datum -5"},
        {"partition p\nlut a\nparam a int @x 1\n", "line 3: bad int value 1"},
        {"partition p\nlut a\nparam a int 5 2147483648\n", "line 3: bad int value 2147483648"},
        {"partition p\nlut a\nparam a bool 5 yes\n", "line 3: bad bool value yes"},
        {"partition p\nlut a\nparam a time 5 12\n", "line 3: bad time value 12"},
        {"partition p\nlut a\nparam a bitvec 5 012\n", "line 3: bad bitvec value 012"},
        {"partition p\nlut a\nparam a text 5 x\n", "line 3: unknown parameter kind text"},
    };
    for (const CASE &c : cases)
    {
        std::vector<CDB_TEXT_PARTITION> parts;
        std::string error;
        EXPECT_FALSE(cdb_read_text_netlist(c.text, parts, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // In most cases the partition line was already accepted before the bad line, yet a failed
        // read must hand back no partitions at all.
        EXPECT_TRUE(parts.empty());
    }
}

TEST(NetlistcoreText, ClockingAtomsPortsAndParameters)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    // The nets of pll name output 1 before output 0, so a reader that numbered the ports by order
    // of appearance would swap r0 and r1 below. The last net gives three numbers: the driver's
    // port type and index, then the port type of the load.
    ASSERT_TRUE(cdb_read_text_netlist("partition p\npin clk\niopll pll\ncdc c\nreg r0\nreg r1\n"
                                      "net clk c\nnet pll r1 4541 1\nnet pll r0 4541 0\nnet clk c 0 0 7\n"
                                      "param pll time 78 800 MHz\nparam pll bool @BOOL_X 1\nparam c int 182 -1\n"
                                      "param pll bitvec 9 01\n",
                                      parts, error))
        << error;
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    const CDB_ATOM_NODE *pll = nl.find_atom("pll");
    const CDB_ATOM_NODE *c = nl.find_atom("c");
    EXPECT_TRUE(pll->is_iopll());
    EXPECT_TRUE(c->is_clk_delay_ctrl());
    ASSERT_EQ(pll->oterms().size(), 2u);
    EXPECT_EQ(pll->get_output_term_by_type(4541, 0)->raw_fanout()[0]->get_atom()->get_name(), "r0");
    EXPECT_EQ(pll->get_output_term_by_type(4541, 1)->raw_fanout()[0]->get_atom()->get_name(), "r1");
    // The plain net and the ported one leave the pin from its one output.
    ASSERT_EQ(nl.find_atom("clk")->oterms().size(), 1u);
    // 7 is the third number of the ported net, the type of the input it enters on c.
    const CDB_ATOM_ITERM *in = c->get_input_term_by_type(7);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->get_raw_source()->get_atom()->get_name(), "clk");
    // A parameter becomes a trait with the key cga, kind and datum joined by colons. The value
    // stays text, so the blank in 800 MHz and the leading zero of 01 survive.
    EXPECT_EQ(*pll->find_trait_text("cga:time:78"), "800 MHz");
    EXPECT_EQ(*pll->find_trait_text("cga:bool:@BOOL_X"), "1");
    EXPECT_EQ(*pll->find_trait_text("cga:bitvec:9"), "01");
    EXPECT_EQ(*c->find_trait_text("cga:int:182"), "-1");
}

TEST(NetlistcoreText, RamsTheirSlicesModesAndContentTravelWithTheStoredNetlist)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    // The slice line reads as port type 42, index 1, logical RAM top|mem, depth 4, width 2, bit 1,
    // addresses 0 to 3 and a file. The content line reads as port 1, depth 4 and width 2.
    ASSERT_TRUE(cdb_read_text_netlist("partition p\nram m\nlutram l\nreg q\n"
                                      "ramslice m 42 1 top|mem 4 2 1 0 3 mem.mif\n"
                                      "net m q 42 1\nrammode m 1 3\nrammode m 1 9\n"
                                      "ramcontent m 1 4 2\nramwords m 1 2\nramwords m 3\n"
                                      "param l flags 89 0x208 7\n",
                                      parts, error))
        << error;
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    const CDB_ATOM_NODE *m = nl.find_atom("m");
    const CDB_ATOM_NODE *l = nl.find_atom("l");
    EXPECT_TRUE(m->is_ram_block());
    EXPECT_TRUE(l->is_lutram());
    EXPECT_EQ(l->get_element_code(), CDB_LUTRAM_ELEMENT);
    // The slice sits on the second port-B output, the one the net leaves.
    const CDB_ATOM_OTERM *out = m->get_output_term_by_type(42, 1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->raw_fanout().size(), 1u);
    // The trait is keyed by the index of the output term, not by its port type, and holds the
    // numbers before the RAM name and the file.
    EXPECT_EQ(*m->find_trait_text(cdb_ram_slice_trait(out->get_index())), "4 2 1 0 3 top|mem mem.mif");
    // Two rammode lines for the same port add up in order; the second doesn't replace the first.
    EXPECT_EQ(*m->find_trait_text(cdb_ram_mode_trait(1)), "3 9");
    // Port 1 comes first, then depth 4 as the address range 0 to 3, then width 2.
    EXPECT_EQ(*m->find_trait_text(CDB_RAM_VIEW_TRAIT), "1 0 3 2");
    // Words 1, 2, 3 at addresses 0..2, bit b of address a at b * 4 + a.
    EXPECT_EQ(*m->find_trait_text(CDB_RAM_CONTENT_TRAIT), "10100110");
    // Flags may be written in hexadecimal but are stored in decimal: 0x208 is 512 + 8 = 520.
    EXPECT_EQ(*l->find_trait_text("cga:flags:89"), "520 7");

    std::string bytes;
    // Writes the netlist to bytes and reads it into an empty one, which must compare equal and
    // still know l as a LUT RAM.
    ASSERT_TRUE(nl.write_bytes(bytes));
    CDB_ATOM_NETLIST again;
    ASSERT_TRUE(again.read_bytes(bytes));
    EXPECT_TRUE(cdb_atom_netlists_equal(nl, again));
    EXPECT_TRUE(again.find_atom("l")->is_lutram());
}

TEST(NetlistcoreText, TransceiverAtomsAndTraits)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    // The trait kind uses the datum itself as the trait name, without the cga prefix, and takes
    // the rest of the line as the value.
    ASSERT_TRUE(cdb_read_text_netlist("partition p\nrxpma rx\ncdrpll cdr\natxpll atx\n"
                                      "param rx trait element 646\nparam rx trait hssi_cluster:7 ch 0\n",
                                      parts, error))
        << error;
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    const CDB_ATOM_NODE *rx = nl.find_atom("rx");
    EXPECT_TRUE(rx->is_hssi_rx_pma());
    // The element code comes from the trait named element, so the text can set it directly.
    EXPECT_EQ(rx->get_element_code(), 646);
    EXPECT_EQ(*rx->find_trait_text("hssi_cluster:7"), "ch 0");
    EXPECT_EQ(nl.find_atom("cdr")->get_atom_type(), 732);
    EXPECT_EQ(nl.find_atom("atx")->get_atom_type(), 731);
    // A trait without a value is refused, even though parts still holds the result of the good
    // read.
    EXPECT_FALSE(cdb_read_text_netlist("partition p\nrxpma rx\nparam rx trait element\n", parts, error));
}
