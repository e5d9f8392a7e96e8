#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvnetlist.h"
#include "kvtest.h"
#include "rpt_atom_iterator_sys.h"

namespace
{
using NAMES = std::vector<std::string>;

CDB_ATOM_NETLIST *add_child(CDB_ATOM_BLACKBOX *bb)
{
    return bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
}

// Top [a, B{x, C{z}, t221}, E (empty child netlist), t221, c].
std::unique_ptr<CDB_ATOM_NETLIST> nested_top()
{
    auto top = std::make_unique<CDB_ATOM_NETLIST>();
    top->add_node("a", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NETLIST *b = add_child(top->add_blackbox("B"));
    b->add_node("x", CDB_ATOM_TYPE_REGISTER);
    add_child(b->add_blackbox("C"))->add_node("z", CDB_ATOM_TYPE_LUT);
    b->add_node("t221", CDB_ATOM_TYPE_BOUNDARY_PORT);
    add_child(top->add_blackbox("E"));
    top->add_node("t221", CDB_ATOM_TYPE_BOUNDARY_PORT);
    top->add_node("c", CDB_ATOM_TYPE_LUT);
    return top;
}

NAMES walk(const CDB_ATOM_NETLIST &netlist, CDB_TRAVERSE traverse, bool blackbox_list = false)
{
    NAMES out;
    const RPT_ATOM_ITERATOR end = netlist.end_node_list(traverse, blackbox_list);
    for (RPT_ATOM_ITERATOR it = netlist.begin_node_list(traverse, blackbox_list); it != end; ++it)
        out.emplace_back((*it)->get_name());
    return out;
}

TEST(RptAtomIterator, ShowsTheAtomsOfEveryLevelInListOrder)
{
    struct CASE
    {
        const char *what;
        std::function<std::unique_ptr<CDB_ATOM_NETLIST>()> build;
        CDB_TRAVERSE traverse;
        bool blackbox_list;
        NAMES expected;
    };
    const auto only_nested = [] {
        // The first atom is a black box whose contents begin with another:
        // begin enters both, the end leaves both.
        auto top = std::make_unique<CDB_ATOM_NETLIST>();
        add_child(add_child(top->add_blackbox("B"))->add_blackbox("C"))->add_node("z", CDB_ATOM_TYPE_LUT);
        return top;
    };
    const auto ports_only_child = [] {
        // A black box holding only boundary ports shows nothing at all; one
        // without a child netlist is an atom.
        auto top = std::make_unique<CDB_ATOM_NETLIST>();
        add_child(top->add_blackbox("B"))->add_node("p", CDB_ATOM_TYPE_BOUNDARY_PORT);
        top->add_blackbox("N");
        return top;
    };
    const auto preserved = [] {
        auto top = nested_top();
        top->set_modifiable(false);
        return top;
    };
    const std::vector<CASE> cases = {
        {"hierarchy", nested_top, CDB_TRAVERSE::FLATTEN, false, {"a", "x", "z", "E", "t221", "c"}},
        {"one level", nested_top, CDB_TRAVERSE::LOCAL, false, {"a", "B", "E", "t221", "c"}},
        {"empty", [] { return std::make_unique<CDB_ATOM_NETLIST>(); }, CDB_TRAVERSE::FLATTEN, false, {}},
        {"nested first", only_nested, CDB_TRAVERSE::FLATTEN, false, {"z"}},
        {"nested first, one level", only_nested, CDB_TRAVERSE::LOCAL, false, {"B"}},
        {"ports only", ports_only_child, CDB_TRAVERSE::FLATTEN, false, {"N"}},
        // A netlist that may not be modified is walked over its black boxes
        // when asked; the modifiable child keeps its raw list.
        {"black-box list, one level", preserved, CDB_TRAVERSE::LOCAL, true, {"B", "E"}},
        {"black-box list, hierarchy", preserved, CDB_TRAVERSE::FLATTEN, true, {"x", "z", "E"}},
        {"black-box list of a modifiable netlist", nested_top, CDB_TRAVERSE::LOCAL, true,
         {"a", "B", "E", "t221", "c"}},
    };
    for (const CASE &c : cases)
    {
        const auto top = c.build();
        EXPECT_EQ(walk(*top, c.traverse, c.blackbox_list), c.expected) << c.what;
    }
}

// Long and short lists side by side, so that every stage of the walk's
// look-ahead over the lists to come (a stage every few steps of a list, the
// black boxes of the next lists in the enclosing list and past its end in
// the next one) meets lists of every length: black boxes whose lists hold 0
// to 40 atoms, some with a nested black box, a boundary port or an empty
// black box among them, and a last one without a next; then a tree of
// three levels of black boxes (fewer boxes in a list than the look-ahead
// reaches) with short lists, some empty, walked as it is and over the
// black-box lists of levels that may not be modified (the lists of atoms
// may).
TEST(RptAtomIterator, ListsOfEveryLengthAreWalkedInOrder)
{
    auto top = std::make_unique<CDB_ATOM_NETLIST>();
    NAMES expected;
    const auto add_atoms = [&expected](CDB_ATOM_NETLIST *netlist, const std::string &prefix, int count) {
        for (int i = 0; i < count; ++i)
        {
            const std::string name = prefix + std::to_string(i);
            netlist->add_node(name, CDB_ATOM_TYPE_LUT);
            expected.push_back(name);
        }
    };
    for (int length = 0; length <= 40; ++length)
    {
        const std::string prefix = "l" + std::to_string(length) + "_";
        CDB_ATOM_NETLIST *list = add_child(top->add_blackbox("B" + std::to_string(length)));
        if (length == 0)
            expected.push_back("B0"); // an empty child netlist shows its black box
        add_atoms(list, prefix, length / 2);
        if (length % 3 == 1)
        {
            // A nested list in the middle: the look-ahead of the inner list
            // leads back out, into the rest of this one.
            add_atoms(add_child(list->add_blackbox(prefix + "N")), prefix + "n", length % 17);
            if (length % 17 == 0)
                expected.push_back(prefix + "N");
        }
        if (length % 5 == 2)
            list->add_node(prefix + "t221", CDB_ATOM_TYPE_BOUNDARY_PORT);
        if (length % 7 == 3)
        {
            add_child(list->add_blackbox(prefix + "E"));
            expected.push_back(prefix + "E");
        }
        add_atoms(list, prefix + "b", length - length / 2);
    }
    add_atoms(top.get(), "top", 3);
    EXPECT_EQ(walk(*top, CDB_TRAVERSE::FLATTEN), expected);

    for (const bool preserved : {false, true})
    {
        auto tree = std::make_unique<CDB_ATOM_NETLIST>();
        expected.clear();
        int leaf = 0;
        const std::function<void(CDB_ATOM_NETLIST *, int, const std::string &)> fill =
            [&](CDB_ATOM_NETLIST *netlist, int level, const std::string &prefix) {
                const int boxes = 2 + level * 2;
                for (int i = 0; i < boxes; ++i)
                {
                    const std::string name = prefix + std::to_string(i);
                    CDB_ATOM_NETLIST *child = add_child(netlist->add_blackbox(name));
                    if (level < 2)
                    {
                        fill(child, level + 1, name + "_");
                        continue;
                    }
                    const int atoms = leaf++ % 4;
                    if (atoms == 0)
                        expected.push_back(name);
                    add_atoms(child, name + "a", atoms);
                }
                netlist->set_modifiable(!preserved);
            };
        fill(tree.get(), 0, "T");
        EXPECT_EQ(walk(*tree, CDB_TRAVERSE::FLATTEN, preserved), expected) << preserved;
    }
}

TEST(RptAtomIterator, PostIncrementAnswersThePositionBeforeTheStep)
{
    const auto top = nested_top();
    RPT_ATOM_ITERATOR it = top->begin_node_list(CDB_TRAVERSE::FLATTEN);
    ++it; // x, inside B
    const RPT_ATOM_ITERATOR before = it++;
    EXPECT_EQ((*before)->get_name(), "x");
    EXPECT_EQ((*it)->get_name(), "z");
    // The copy keeps its own stack: it walks on independently.
    RPT_ATOM_ITERATOR copy = before;
    EXPECT_EQ((*++copy)->get_name(), "z");
    EXPECT_EQ((*++copy)->get_name(), "E");
    EXPECT_EQ((*it)->get_name(), "z");
}

TEST(RptAtomIterator, SteppingPastTheEndIsAnInternalError)
{
    const auto top = nested_top();
    RPT_ATOM_ITERATOR end = top->end_node_list(CDB_TRAVERSE::FLATTEN);
    EXPECT_INTERNAL_ERROR(++end, "!rpt_atom_iterator_at_end(iterator)");
    RPT_ATOM_ITERATOR first = top->begin_node_list(CDB_TRAVERSE::FLATTEN);
    EXPECT_INTERNAL_ERROR(rpt_atom_iterator_pop_level(first), "m_current.it == get_atom_iterator_end(m_current.netlist)");
}

NAMES loads(const CDB_ATOM_OTERM *oterm, CDB_TRAVERSE traverse)
{
    NAMES out;
    for (auto it = oterm->begin_iterm_fanout(traverse); it != oterm->end_iterm_fanout(traverse); ++it)
        out.emplace_back((*it)->get_atom()->get_name());
    return out;
}

TEST(RptItermFanoutIterator, ListsTheLoadsBeyondBoundaries)
{
    using kvfixtures::add_atom;
    using kvfixtures::add_port;
    using kvfixtures::wire;
    // top:  drv --> near, B.in;  B.out --> up;  B.stub (nothing beyond)
    // B:    in --> l1, C.in, out;  stub port unconnected inside
    // C:    in --> z
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE *drv = add_atom(top, "drv", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *near = add_atom(top, "near", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_BLACKBOX *b = top.add_blackbox("B");
    CDB_ATOM_NETLIST *bn = add_child(b);
    CDB_ATOM_BOUNDARY_PORT *b_in = add_port(*bn, "b_in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *b_out = add_port(*bn, "b_out", CDB_PORT_DIRECTION_OUTPUT);
    CDB_ATOM_BOUNDARY_PORT *b_stub = add_port(*bn, "b_stub", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *l1 = add_atom(*bn, "l1", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_BLACKBOX *c = bn->add_blackbox("C");
    CDB_ATOM_NETLIST *cn = add_child(c);
    CDB_ATOM_BOUNDARY_PORT *c_in = add_port(*cn, "c_in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *z = add_atom(*cn, "z", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *up = add_atom(top, "up", CDB_ATOM_TYPE_LUT);
    wire(drv, near);
    wire(drv->get_first_valid_oterm(), b->get_input_pin(b_in));
    wire(drv->get_first_valid_oterm(), b->get_input_pin(b_stub));
    wire(b_in->get_inner_oterm(), l1->get_first_valid_iterm());
    wire(b_in->get_inner_oterm(), c->get_input_pin(c_in));
    wire(b_in->get_inner_oterm(), b_out->get_inner_iterm());
    wire(c_in->get_inner_oterm(), z->get_first_valid_iterm());
    wire(b->get_output_pin(b_out), up->get_first_valid_iterm());

    EXPECT_EQ(loads(drv->get_first_valid_oterm(), CDB_TRAVERSE::FLATTEN), (NAMES{"near", "l1", "z", "up"}));
    EXPECT_EQ(loads(drv->get_first_valid_oterm(), CDB_TRAVERSE::LOCAL), (NAMES{"near", "B", "B"}));
    EXPECT_EQ(loads(l1->get_first_valid_oterm(), CDB_TRAVERSE::FLATTEN), NAMES{});
}

TEST(RptItermFanoutIterator, OneBoundaryIntoTwoLoads)
{
    using kvfixtures::add_atom;
    using kvfixtures::wire;
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE *drv = add_atom(top, "drv", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_BLACKBOX *b = top.add_blackbox("B");
    CDB_ATOM_NETLIST *bn = add_child(b);
    CDB_ATOM_BOUNDARY_PORT *in = kvfixtures::add_port(*bn, "in", CDB_PORT_DIRECTION_INPUT);
    wire(drv->get_first_valid_oterm(), b->get_input_pin(in));
    wire(in->get_inner_oterm(), add_atom(*bn, "x", CDB_ATOM_TYPE_LUT)->get_first_valid_iterm());
    wire(in->get_inner_oterm(), add_atom(*bn, "y", CDB_ATOM_TYPE_LUT)->get_first_valid_iterm());

    const CDB_ATOM_OTERM *oterm = drv->get_first_valid_oterm();
    EXPECT_EQ(loads(oterm, CDB_TRAVERSE::FLATTEN), (NAMES{"x", "y"}));
    EXPECT_EQ(loads(oterm, CDB_TRAVERSE::LOCAL), NAMES{"B"});
    EXPECT_EQ(*oterm->begin_iterm_fanout(CDB_TRAVERSE::LOCAL), b->get_input_pin(in));
}

TEST(RptItermFanoutIterator, AWireLoopThroughABoundaryEnds)
{
    using kvfixtures::add_atom;
    using kvfixtures::wire;
    // B's output is fed back into its input in the parent; inside, the input
    // feeds the output and a core atom.
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE *drv = add_atom(top, "drv", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_BLACKBOX *b = top.add_blackbox("B");
    CDB_ATOM_NETLIST *bn = add_child(b);
    CDB_ATOM_BOUNDARY_PORT *in = kvfixtures::add_port(*bn, "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *out = kvfixtures::add_port(*bn, "out", CDB_PORT_DIRECTION_OUTPUT);
    CDB_ATOM_NODE *core = add_atom(*bn, "core", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *load = add_atom(top, "load", CDB_ATOM_TYPE_LUT);
    wire(drv->get_first_valid_oterm(), b->get_input_pin(in));
    wire(in->get_inner_oterm(), out->get_inner_iterm());
    wire(in->get_inner_oterm(), core->get_first_valid_iterm());
    wire(b->get_output_pin(out), load->get_first_valid_iterm());
    wire(b->get_output_pin(out), b->get_input_pin(in)); // takes the input over from drv

    EXPECT_EQ(loads(b->get_output_pin(out), CDB_TRAVERSE::FLATTEN), (NAMES{"load", "core"}));
    EXPECT_EQ(loads(in->get_inner_oterm(), CDB_TRAVERSE::FLATTEN), (NAMES{"load", "core"}));
}
} // namespace
