/*
 * Checks which netlists own a clock driver, and so which partition's split lists it, under the old
 * and the new ownership rules. The tests build a top netlist with a child behind a black box,
 * collect the candidate drivers of a partition, and compare the owned subset with the owners found
 * by walking from the driver to its loads. The choice of rules is a value cached for the process,
 * so a test that changes the switch or the device has to reset that cache before it reads the
 * choice again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "khd_clock_ownership_internal.h"
#include "khd_root_sys.h"
#include "khd_routing_split_fixture.h"

namespace
{
// Asks about the node's first output terminal, so the driver passed in must have at least one.
KHD_NETLIST_SET owners(const CDB_ATOM_NODE *driver, bool new_rules)
{
    return khd_collect_clock_owners(*driver->oterms()[0], new_rules);
}
} // namespace

TEST(KhdClockOwnership, OwnersOfTheThreeTopologiesUnderBothRules)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    const CDB_ATOM_NETLIST *top = d.top;
    const CDB_ATOM_NETLIST *child = d.child;
    struct CASE
    {
        const char *what;
        const CDB_ATOM_NODE *driver;
        KHD_NETLIST_SET old_rules;
        KHD_NETLIST_SET new_rules;
    };
    // The two rule sets part only in the last row: a driver inside the child whose clock leaves
    // through a port belongs to the top alone under the old rules, and to both netlists under the
    // new ones.
    const std::vector<CASE> cases = {
        {"sinks in the driver's partition", d.drv, {top}, {top}},
        {"into the child through its black box", d.drv2, {top}, {top}},
        {"out of the child through a boundary port", d.cdrv, {top}, {child, top}},
    };
    for (const CASE &c : cases)
    {
        EXPECT_EQ(owners(c.driver, false), c.old_rules) << c.what;
        EXPECT_EQ(owners(c.driver, true), c.new_rules) << c.what;
    }

    const CDB_ATOM_OTERM *drv = d.drv->oterms()[0];
    const CDB_ATOM_OTERM *drv2 = d.drv2->oterms()[0];
    const CDB_ATOM_OTERM *cdrv = d.cdrv->oterms()[0];
    for (bool rules : {false, true})
    {
        KHD_OTERM_SET owned, candidates;
        KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules(&d.top_partition(), owned, candidates,
                                                                              rules);
        // The top is in the owner set of all three drivers under both rules, so here the owned set
        // equals the candidates.
        EXPECT_EQ(candidates, (KHD_OTERM_SET{drv, drv2, cdrv})) << rules;
        EXPECT_EQ(owned, (KHD_OTERM_SET{drv, drv2, cdrv})) << rules;

        KHD_OTERM_SET c_owned, c_candidates;
        KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules(&d.child_partition(), c_owned,
                                                                              c_candidates, rules);
        // The child's only candidate is its own driver; drv2, which merely enters the child, is
        // not listed. Under the old rules that one candidate is then dropped, because its owner
        // set is {top}.
        EXPECT_EQ(c_candidates, KHD_OTERM_SET{cdrv}) << rules;
        EXPECT_EQ(c_owned, rules ? KHD_OTERM_SET{cdrv} : KHD_OTERM_SET{}) << rules;
    }
}

// A driver whose loads cross no boundary is owned by its own netlist alone,
// whichever partition asks, whether its loads are read or known free of
// crossings; a driver whose clock leaves through a port still takes the walk.
TEST(KhdClockOwnership, ADriverWhoseLoadsStayInItsNetlistIsOwnedThereAlone)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    // Driver and sink both sit in the child and the net between them touches no port, so no rule
    // can give this driver to the top.
    CDB_ATOM_NODE *local = d.node(*d.child, "local", 0, 1);
    CDB_ATOM_NODE *sink = d.node(*d.child, "sink", 1, 0, true);
    d.child->connect(local->oterms()[0], sink->iterms()[0]);
    const CDB_ATOM_OTERM *inside = local->oterms()[0];
    const CDB_ATOM_OTERM *top_driver = d.drv->oterms()[0];
    const CDB_ATOM_OTERM *leaving = d.cdrv->oterms()[0];
    // Both partitions get the same candidates, including drivers of the other netlist, so the
    // filter itself has to drop what a partition does not own.
    const KHD_OTERM_SET candidates{inside, top_driver, leaving};
    // The driver that leaves the child is kept out of this set, since its net does cross a
    // boundary and its owners must still be found by the walk.
    const KHD_OTERM_SET known_free{inside, top_driver};
    for (bool rules : {false, true})
    {
        // The null entry stands for a caller with no knowledge of crossings. Its cast gives both
        // list entries one type, without which the loop variable's list could not be deduced.
        for (const KHD_OTERM_SET *crossing_free : {static_cast<const KHD_OTERM_SET *>(nullptr), &known_free})
        {
            KHD_OTERM_SET top_owned, child_owned;
            khd_add_owned_clock_oterms(d.top_partition(), candidates, rules, top_owned, crossing_free);
            khd_add_owned_clock_oterms(d.child_partition(), candidates, rules, child_owned, crossing_free);
            EXPECT_EQ(top_owned, (KHD_OTERM_SET{top_driver, leaving})) << rules << (crossing_free != nullptr);
            // Only "leaving" depends on the rules here: with the new ones the child gains it
            // beside "inside", while the top holds it either way.
            EXPECT_EQ(child_owned, rules ? (KHD_OTERM_SET{inside, leaving}) : KHD_OTERM_SET{inside})
                << rules << (crossing_free != nullptr);
            // The flags answer the same, candidate by candidate in the set's order.
            for (const auto &[partition, owned] :
                 {std::pair{&d.top_partition(), &top_owned}, std::pair{&d.child_partition(), &child_owned}})
            {
                // There is one flag for each candidate, by position, so the expected vector has to
                // be filled by iterating the same set.
                const std::vector<char> flags = khd_owned_clock_flags(*partition, candidates, rules, crossing_free);
                std::vector<char> expected;
                for (const CDB_ATOM_OTERM *c : candidates)
                    expected.push_back(owned->count(c) != 0 ? 1 : 0);
                EXPECT_EQ(flags, expected) << rules << (crossing_free != nullptr);
            }
        }
    }
}

// The candidate list holds what the set holds, each driver once, in the
// order first found: a top driver that comes back to the top through the
// child (into an input port, out of an output port) is listed once, where
// its own atom is walked, whether the black box comes before or after it.
TEST(KhdClockOwnership, CandidateListHoldsEachDriverOnceInTheOrderFound)
{
    for (bool driver_first : {true, false})
    {
        KHD_SPLIT_DESIGN d;
        // Added before the topologies are built, while "late" is added after them, so the two lie
        // on either side of the black box in the netlist's node order.
        CDB_ATOM_NODE *early = d.node(*d.top, "early", 0, 1);
        d.build_topologies();
        CDB_ATOM_BOUNDARY_PORT *in3 = d.port("in3", CDB_PORT_DIRECTION_INPUT);
        CDB_ATOM_BOUNDARY_PORT *out3 = d.port("out3", CDB_PORT_DIRECTION_OUTPUT);
        // A straight feed through the child: the net goes from the chosen top driver into in3, out
        // of out3 and back to a sink in the top, so the driver can be reached from its own atom
        // and again from the black box.
        d.child->connect(in3->get_inner_oterm(), out3->get_inner_iterm());
        CDB_ATOM_NODE *sink = d.node(*d.top, "sink", 1, 0, true);
        d.top->connect(d.bb->get_output_pin(out3), sink->iterms()[0]);
        CDB_ATOM_NODE *late = d.node(*d.top, "late", 0, 1);
        CDB_ATOM_NODE *through = driver_first ? early : late;
        d.top->connect(through->oterms()[0], d.bb->get_input_pin(in3));
        for (KHD_PARTITION *p : {&d.top_partition(), &d.child_partition()})
        {
            const KHD_CLOCK_CANDIDATES finder(*p);
            KHD_CLOCK_CANDIDATE_LIST list;
            KHD_OTERM_SET set;
            for (const CDB_ATOM_NODE *atom : p->get_netlist().raw_nodes())
            {
                finder.add_atom(*atom, list);
                finder.add_atom(*atom, set);
            }
            // The set drops duplicates and the list does not, so equal sizes together with equal
            // contents show that no driver was listed twice.
            EXPECT_EQ(list.drivers.size(), set.size()) << driver_first;
            EXPECT_EQ(KHD_OTERM_SET(list.drivers.begin(), list.drivers.end()), set) << driver_first;
        }
        const KHD_CLOCK_CANDIDATES finder(d.top_partition());
        KHD_CLOCK_CANDIDATE_LIST list;
        for (const CDB_ATOM_NODE *atom : d.top->raw_nodes())
            finder.add_atom(*atom, list);
        // With the late driver the black box is walked first and already leads back to it, yet it
        // must not be entered there.
        EXPECT_EQ(std::count(list.drivers.begin(), list.drivers.end(), through->oterms()[0]), 1) << driver_first;
        // Own drivers in the netlist's order, then the child's driver found
        // beyond the black box after the black box's place.
        std::vector<const CDB_ATOM_OTERM *> expected;
        for (const CDB_ATOM_NODE *atom : d.top->raw_nodes())
        {
            // The black box is tested first so that its own output pins are not taken for drivers;
            // sinks have no output terminal and add nothing.
            if (atom == d.bb)
                expected.push_back(d.cdrv->oterms()[0]);
            else if (atom->get_oterm_slot_count() != 0)
                expected.push_back(atom->oterms()[0]);
        }
        EXPECT_EQ(list.drivers, expected) << driver_first;
    }
}

TEST(KhdClockOwnership, ANetLoopingBackThroughBoundariesEndsThatBranch)
{
    KHD_SPLIT_DESIGN d;
    // child: in2 --> out2 (and a global sink g); top: c.out2 --> c.in2.
    CDB_ATOM_BOUNDARY_PORT *in2 = d.port("in2", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *out2 = d.port("out2", CDB_PORT_DIRECTION_OUTPUT);
    d.child->connect(in2->get_inner_oterm(), out2->get_inner_iterm());
    CDB_ATOM_NODE *g = d.node(*d.child, "g", 1, 0, true);
    d.child->connect(in2->get_inner_oterm(), g->iterms()[0]);
    // Closes the ring: from in2 through the child to out2, then through the top back to in2. A
    // walk that did not stop at a net already visited would never end.
    d.top->connect(d.bb->get_output_pin(out2), d.bb->get_input_pin(in2));

    const CDB_ATOM_OTERM &driver = *in2->get_inner_oterm();
    // The start is the inner side of an input port, so the clock is in the child from the outset,
    // yet the old rules still name only the top.
    EXPECT_EQ(khd_collect_clock_owners(driver, false), KHD_NETLIST_SET{d.top});
    EXPECT_EQ(khd_collect_clock_owners(driver, true), (KHD_NETLIST_SET{d.child, d.top}));
}

TEST(KhdClockOwnership, RulesChoiceByFamilyAndSwitchIsCachedAndAnExplicitValueWinsForOneCall)
{
    {
        // A family with trait 220 takes the new rules whatever the switch says.
        KHD_SCOPED_INI off("cdb_re_force_new_sclk_ownership_rules", "off");
        KHD_SPLIT_DESIGN pellish(true, DEV_PART_PLH040F1152C1);
        EXPECT_TRUE(KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules());
    }
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    // The true answer of the device in the block above must not carry over to this design.
    EXPECT_FALSE(KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules());
    EXPECT_EQ(KHD_ROUTING_SPLITTER::get_owners_for_clock_oterm(*d.cdrv->oterms()[0]), KHD_NETLIST_SET{d.top});
    {
        KHD_SCOPED_INI on("cdb_re_force_new_sclk_ownership_rules", "on");
        // Kept for the process until reset.
        EXPECT_FALSE(KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules());
        // Only the reset makes the switch count: the same question answers false just before it
        // and true just after.
        KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache();
        EXPECT_TRUE(KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules());
        EXPECT_EQ(KHD_ROUTING_SPLITTER::get_owners_for_clock_oterm(*d.cdrv->oterms()[0]),
                  (KHD_NETLIST_SET{d.child, d.top}));
    }
    // The switch is back to its former value by now, but the cached answer is still true. Without
    // this reset the call below would get the new rules from the cache, and would not show that
    // its explicit argument chose them.
    KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache();
    // Old rules for the process, new ones for this call only.
    KHD_OTERM_SET owned, candidates;
    KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules(&d.child_partition(), owned, candidates,
                                                                          true);
    EXPECT_EQ(owned, KHD_OTERM_SET{d.cdrv->oterms()[0]});
    EXPECT_FALSE(KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules());
}

TEST(KhdClockOwnershipDeathTest, UnitTestModeTakesTheNewRulesWithoutADevice)
{
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement sets a global mode and destroys the device, which would spoil later tests, so
    // it runs in a process of its own. The answer comes back as the exit code: 0 for the new
    // rules, 1 for the old.
    EXPECT_EXIT(
        {
            KHD_UNIT_TEST::set_unit_test_mode();
            DMGR_UTILITY::destroy_device();
            KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache();
            std::exit(KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
