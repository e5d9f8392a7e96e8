/*
 * Runs the checks that look at the netlist contents of reconfigurable and Reserved Core
 * partitions: periphery atoms, dangling inputs, power-up levels and global clocks. The tests build
 * netlists by hand with the kvfixtures helpers, inside a design whose assignments set the
 * partition types, then run one check and compare the posted lines. Findings that list several
 * objects are posted as one head line with indented lines below it, which posted_lines_with_subs()
 * returns in order. Several expectations depend on a limit of ten listed objects, so the number of
 * atoms or ports created matters.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_pr_type_names.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database_periphery_fixture.h"
#include "khd_netlist_design_fixture.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_io.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
using LINES = std::vector<std::string>;


TEST(KhdPrContents, PeripheryAtomsInReconfigurableAndReservedCorePartitions)
{
    {
        // A LUT and a boundary port are no periphery, so a reconfigurable partition holding just
        // these passes without a message. The block ends this design's life before the failing one
        // is built.
        KHD_NETLIST_DESIGN clean("Sarndel", {{"PARTITION", "a", "top|a"}, {PR, "ON", "top|a"}});
        kvfixtures::add_lut(clean.netlist("top|a"), "core");
        kvfixtures::add_port(clean.netlist("top|a"), "in", CDB_PORT_DIRECTION_INPUT);
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_periphery_in_pr_partitions(*clean.design, false));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "a", "top|a"},
                                     {PR, "ON", "top|a"},
                                     {"PARTITION", "b", "top|b"},
                                     {COTS, "ON", "top|b"},
                                     {"PARTITION", "c", "top|c"}});
    // The counts are chosen to cross the limit inside the second partition: 8 pads in top|a and 6
    // registers in top|b make 14 offenders, and the ten listed are p0 to p7 followed by q0 and q1.
    // The head line still names both partitions.
    for (int i = 0; i < 8; ++i)
        kvfixtures::add_atom(f.netlist("top|a"), "p" + std::to_string(i), CDB_ATOM_TYPE_IO_PAD);
    kvfixtures::add_lut(f.netlist("top|a"), "core");
    for (int i = 0; i < 6; ++i)
        kvfixtures::add_atom(f.netlist("top|b"), "q" + std::to_string(i), CDB_ATOM_TYPE_IO_REGISTER);
    kvfixtures::add_port(f.netlist("top|b"), "in", CDB_PORT_DIRECTION_INPUT);
    // Partition c has neither type assignment, so its pad must appear neither in the head nor in
    // the list.
    kvfixtures::add_atom(f.netlist("top|c"), "pad", CDB_ATOM_TYPE_IO_PAD);

    EXPECT_FALSE(KHD_CHECK_DESIGN::check_periphery_in_pr_partitions(*f.design, false));
    LINES expected = {msg_format_line(
        MSG_POST_TYPE_ERROR, 18549,
        "The following partial reconfiguration or Reserved Core partitions contain periphery IP: \"top|a\", "
        "\"top|b\". Modify your design to ensure that no partial reconfiguration or Reserved Core partitions "
        "contain periphery logic. Specifically, the periphery IP instances listed below cannot be in any partial "
        "reconfiguration or Reserved Core partitions (only the first 10 are shown):")};
    for (const char *path : {"top|a|p0", "top|a|p1", "top|a|p2", "top|a|p3", "top|a|p4", "top|a|p5", "top|a|p6",
                             "top|a|p7", "top|b|q0", "top|b|q1"})
        expected.push_back("  " + msg_format_line(MSG_POST_TYPE_INFO, 19739, std::string(path) + "."));
    EXPECT_EQ(posted_lines_with_subs(), expected);
}

TEST(KhdPrContents, DanglingInputsAreListedOnceForTheDesignUpToTen)
{
    // Partitions with name spaces of their own, each netlist standing for its
    // name space.
    KHD_PERIPHERY_DESIGN f("top|a ns 1810=a 1821 from=ksf\ntop|b ns 1810=b 1821 from=ksf\n",
                           {{"FAMILY", "Sarndel"}});
    // These pointers do not own the netlists; they let the test add ports after the netlists have
    // been handed over.
    std::map<std::string, CDB_ATOM_NETLIST *> netlists;
    for (const char *path : {"top|a", "top|b"})
    {
        std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(f.tree.ns(path));
        // The address has to be taken before the next line, because the move leaves nl empty and
        // passes ownership to the model.
        netlists[path] = nl.get();
        KHD_PERIPHERY_DESIGN::basic(f.part(path)).put_model(new CDB_ATOM_KDB_MODEL(std::move(nl)));
    }
    // Six inputs here and five in top|b give eleven dangling ports, one more than the list holds.
    // The limit covers the design as a whole, not each partition: i0 to i5 and j0 to j3 are listed
    // and j4 is left out. The unconnected output added last must not be counted.
    for (int i = 0; i < 6; ++i)
        kvfixtures::add_port(*netlists["top|a"], "i" + std::to_string(i), CDB_PORT_DIRECTION_INPUT);
    for (int i = 0; i < 5; ++i)
        kvfixtures::add_port(*netlists["top|b"], "j" + std::to_string(i), CDB_PORT_DIRECTION_INPUT);
    kvfixtures::add_port(*netlists["top|b"], "unused_out", CDB_PORT_DIRECTION_OUTPUT);
    KHD_CHECK_DESIGN::warn_on_dangling_pr_input_ports(*f.design);
    const LINES posted = posted_lines_with_subs();
    // One head, ten ports and the closing "...." line make 12. This has to be an ASSERT, since the
    // lines below index up to 11.
    ASSERT_EQ(posted.size(), 12u);
    EXPECT_EQ(posted_heads(), LINES{"Warning (20727)"});
    EXPECT_EQ(posted[1], "  " + msg_format_line(MSG_POST_TYPE_INFO, 20728,
                                                "The input port top|a|i0 is dangling on partition a."));
    EXPECT_EQ(posted[10], "  " + msg_format_line(MSG_POST_TYPE_INFO, 20728,
                                                 "The input port top|b|j3 is dangling on partition b."));
    EXPECT_EQ(posted[11], "  " + msg_format_line(MSG_POST_TYPE_INFO, 20186, "...."));
    // The port cut from the list is still written to the debug output, exactly once, so no finding
    // is lost there.
    const LINES debug = kvtest::debug_lines("KHD");
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Dangling port top|b|j4 on partition b"), 1);
}

TEST(KhdPrContents, PowerUpLevelOnRegistersOfReconfigurablePartitionsOnly)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "a", "top|a"},
                                     {PR, "ON", "top|a"},
                                     {"PARTITION", "d", "top|d"},
                                     {PR, "ON", "top|d"},
                                     {COTS, "ON", "top|d"}});
    // Both partitions get the same contents, a register and a LUT with option 421 set. One warning
    // is expected, for top|a|r: the LUTs are passed over because of their type, and top|d because
    // it is marked as Reserved Core as well as reconfigurable.
    for (const char *p : {"top|a", "top|d"})
    {
        CDB_ATOM_NODE *reg = kvfixtures::add_atom(f.netlist(p), "r", CDB_ATOM_TYPE_REGISTER);
        reg->get_instance_name()->set_string_option(421, "HIGH");
        kvfixtures::add_lut(f.netlist(p), "lut")->get_instance_name()->set_string_option(421, "HIGH");
    }
    // The finding is advisory, so the result is true even though a warning is posted.
    EXPECT_TRUE(KHD_CHECK_DESIGN::warn_on_power_up_level_in_pr_partitions(*f.design));
    EXPECT_EQ(kvtest::posted_lines(),
              LINES{msg_format_line(MSG_POST_TYPE_WARNING, 19519,
                                    "The instance assignment \"POWER_UP_LEVEL\" on register \"top|a|r\", in "
                                    "reconfigurable partition \"top|a\", is ignored. Initial condition is not "
                                    "guaranteed during partial reconfiguration.")});
}

TEST(KhdPrContents, GlobalClocksEnteringAPartitionNeedAClockRegion)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "p", "top|p"}, {"PARTITION", "q", "top|p|q"}});
    CDB_ATOM_NETLIST &top = f.netlist("|");
    CDB_ATOM_NETLIST &p = f.netlist("top|p");
    CDB_ATOM_NETLIST &q = f.netlist("top|p|q");
    // top: clk --> p.ck; p: ck --> r1, r2 and q.qck; q: qck --> r3.
    CDB_ATOM_NODE *clk = kvfixtures::add_atom(top, "clk", CDB_ATOM_TYPE_OTHER, 0, 1);
    CDB_ATOM_BOUNDARY_PORT *ck = kvfixtures::add_port(p, "ck", CDB_PORT_DIRECTION_INPUT);
    // A signal crosses a partition boundary in two halves. The driver feeds the box pin in the
    // parent netlist, and the port's inner terminal feeds the loads in the child netlist. The
    // check has to pair the two to get from a load in p back to clk in top.
    kvfixtures::wire(clk->get_first_valid_oterm(), f.box("top|p").get_input_pin(ck));
    CDB_ATOM_BOUNDARY_PORT *qck = kvfixtures::add_port(q, "qck", CDB_PORT_DIRECTION_INPUT);
    kvfixtures::wire(ck->get_inner_oterm(), f.box("top|p|q").get_input_pin(qck));
    for (const char *name : {"r1", "r2"})
    {
        CDB_ATOM_NODE *r = kvfixtures::add_atom(p, name, CDB_ATOM_TYPE_REGISTER);
        kvfixtures::wire(ck, r);
        // The global mark sits on the input terminal of the load, not on the driver, so each load
        // is marked separately.
        r->iterms().front()->set_global(true);
    }
    CDB_ATOM_NODE *r3 = kvfixtures::add_atom(q, "r3", CDB_ATOM_TYPE_REGISTER);
    kvfixtures::wire(qck, r3);
    r3->iterms().front()->set_global(true);
    // A port of q that pairs with nothing on the parent side: the walk back
    // from its load stops there.
    CDB_ATOM_NODE *orphan = kvfixtures::add_atom(q, "orphan", CDB_ATOM_TYPE_BOUNDARY_PORT, 0, 1);
    CDB_ATOM_NODE *r4 = kvfixtures::add_atom(q, "r4", CDB_ATOM_TYPE_REGISTER);
    kvfixtures::wire(orphan, r4);
    r4->iterms().front()->set_global(true);

    const std::string unconstrained =
        msg_format_line(MSG_POST_TYPE_WARNING, 20359,
                        "Global signal \"" + clk->get_first_valid_oterm()->get_string_hpath() +
                            "\" that feeds port \"ck\" on partition \"p\" does not have a clock region constraint.");
    // Port ck leads to three global loads, r1 and r2 in p and r3 through q, yet one warning is
    // expected: it is given per port and names the signal at its source. The load r4 adds nothing,
    // as its path has no driver outside q.
    KHD_CHECK_DESIGN::check_partition_boundary_clocks_constrained(f.partition("top|p"));
    EXPECT_EQ(kvtest::posted_lines(), LINES{unconstrained});

    // A constraint on another name of the same signal under its parent.
    HDB_INSTANCE_NAME *signal = clk->get_instance_name();
    // The constraint is put on a sibling named after the signal with "~0" added and linked to it
    // as its base name. The signal itself stays without the option, so the warning can disappear
    // only if the check also looks at names linked to it.
    HDB_INSTANCE_NAME *alias = signal->get_parent()->create_child(signal->get_name() + "~0");
    alias->set_link(HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME, signal->get_id());
    alias->set_string_option(1142, "X0_Y0");
    msg_clear_recorded();
    KHD_CHECK_DESIGN::check_partition_boundary_clocks_constrained(f.partition("top|p"));
    EXPECT_EQ(kvtest::posted_lines(), LINES{});
}
} // namespace
