/*
 * Compares the names KHD_DEBUG shows for atoms, partitions and output terminals with expected
 * text, on a split design that has a top and a child partition. Results come back through string
 * references, so one variable serves call after call. The last part gives a new node an instance
 * name of its own to show how a unit name is read.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_debug_display_sys.h"
#include "khd_routing_split_fixture.h"
#include "kvfixtures.h"

TEST(KhdDebugDisplay, DriverAndSinkOfASignalAcrossTheBoundary)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    KHD_DESIGN &design = *d.f.design;
    const std::string child_path = d.child_partition().get_hpath();

    std::string out;
    KHD_DEBUG::get_partition_display_name_for_atom(design, d.drv, out);
    EXPECT_EQ(out, "|");
    KHD_DEBUG::get_partition_display_name_for_atom(design, d.creg, out);
    EXPECT_EQ(out, child_path);
    KHD_DEBUG::get_display_name_for_atom(d.creg, out);
    EXPECT_EQ(out, "creg");

    struct CASE
    {
        const CDB_ATOM_OTERM *oterm;
        std::vector<std::string> expected; // driver, its partition, sink, its partition, sink source
    };
    CDB_ATOM_NODE *lonely = d.node(*d.top, "lonely", 0, 1);
    const std::vector<CASE> cases = {
        {d.drv2->oterms()[0], {"drv2", "|", "creg", child_path, "in1"}},
        {d.drv->oterms()[0], {"drv", "|", "reg", "|", "drv"}},
        {lonely->oterms()[0], {"lonely", "|", "", "", ""}},
    };
    for (const CASE &c : cases)
    {
        // Five stale strings go in, so one that the call leaves untouched fails the comparison;
        // for lonely the three sink strings must come back empty.
        std::vector<std::string> got(5, "stale");
        KHD_DEBUG::get_debug_info_on_oterm(design, c.oterm, got[0], got[1], got[2], got[3], got[4]);
        EXPECT_EQ(got, c.expected);
    }

    // A unit name is shown up to its first NUL.
    auto tree = kvfixtures::build_instance_tree("top|u\n");
    HDB_INSTANCE_NAME &iname = tree.instance("top|u");
    // The explicit length keeps the text behind the NUL: 7 + 1 + 4 = 12.
    iname.set_unit_name(std::string("clk_out\0junk", 12));
    CDB_ATOM_NODE *named = d.node(*d.top, "named", 0, 1);
    named->set_instance_name(&iname);
    KHD_DEBUG::get_display_name_for_oterm(named->oterms()[0], out);
    EXPECT_EQ(out, "clk_out");
}
