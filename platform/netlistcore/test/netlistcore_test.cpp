/*
 * Tests for the netlist core: GoogleTest cases build small atom netlists in memory and check how
 * terminals, black boxes and child netlists link up. Most cases get their partitions from the
 * fixtures, which give a black box in the parent and a child netlist whose boundary ports pair
 * with the box's pins. The recurring question is how far a walk goes: LOCAL stays in one netlist,
 * FLATTEN crosses the pairings, and ALL_LEVELS lists black boxes as well as their contents. Each
 * test creates its own netlists, so no state passes between them and their order does not matter.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore.h"

namespace
{
using namespace kvfixtures;

// Keeps the order of the input, so comparing the result with a list checks the sequence of a walk
// as well as its members.
std::vector<std::string> names_of(const std::vector<CDB_ATOM_NODE *> &atoms)
{
    std::vector<std::string> names;
    for (const CDB_ATOM_NODE *a : atoms)
    {
        names.emplace_back(a->get_name());
    }
    return names;
}

// Maps each terminal to the name of the atom that owns it. An atom reached through two of its
// terminals would appear twice, so fanout checks also catch a load that is counted double.
std::vector<std::string> atoms_of(const std::vector<CDB_ATOM_ITERM *> &terms)
{
    std::vector<std::string> names;
    for (const CDB_ATOM_ITERM *t : terms)
    {
        names.emplace_back(t->get_atom()->get_name());
    }
    return names;
}

// The signal path under test runs a_drv, black box a, port in, in~wirelut on the way into the
// child, and out~wirelut, port out, black box a, a_load on the way back. Each crossing is a pair
// of terminals: the pin on the black box and the inner terminal of the port, which point in
// opposite directions.
TEST(NetlistCore, CrossingsPairTerminalsBothWays)
{
    const auto tree = build_instance_tree("top|a ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    const PR_PAIR p = add_pr_child_with_wireluts(*top, tree.ns("top|a"));

    EXPECT_EQ(p.child->get_parent_blackbox(), p.bb);
    EXPECT_EQ(top->get_parent_blackbox(), nullptr);
    EXPECT_EQ(p.in->get_hpath(), "top|a|in");
    EXPECT_TRUE(p.in->is_input());
    EXPECT_FALSE(p.in->is_output());
    EXPECT_EQ(p.in->get_inner_oterm()->get_port_type(), 3);
    EXPECT_EQ(p.out->get_inner_iterm()->get_port_type(), 20);

    // An input port drives the child's logic, so its inner terminal is an output terminal and its
    // partner on the black box is an input terminal. The ASSERT stops the test before a null
    // partner is dereferenced.
    CDB_ATOM_ITERM *bb_in = cdb_hier_get_equivalent_iterm(p.in->get_inner_oterm());
    ASSERT_NE(bb_in, nullptr);
    EXPECT_EQ(bb_in->get_atom(), p.bb);
    // Going to the partner and back must end at the starting terminal, so both sides have to
    // record the pairing.
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(bb_in), p.in->get_inner_oterm());
    CDB_ATOM_OTERM *bb_out = cdb_hier_get_equivalent_oterm(p.out->get_inner_iterm());
    ASSERT_NE(bb_out, nullptr);
    EXPECT_EQ(cdb_hier_get_equivalent_iterm(bb_out), p.out->get_inner_iterm());
    // An ordinary atom's terminal lies on no crossing, so the lookup answers null rather than the
    // terminal itself.
    EXPECT_EQ(cdb_hier_get_equivalent_iterm(p.drv->get_first_valid_oterm()), nullptr);

    // LOCAL stays in the netlist, FLATTEN passes both crossings.
    EXPECT_EQ(p.wl_in->get_first_valid_iterm()->get_source(CDB_TRAVERSE::LOCAL)->get_atom(), p.in);
    // From the input of in~wirelut the walk meets port in, steps to the paired pin on the black
    // box, and follows that pin's driver to a_drv. LOCAL stops one step in, at the port.
    EXPECT_EQ(p.wl_in->get_first_valid_iterm()->get_source(CDB_TRAVERSE::FLATTEN)->get_atom(), p.drv);
    EXPECT_EQ(p.load->get_first_valid_iterm()->get_source(CDB_TRAVERSE::FLATTEN)->get_atom(), p.wl_out);
    // The same crossing seen from the driver: locally the load is the black box a, flattened it is
    // the wire LUT behind the port.
    EXPECT_EQ(atoms_of(p.drv->get_first_valid_oterm()->fanout(CDB_TRAVERSE::LOCAL)), std::vector<std::string>{"a"});
    EXPECT_EQ(atoms_of(p.drv->get_first_valid_oterm()->fanout(CDB_TRAVERSE::FLATTEN)),
              std::vector<std::string>{"in~wirelut"});
    EXPECT_EQ(atoms_of(p.wl_out->get_first_valid_oterm()->fanout(CDB_TRAVERSE::FLATTEN)),
              std::vector<std::string>{"a_load"});

    // FLATTEN nodes replace a non-empty black box by its atoms.
    EXPECT_EQ(names_of(top->nodes(CDB_TRAVERSE::FLATTEN)),
              (std::vector<std::string>{"in", "out", "core", "in~wirelut", "out~wirelut", "a_drv", "a_load"}));
    // The three walks agree in number: LOCAL has 3 atoms, FLATTEN swaps a for its 5 child atoms
    // and gives 7, and ALL_LEVELS keeps a too and gives 8.
    EXPECT_EQ(names_of(top->nodes(CDB_TRAVERSE::LOCAL)), (std::vector<std::string>{"a", "a_drv", "a_load"}));
    // ALL_LEVELS keeps the black box in front of its atoms.
    EXPECT_EQ(names_of(top->nodes(CDB_TRAVERSE::ALL_LEVELS)),
              (std::vector<std::string>{"a", "in", "out", "core", "in~wirelut", "out~wirelut", "a_drv", "a_load"}));
    EXPECT_EQ(top->blackboxes().size(), 1u);
}

// Walks over the levels with black boxes at the front, in the middle, nested,
// without a child, with an empty child and made by the atom factory; the same
// after a stored round trip.
TEST(NetlistCore, LevelWalksPlaceEveryChildWhereItsBlackBoxStands)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_BLACKBOX *front = top.add_blackbox("front");
    // set_child_netlist takes over the netlist through the unique_ptr and returns a plain pointer
    // to it, which is how the child is filled afterwards.
    front->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>())->add_atom("f1");
    top.add_atom("x1");
    CDB_ATOM_NETLIST *a = top.add_blackbox("a")->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
    a->add_atom("a1");
    // A black box inside a child, between a1 and a2, so a walk has to resume the middle level
    // after finishing the inner one.
    a->add_blackbox("c")->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>())->add_atom("c1");
    a->add_atom("a2");
    top.add_atom("x2");
    // Neither none nor empty has atoms to stand in for it, so both boxes are listed themselves
    // even under FLATTEN.
    top.add_blackbox("none");
    top.add_blackbox("empty")->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
    CDB_ATOM_NODE *made = CDB_ATOM_FACTORY::create_node(1, false);
    ASSERT_TRUE(top.add_node(made, 0));
    made->as_blackbox()->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>())->add_atom("m1");
    top.add_atom("x3");

    // ALL_LEVELS has 14 entries against 10 here: the four boxes with contents, front, a, c and the
    // factory-made one, are added, each directly before its own atoms.
    const std::vector<std::string> flatten{"f1", "x1", "a1", "c1", "a2", "x2", "none", "empty", "m1", "x3"};
    const std::vector<std::string> all_levels{"front", "f1", "x1", "a", "a1", "c", "c1", "a2",
                                              "x2", "none", "empty", "", "m1", "x3"};
    CDB_ATOM_NETLIST back;
    std::string bytes;
    // The netlist read back must give the same walks, so the stored form has to keep nested
    // children and the position of each black box.
    ASSERT_TRUE(top.write_bytes(bytes));
    ASSERT_TRUE(back.read_bytes(bytes));
    for (const CDB_ATOM_NETLIST *netlist : {&top, &back})
    {
        EXPECT_EQ(names_of(netlist->nodes(CDB_TRAVERSE::FLATTEN)), flatten);
        EXPECT_EQ(names_of(netlist->nodes(CDB_TRAVERSE::ALL_LEVELS)), all_levels);
        const std::vector<CDB_ATOM_NODE *> all = netlist->nodes(CDB_TRAVERSE::ALL_LEVELS);
        const std::vector<const CDB_ATOM_NODE *> call = netlist->cnodes(CDB_TRAVERSE::ALL_LEVELS);
        // Compares pointers, not names: both calls must return the very same atoms in the same
        // order.
        EXPECT_TRUE(std::equal(all.begin(), all.end(), call.begin(), call.end()));
        // Counts the top level alone: front, x1, a, x2, none, empty, the factory-made box and x3.
        EXPECT_EQ(netlist->cnodes(CDB_TRAVERSE::LOCAL).size(), 8u);
        // The same walks as runs of the netlists' lists, none of them empty.
        for (const CDB_TRAVERSE traverse : {CDB_TRAVERSE::LOCAL, CDB_TRAVERSE::FLATTEN, CDB_TRAVERSE::ALL_LEVELS})
        {
            std::vector<CDB_ATOM_NODE *> joined;
            // Joining the runs in order must reproduce nodes() for the same traversal. An empty
            // child is the case that could yield a zero-length run, which callers are promised not
            // to see.
            for (const CDB_ATOM_NETLIST::NODE_RUN &run : netlist->node_runs(traverse))
            {
                EXPECT_NE(run.size(), 0u);
                joined.insert(joined.end(), run.begin(), run.end());
            }
            EXPECT_EQ(joined, netlist->nodes(traverse));
        }
    }
}

// Pins can be named in two ways: through the port they pair with, or by the name given when they
// are added by hand. A pin of the second kind has a name but no partner in the child.
TEST(NetlistCore, BlackBoxPinsKnowTheirPortNamesAndTiedInputsHaveNoDriver)
{
    const auto tree = build_instance_tree("top|a ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    const PR_PAIR p = add_pr_child_with_wireluts(*top, tree.ns("top|a"));
    CDB_ATOM_ITERM *bb_in = p.bb->get_input_pin(p.in);
    CDB_ATOM_ITERM *extra_in = p.bb->add_input_pin("spare_in");
    CDB_ATOM_OTERM *extra_out = p.bb->add_output_pin("spare_out");
    EXPECT_EQ(p.bb->get_port_name(bb_in), "in");
    EXPECT_EQ(p.bb->get_port_name(p.bb->get_output_pin(p.out)), "out");
    EXPECT_EQ(p.bb->get_port_name(extra_in), "spare_in");
    EXPECT_EQ(p.bb->get_port_by_index(extra_in->get_index()), "spare_in");
    EXPECT_EQ(p.bb->get_port_name(extra_out), "spare_out");
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(extra_in), nullptr);
    // This terminal belongs to a_drv and not to the black box, so the answer is an empty name
    // instead of a failure.
    EXPECT_EQ(p.bb->get_port_name(p.drv->get_first_valid_iterm()), "");

    // A tied input is connected without a driver until connected or cut.
    EXPECT_FALSE(extra_in->is_connected());
    // The pin is driven by a_drv at this point. Tying it off has to take it out of that driver's
    // fanout as well, or the driver would still list a load that no longer names it as source.
    top->tie_off(bb_in);
    EXPECT_TRUE(bb_in->is_connected());
    EXPECT_TRUE(bb_in->is_tied_off());
    EXPECT_EQ(bb_in->get_raw_source(), nullptr);
    EXPECT_TRUE(p.drv->get_first_valid_oterm()->raw_fanout().empty());
    // Connecting replaces the tie, so a pin is never tied and driven at once here.
    ASSERT_TRUE(top->connect(p.drv->get_first_valid_oterm(), bb_in));
    EXPECT_FALSE(bb_in->is_tied_off());
    top->tie_off(bb_in);
    // Since a tied pin counts as connected without having a driver, disconnect has to clear the
    // tie and not just a source link.
    top->disconnect(bb_in);
    EXPECT_FALSE(bb_in->is_connected());
}

TEST(NetlistCore, EdgesOfTheHierarchyEndFlattenedWalks)
{
    const auto tree = build_instance_tree("top|a ns\ntop|b ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    // A top-level input port has no counterpart: it is the source.
    CDB_ATOM_BOUNDARY_PORT *pin = add_port(*top, "pin", CDB_PORT_DIRECTION_INPUT);
    // A black box without child netlist is itself the load.
    CDB_ATOM_BLACKBOX *empty_bb = top->add_blackbox("empty");
    CDB_ATOM_ITERM *empty_in = empty_bb->add_iterm();
    CDB_ATOM_NODE *lut = add_lut(*top, "lut");
    wire(pin->get_inner_oterm(), lut->get_first_valid_iterm());
    wire(lut->get_first_valid_oterm(), empty_in);
    // The walk stops at pin because the top netlist has no parent black box to cross into, and the
    // port itself is returned instead of null.
    EXPECT_EQ(lut->get_first_valid_iterm()->get_source(CDB_TRAVERSE::FLATTEN)->get_atom(), pin);
    EXPECT_EQ(atoms_of(lut->get_first_valid_oterm()->fanout(CDB_TRAVERSE::FLATTEN)),
              std::vector<std::string>{"empty"});
    EXPECT_EQ(names_of(top->nodes(CDB_TRAVERSE::FLATTEN)), (std::vector<std::string>{"pin", "empty", "lut"}));

    // A loop through a child partition: the child's output port is fed from
    // its input port, and the parent feeds the black box's output back into
    // its input. Flattened walks end instead of looping.
    CDB_ATOM_BLACKBOX *bb = add_partition_blackbox(*top, tree.ns("top|b"));
    CDB_ATOM_BOUNDARY_PORT *in = add_port(*bb->get_child_netlist(), "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *out = add_port(*bb->get_child_netlist(), "out", CDB_PORT_DIRECTION_OUTPUT);
    wire(in->get_inner_oterm(), out->get_inner_iterm());
    wire(bb->get_output_pin(out), bb->get_input_pin(in));
    // Backwards from out: its driver is port in, that crosses to the box's input pin, whose driver
    // is the box's output pin, which crosses back to out. No real atom drives the ring, so the
    // source is null.
    EXPECT_EQ(out->get_inner_iterm()->get_source(CDB_TRAVERSE::FLATTEN), nullptr);
    EXPECT_TRUE(in->get_inner_oterm()->fanout(CDB_TRAVERSE::FLATTEN).empty());
}

// Two inputs of one LUT hang on a single register output, which gives the counts and links below
// exact values.
TEST(NetlistCore, TerminalListsBitsAndFanoutCounts)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *drv = nl.add_node("drv", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_OTERM *q = drv->add_oterm();
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_ITERM *a = lut->add_iterm();
    CDB_ATOM_ITERM *b = lut->add_iterm(7);
    EXPECT_TRUE(nl.connect(q, a));
    EXPECT_TRUE(nl.connect(q, b));
    // Loads are chained in the order they were connected: a, then b, then null at the end.
    EXPECT_EQ(a->get_next_fanout(), b);
    EXPECT_EQ(b->get_next_fanout(), nullptr);
    EXPECT_TRUE(q->has_fanout_greater_than(1, CDB_TRAVERSE::LOCAL));
    EXPECT_TRUE(q->has_fanout_exactly(2, CDB_TRAVERSE::FLATTEN));
    EXPECT_EQ(lut->get_input_term_by_type(7), b);

    // Index 0 is a, the first input added. Removing it also unlinks it from q, so the fanout drops
    // from 2 to 1 and b becomes the first valid input.
    lut->remove_iterm(0);
    EXPECT_EQ(lut->get_first_valid_iterm(), b);
    EXPECT_EQ(lut->iterms().size(), 1u);
    EXPECT_EQ(q->get_number_of_local_fanouts(), 1u);

    CDB_ATOM_NETLIST other;
    CDB_ATOM_NODE *stranger = other.add_node("x", CDB_ATOM_TYPE_LUT);
    // Terminals of different netlists cannot be wired directly; connect refuses and returns false.
    // Crossing a level goes through paired terminals instead.
    EXPECT_FALSE(nl.connect(q, stranger->add_iterm()));

    // The wire-LUT bit is legal on LUTs only, unless made so.
    for (CDB_ATOM_NODE *atom : {drv, lut})
    {
        // Setting a bit does not depend on its legality: the register takes the bit although
        // bit_is_legal denies it below.
        atom->set_bit(CDB_ATOM_BIT_WIRE_LUT);
        EXPECT_TRUE(atom->test_bit(CDB_ATOM_BIT_WIRE_LUT));
    }
    EXPECT_TRUE(lut->bit_is_legal(CDB_ATOM_BIT_WIRE_LUT));
    EXPECT_FALSE(drv->bit_is_legal(CDB_ATOM_BIT_WIRE_LUT));
    lut->set_bit_legal(CDB_ATOM_BIT_WIRE_LUT, false);
    EXPECT_FALSE(lut->bit_is_legal(CDB_ATOM_BIT_WIRE_LUT));
    EXPECT_FALSE(lut->test_bit(64));
    EXPECT_EQ(cdb_atom_type_debug_string(202), "LUT");
    // A type number without a known name falls back to TYPE_ followed by the number.
    EXPECT_EQ(cdb_atom_type_debug_string(77), "TYPE_77");
}

TEST(NetlistCore, ReplacingAChildNetlistDropsThePinPairing)
{
    const auto tree = build_instance_tree("top|a ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    CDB_ATOM_BLACKBOX *bb = add_partition_blackbox(*top, tree.ns("top|a"));
    CDB_ATOM_BOUNDARY_PORT *in = add_port(*bb->get_child_netlist(), "in", CDB_PORT_DIRECTION_BIDIR);
    EXPECT_TRUE(in->is_bidir());
    // A bidirectional port pairs twice, with an input pin and with an output pin on the black box,
    // so both lookups must succeed.
    CDB_ATOM_ITERM *pin = bb->get_input_pin(in);
    ASSERT_NE(pin, nullptr);
    EXPECT_NE(bb->get_output_pin(in), nullptr);
    EXPECT_FALSE(bb->bind_port(in)); // paired already
    // From here on the test uses pin, which belongs to the black box and outlives the child, and
    // no longer touches the port in.
    bb->set_child_netlist(nullptr);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(pin), nullptr);
    EXPECT_FALSE(bb->bind_port(nullptr));
}

// A removed terminal of either side ends its pairing on both sides; the
// port is free to pair again, the other pairings stay.
TEST(NetlistCore, RemovingAPairedTerminalUnpairsBothSides)
{
    const auto tree = build_instance_tree("top|a ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    CDB_ATOM_BLACKBOX *bb = add_partition_blackbox(*top, tree.ns("top|a"));
    CDB_ATOM_NETLIST &child = *bb->get_child_netlist();
    CDB_ATOM_BOUNDARY_PORT *x = add_port(child, "x", CDB_PORT_DIRECTION_BIDIR);
    CDB_ATOM_BOUNDARY_PORT *y = add_port(child, "y", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_ITERM *x_in = bb->get_input_pin(x);
    CDB_ATOM_ITERM *y_in = bb->get_input_pin(y);
    ASSERT_NE(x_in, nullptr);
    ASSERT_NE(y_in, nullptr);

    bb->remove_iterm(x_in->get_index()); // the pin goes: the port's side forgets it
    EXPECT_EQ(cdb_hier_get_equivalent_iterm(x->get_inner_oterm()), nullptr);
    EXPECT_EQ(bb->get_input_pin(x), nullptr);
    EXPECT_NE(bb->get_output_pin(x), nullptr) << "the other direction stays paired";
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(y_in), y->get_inner_oterm());

    // The index is read after x_in was removed, so it is current when the pin is looked up again
    // below. The pin stays on the black box; just its partner goes.
    const int y_pin = y_in->get_index();
    y->remove_oterm(y->get_inner_oterm()->get_index()); // the inner terminal goes: the pin forgets it
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(bb->get_input_term(y_pin)), nullptr);

    // Fetched before the removal, because afterwards the port can no longer lead to this pin.
    CDB_ATOM_OTERM *x_out = bb->get_output_pin(x);
    x->remove_iterm(x->get_inner_iterm()->get_index());
    EXPECT_EQ(cdb_hier_get_equivalent_iterm(x_out), nullptr);
    EXPECT_EQ(bb->get_output_pin(x), nullptr);

    // A port with no pairing left pairs again, on new pins.
    CDB_ATOM_BOUNDARY_PORT *z = add_port(child, "z", CDB_PORT_DIRECTION_BIDIR);
    // bind_port refuses a port that is already paired, so both directions are removed first to
    // leave z with no pairing.
    bb->remove_iterm(bb->get_input_pin(z)->get_index());
    bb->remove_oterm(bb->get_output_pin(z)->get_index());
    EXPECT_TRUE(bb->bind_port(z));
    ASSERT_NE(bb->get_input_pin(z), nullptr);
    EXPECT_EQ(cdb_hier_get_equivalent_oterm(bb->get_input_pin(z)), z->get_inner_oterm());
    EXPECT_EQ(cdb_hier_get_equivalent_iterm(bb->get_output_pin(z)), z->get_inner_iterm());
}
} // namespace

namespace
{
// Covers the report helpers on a two-level netlist: clearing a flag, finding an atom by instance,
// and keeping placed regions.
TEST(NetlistcoreReportQueries, FlagsClearedAtEveryLevelAndAtomsFoundByInstance)
{
    const auto tree = kvfixtures::build_instance_tree("top|a ns\n");
    auto nl = kvfixtures::make_partition_netlist(tree.top_ns());
    const kvfixtures::PR_PAIR p = kvfixtures::add_pr_child_with_wireluts(*nl, tree.ns("top|a"));
    // ALL_LEVELS is needed to reach every atom: FLATTEN would leave out the black box a, and LOCAL
    // would leave out the child's atoms.
    for (CDB_ATOM_NODE *atom : nl->nodes(CDB_TRAVERSE::ALL_LEVELS))
        atom->set_bit(16);
    cdb_clear_all_flags(*nl, 16);
    for (const CDB_ATOM_NODE *atom : nl->nodes(CDB_TRAVERSE::ALL_LEVELS))
        EXPECT_FALSE(atom->test_bit(16)) << atom->get_name();

    EXPECT_EQ(cdb_get_atom_by_instance(*nl, p.core->get_instance_name(), CDB_TRAVERSE::FLATTEN), p.core);
    // The core atom lives in the child netlist, so a search limited to the top level must not find
    // it.
    EXPECT_EQ(cdb_get_atom_by_instance(*nl, p.core->get_instance_name(), CDB_TRAVERSE::LOCAL), nullptr);
    EXPECT_EQ(cdb_get_atom_by_instance(*nl, nullptr, CDB_TRAVERSE::FLATTEN), nullptr);

    // The first value is the one the query filters on and the second is the id: asking for 0
    // returns just the region with id 4, while a query without a filter returns both.
    cdb_add_compiler_placed_region(*nl, {1, 3, KTL::BBOX(0, 0, 1, 1)});
    cdb_add_compiler_placed_region(*nl, {0, 4, KTL::BBOX(2, 2, 3, 3)});
    ASSERT_EQ(cdb_get_compiler_placed_regions(*nl, 0).size(), 1u);
    EXPECT_EQ(cdb_get_compiler_placed_regions(*nl, 0)[0].id, 4);
    EXPECT_EQ(cdb_get_compiler_placed_regions(*nl).size(), 2u);
}
} // namespace
