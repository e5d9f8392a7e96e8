#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "routenets/cdb_re_routing.h"

namespace
{
constexpr int gid(int n) { return static_cast<int>(0x80000000u | static_cast<uint32_t>(n)); }

// top: drv --> bb.in (child: in --> sink), and a local net drv2 --> load.
struct TWO_LEVEL
{
    TWO_LEVEL()
    {
        drv = top.add_node("drv", CDB_ATOM_TYPE_LUT);
        drv->add_oterm();
        bb = top.add_blackbox("bb");
        child = bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
        in = child->add_boundary_port("in", CDB_PORT_DIRECTION_INPUT);
        bb->bind_port(in);
        sink = child->add_node("sink", CDB_ATOM_TYPE_REGISTER);
        sink->add_iterm();
        child->connect(in->get_inner_oterm(), sink->iterms()[0]);
        top.connect(drv->oterms()[0], bb->get_input_pin(in));
    }
    CDB_ATOM_NETLIST top;
    CDB_ATOM_NODE *drv = nullptr;
    CDB_ATOM_BLACKBOX *bb = nullptr;
    CDB_ATOM_NETLIST *child = nullptr;
    CDB_ATOM_BOUNDARY_PORT *in = nullptr;
    CDB_ATOM_NODE *sink = nullptr;
};
} // namespace

TEST(CdbReRoutingTerms, LooksUpTerminalsThroughTheBoundPortTable)
{
    TWO_LEVEL d;
    CDB_RE_ROUTING r;
    EXPECT_FALSE(r.has_routing());
    // Flattened numbering: drv 0, in 1, sink 2.
    r.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    ASSERT_EQ(r.get_atom_number(d.sink), 2);
    const int root = r.tree().add_root(r.add_term_port(0, DB_INPUT_PORT_TYPE_COUNT + 0, 0));
    const int a = r.tree().add_child(root, gid(10));
    const int b = r.tree().add_child(a, gid(11));
    const int leaf = r.tree().add_child(b, r.add_term_port(2, 0, 0));
    EXPECT_TRUE(r.has_routing());

    const CDB_ATOM_OTERM *o = d.drv->oterms()[0];
    const CDB_ATOM_ITERM *i = d.sink->iterms()[0];
    EXPECT_EQ(r.get_source_element(o, CDB_ATOM_LOGICAL_PORT::of(*o)), root);
    EXPECT_EQ(r.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i)), std::vector<int>{leaf});
    // Another port than the terminal's own finds nothing.
    EXPECT_TRUE(r.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT{5, 0}).empty());
    EXPECT_EQ(r.get_source_element(o, CDB_ATOM_LOGICAL_PORT{0, 3}), -1);
    EXPECT_EQ(r.get_parent(leaf), b);
    EXPECT_EQ(r.get_parent(root), -1);
    EXPECT_EQ(r.preorder(a), (std::vector<int>{a, b, leaf}));
    EXPECT_EQ(r.get_id(a), 0x8000000Au);
    // The gids' span, bit 31 cleared, follows the forest as it grows.
    int64_t low = 0;
    int64_t high = 0;
    ASSERT_TRUE(r.get_gid_range(low, high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 11);
    r.tree().add_child(leaf, gid(0x7ffffffe));
    r.tree().add_child(root, gid(3));
    ASSERT_TRUE(r.get_gid_range(low, high));
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 0x7ffffffe);
    CDB_RE_ROUTING ports_only;
    ports_only.tree().add_root(ports_only.add_term_port(0, 0, 0));
    EXPECT_FALSE(ports_only.get_gid_range(low, high));

    CDB_RE_ROUTING unbound;
    EXPECT_INTERNAL_ERROR(unbound.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i)), "m_atom_netlist");
    EXPECT_INTERNAL_ERROR(unbound.get_source_element(o, CDB_ATOM_LOGICAL_PORT::of(*o)), "m_atom_netlist");
}

TEST(CdbReRoutingTerms, ExtractKeepsOwnNetsCutsOthersSclksAndRecordsTheSets)
{
    TWO_LEVEL d;
    CDB_RE_ROUTING flat;
    flat.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    // Net of drv (a top atom): 10 -> {11 -> sink, 12}; 12 is another's SCLK.
    const int root = flat.tree().add_root(flat.add_term_port(0, DB_INPUT_PORT_TYPE_COUNT, 0));
    const int a = flat.tree().add_child(root, gid(10));
    const int b = flat.tree().add_child(a, gid(11));
    flat.tree().add_child(b, flat.add_term_port(2, 0, 0));
    flat.tree().add_child(a, gid(12));
    // A net driven from elsewhere: 20 -> 21 (own SCLK) -> 22, and 23 (a clock path id).
    const int other = flat.tree().add_root(gid(20));
    const int own = flat.tree().add_child(other, gid(21));
    flat.tree().add_child(own, gid(22));
    flat.tree().add_child(other, gid(23));

    CDB_RE_ROUTING top_part;
    top_part.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    flat.extract_partition(d.top, top_part, {static_cast<uint32_t>(gid(23))}, {12}, {21});
    std::vector<int> values;
    for (int n = 0; n < top_part.tree().size(); ++n)
        values.push_back(top_part.tree().value(n));
    // drv's port, 10, 11, the sink's port (renumbered), then 21 with 22, then 23.
    EXPECT_EQ(values, (std::vector<int>{0, gid(10), gid(11), 1, gid(21), gid(22), gid(23)}));
    // The copies keep their shape: 11 below 10, the sink below 11, 22 below 21.
    std::vector<int> parents;
    for (int n = 0; n < top_part.tree().size(); ++n)
        parents.push_back(top_part.get_parent(n));
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1, 2, -1, 4, -1}));
    EXPECT_EQ(top_part.get_extracted_others_sclks(), CDB_RE_ROUTING::SCLK_SET{12});
    EXPECT_EQ(top_part.get_extracted_own_sclks(), CDB_RE_ROUTING::SCLK_SET{21});
    EXPECT_EQ(top_part.get_extracted_clock_path_ids(), CDB_RE_ROUTING::ID_SET{static_cast<uint32_t>(gid(23))});

    // The child gets no net of the top's driver.
    CDB_RE_ROUTING child_part;
    child_part.attach_atom_netlist(d.child, CDB_TRAVERSE::FLATTEN);
    flat.extract_partition(*d.child, child_part, {}, {}, {});
    EXPECT_FALSE(child_part.has_routing());
}

// Marks kept beside the clock path ids answer for the ids they reach, the
// set for the others: the cut is the one the set alone gives, whatever the
// other bits of a mark's byte and wherever the marks start and end.
TEST(CdbReRoutingTerms, ExtractReadsClockPathIdsFromTheirMarksAsFromTheSet)
{
    TWO_LEVEL d;
    CDB_RE_ROUTING flat;
    flat.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    // A net driven from elsewhere: gids 100 .. 159, each below one of the
    // earlier ones, with the sink's port below some.
    const int root = flat.tree().add_root(gid(100));
    std::vector<int> nodes{root};
    for (int k = 1; k < 60; ++k)
    {
        const int node = flat.tree().add_child(nodes[static_cast<size_t>((k * 37 + 11) % k)], gid(100 + k));
        nodes.push_back(node);
        if (k % 9 == 0)
            flat.tree().add_child(node, flat.add_term_port(2, 0, 0));
    }
    CDB_RE_ROUTING::ID_SET ids;
    for (int k = 0; k < 60; k += 1 + k % 4)
        ids.insert(static_cast<uint32_t>(gid(100 + k)));
    const auto roots_of = [](const CDB_RE_ROUTING &part) {
        std::vector<int> values;
        for (int n = 0; n < part.tree().size(); ++n)
            values.push_back(part.tree().value(n));
        return values;
    };
    CDB_RE_ROUTING by_set;
    by_set.attach_atom_netlist(d.child, CDB_TRAVERSE::FLATTEN);
    flat.extract_partition(*d.child, by_set, CDB_RE_ROUTING::ID_SET(ids), {}, {});
    const std::vector<int> expected = roots_of(by_set);
    ASSERT_EQ(expected.size(), ids.size());
    struct CASE
    {
        int first; // the gid of the first mark
        int count;
    };
    for (const CASE c : {CASE{100, 60}, CASE{90, 100}, CASE{120, 15}, CASE{130, 0}, CASE{159, 1}})
    {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
        std::vector<uint8_t> bytes(static_cast<size_t>(c.count));
        for (int k = 0; k < c.count; ++k)
        {
            // Other bits set in every third byte, the mark where the set holds the id.
            const uint32_t id = static_cast<uint32_t>(gid(c.first + k));
            bytes[static_cast<size_t>(k)] = static_cast<uint8_t>((k % 3 == 0 ? 0x3b : 0) | (ids.contains(id) ? 4 : 0));
        }
        CDB_RE_ROUTING part;
        part.attach_atom_netlist(d.child, CDB_TRAVERSE::FLATTEN);
        flat.extract_partition(*d.child, part, CDB_RE_ROUTING::ID_SET(ids), {}, {},
                               {bytes.data(), c.first, bytes.size(), 4});
        EXPECT_EQ(roots_of(part), expected);
        EXPECT_EQ(part.get_extracted_clock_path_ids(), ids);
    }
}

// A target bound to a child netlist, whose atoms the flattened list holds
// as one run, gets the ports of its own atoms renumbered to its list and
// loses the others'; a target bound to a list that is no such run gets the
// same answers by looking each atom up.
TEST(CdbReRoutingTerms, ExtractRenumbersPortsForTheTargetsAtomList)
{
    TWO_LEVEL d;
    CDB_RE_ROUTING flat;
    // Flattened numbering: drv 0, in 1, sink 2.
    flat.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    // A net driven from elsewhere: 30 -> 31 (own SCLK) -> {sink, drv, in}.
    const int root = flat.tree().add_root(gid(30));
    const int own = flat.tree().add_child(root, gid(31));
    flat.tree().add_child(own, flat.add_term_port(2, 0, 0));
    flat.tree().add_child(own, flat.add_term_port(0, 0, 0));
    flat.tree().add_child(own, flat.add_term_port(1, DB_INPUT_PORT_TYPE_COUNT, 0));
    const auto cut = [&](CDB_RE_ROUTING &part) {
        flat.extract_partition(*d.child, part, {}, {}, {31});
        std::vector<int> atoms;
        for (int n = 0; n < part.tree().size(); ++n)
        {
            const int v = part.tree().value(n);
            atoms.push_back(CDB_RE_ROUTING::is_route_element_value(v)
                                ? v
                                : part.get_port_info()[static_cast<size_t>(v)].atom_id);
        }
        return atoms;
    };
    // The child's list: in 0, sink 1; drv is not in it.
    CDB_RE_ROUTING child_part;
    child_part.attach_atom_netlist(d.child, CDB_TRAVERSE::FLATTEN);
    EXPECT_EQ(cut(child_part), (std::vector<int>{gid(31), 1, 0}));
    // The top's own nodes (drv 0, bb 1) are no run of the flattened list.
    CDB_RE_ROUTING local_part;
    local_part.attach_atom_netlist(&d.top, CDB_TRAVERSE::LOCAL);
    EXPECT_EQ(cut(local_part), (std::vector<int>{gid(31), 0}));
}

// A subtree copied whole (no SCLK of others to leave out, no node deleted)
// gets the copy the cut's checked walk makes: the same nodes, links and
// ports, ports of atoms the target does not hold dropped with their
// subtrees, for trees with deep chains, fans and climbs of several levels.
TEST(CdbReRoutingTerms, ExtractCopiesWholeSubtreesAsTheCutDoes)
{
    TWO_LEVEL d;
    CDB_RE_ROUTING flat;
    // Flattened numbering: drv 0, in 1, sink 2.
    flat.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    const auto build = [&](int root, int seed) {
        std::vector<int> nodes{root};
        int next_gid = 100 + seed * 1000;
        for (int k = 0; k < 60; ++k)
        {
            // Parents drawn so that chains, fans and jumps back up all occur.
            const int parent = nodes[static_cast<size_t>((k * 7 + seed) % 3 == 0 ? nodes.size() - 1
                                                                              : (k * 13 + seed) % nodes.size())];
            int value = gid(next_gid++);
            if (k % 5 == 4)
                value = flat.add_term_port(k % 3, k % 2 == 0 ? 0 : DB_INPUT_PORT_TYPE_COUNT, k % 4);
            if (k % 17 == 16)
                value = flat.add_term_port(50000 + k, 0, 0); // an atom no target holds
            nodes.push_back(flat.tree().add_child(parent, value));
        }
    };
    // The top's own net (its driver drv), and a net from elsewhere below an
    // own SCLK 31.
    const int top_root = flat.tree().add_root(flat.add_term_port(0, DB_INPUT_PORT_TYPE_COUNT, 0));
    build(top_root, 1);
    const int elsewhere = flat.tree().add_root(gid(30));
    const int own = flat.tree().add_child(elsewhere, gid(31));
    build(own, 2);
    build(flat.tree().add_child(own, gid(32)), 3);

    struct COPY
    {
        std::vector<int> values;
        std::vector<int> parents;
        std::vector<std::vector<int>> children;
        std::vector<int> port_atoms;
    };
    const auto cut = [&](const CDB_ATOM_NETLIST &netlist) {
        CDB_RE_ROUTING part;
        part.attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);
        flat.extract_partition(netlist, part, {}, {}, {31});
        COPY c;
        for (int n = 0; n < part.tree().size(); ++n)
        {
            c.values.push_back(part.tree().value(n));
            c.parents.push_back(part.get_parent(n));
            c.children.push_back(part.tree().children(n));
        }
        for (const CDB_RE_PORT_INFO &p : part.get_port_info())
            c.port_atoms.push_back(p.atom_id * 1000 + p.port_type * 10 + p.term_index);
        c.children.push_back(part.tree().roots());
        return c;
    };
    const COPY top_whole = cut(d.top);
    const COPY child_whole = cut(*d.child);
    // A deleted node elsewhere makes the cut walk with its liveness checks.
    flat.tree().mark_deleted(flat.tree().add_root(gid(40)));
    for (const auto &[netlist, whole] : {std::pair{static_cast<const CDB_ATOM_NETLIST *>(&d.top), &top_whole},
                                         std::pair{static_cast<const CDB_ATOM_NETLIST *>(d.child), &child_whole}})
    {
        const COPY checked = cut(*netlist);
        EXPECT_GT(whole->values.size(), 20u);
        EXPECT_EQ(whole->values, checked.values);
        EXPECT_EQ(whole->parents, checked.parents);
        EXPECT_EQ(whole->children, checked.children);
        EXPECT_EQ(whole->port_atoms, checked.port_atoms);
    }
}

// A cut into an empty routing takes the room a large routing left when it
// went (a repeated split fills pages already faulted in), and reads as a
// fresh cut: nothing of the last routing's nodes, roots or ports shows.
TEST(CdbReRoutingTerms, ACutTakesTheRoomALargeRoutingLeftAndReadsAsAFreshOne)
{
    TWO_LEVEL d;
    CDB_RE_ROUTING flat;
    flat.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
    // One net of the top, large enough that its routing's room is kept.
    const int root = flat.tree().add_root(flat.add_term_port(0, DB_INPUT_PORT_TYPE_COUNT, 0));
    int parent = root;
    for (int k = 0; k < 70000; ++k)
    {
        const int value = k % 1000 == 999 ? flat.add_term_port(0, 0, k % 4) : gid(100 + k);
        const int n = flat.tree().add_child(parent, value);
        if (k % 3 == 0)
            parent = n;
    }
    struct COPY
    {
        std::vector<int> values;
        std::vector<int> parents;
        std::vector<int> roots;
        std::vector<int> port_terms;
        bool operator==(const COPY &) const = default;
    };
    const auto copy_of = [](const CDB_RE_ROUTING &part) {
        COPY c;
        for (int n = 0; n < part.tree().size(); ++n)
        {
            c.values.push_back(part.tree().value(n));
            c.parents.push_back(part.get_parent(n));
        }
        c.roots = part.tree().roots();
        for (const CDB_RE_PORT_INFO &p : part.get_port_info())
            c.port_terms.push_back(p.atom_id * 1000 + p.port_type * 10 + p.term_index);
        return c;
    };
    const auto cut = [&] {
        auto part = std::make_unique<CDB_RE_ROUTING>();
        part->attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
        flat.extract_partition(d.top, *part, {}, {}, {});
        return part;
    };

    std::unique_ptr<CDB_RE_ROUTING> first = cut();
    const COPY expected = copy_of(*first);
    ASSERT_EQ(expected.values.size(), 70001u);
    const CDB_RE_ROUTING::TREE::NODE *const room = &first->tree().node(0);
    first.reset();
    const std::unique_ptr<CDB_RE_ROUTING> second = cut();
    EXPECT_EQ(&second->tree().node(0), room);
    EXPECT_TRUE(copy_of(*second) == expected);
}

TEST(CdbReRoutingTerms, TerminalLookupsFindEveryNodeOfATerminalInNodeOrder)
{
    // With a port of a far-off atom number in the table (a stale one) the
    // lookups search the sorted terminals instead of indexing by atom.
    for (const bool far_port : {false, true})
    {
        SCOPED_TRACE(far_port);
        TWO_LEVEL d;
        CDB_RE_ROUTING r;
        r.attach_atom_netlist(&d.top, CDB_TRAVERSE::FLATTEN);
        const int root = r.tree().add_root(r.add_term_port(0, DB_INPUT_PORT_TYPE_COUNT, 0));
        const int a = r.tree().add_child(root, gid(10));
        if (far_port)
            r.tree().add_child(a, r.add_term_port(50000000, 0, 0));
        const int first = r.tree().add_child(a, r.add_term_port(2, 0, 0));
        r.tree().add_child(a, r.add_term_port(2, 0, 1));
        const int second = r.tree().add_child(root, r.add_term_port(2, 0, 0));

        const CDB_ATOM_ITERM *i = d.sink->iterms()[0];
        const CDB_ATOM_OTERM *o = d.drv->oterms()[0];
        EXPECT_EQ(r.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i)), (std::vector<int>{first, second}));
        const std::span<const int> found = r.find_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i));
        EXPECT_EQ(std::vector<int>(found.begin(), found.end()), (std::vector<int>{first, second}));
        EXPECT_EQ(r.get_source_element(o, CDB_ATOM_LOGICAL_PORT::of(*o)), root);
        // By the atom's number: the same nodes; another terminal, another
        // port type or a number without ports finds none.
        // A view made now answers the same.
        const auto of_number = [&r](int number, int port_type, int term_index) {
            const std::span<const int> nodes = r.find_port_nodes_of(number, port_type, term_index);
            const std::span<const int> viewed = r.make_lookup_view().port_nodes_of(number, port_type, term_index);
            EXPECT_EQ(std::vector<int>(viewed.begin(), viewed.end()), std::vector<int>(nodes.begin(), nodes.end()))
                << number << " " << port_type << " " << term_index;
            return std::vector<int>(nodes.begin(), nodes.end());
        };
        EXPECT_EQ(of_number(2, 0, 0), (std::vector<int>{first, second}));
        EXPECT_EQ(of_number(2, 0, 1).size(), 1u);
        EXPECT_TRUE(of_number(2, 0, 2).empty());
        EXPECT_TRUE(of_number(2, 3, 0).empty());
        EXPECT_EQ(of_number(0, DB_INPUT_PORT_TYPE_COUNT, 0), std::vector<int>{root});
        EXPECT_TRUE(of_number(0, 0, 0).empty());
        for (int none : {-1, 1, 3, 49999999})
            EXPECT_TRUE(of_number(none, 0, 0).empty()) << none;
        // A node added later is found too.
        const int third = r.tree().add_child(a, r.add_term_port(2, 0, 0));
        EXPECT_EQ(r.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i)), (std::vector<int>{first, second, third}));
        EXPECT_EQ(of_number(2, 0, 0), (std::vector<int>{first, second, third}));
        const int lone = r.tree().add_child(root, r.add_term_port(1, 0, 4));
        EXPECT_EQ(of_number(1, 0, 4), std::vector<int>{lone});
        EXPECT_TRUE(of_number(1, 0, 3).empty());
    }
}

// The port index answers as a look at every live node would, whether its
// atoms start above number 0, one lies past the bound list or before it
// (-1), with deleted port nodes among them, and where every atom has one
// port node (no atom's run to sort).
TEST(CdbReRoutingTerms, PortIndexAnswersAsAWalkOfEveryNode)
{
    CDB_ATOM_NETLIST netlist;
    for (int k = 0; k < 40; ++k)
        netlist.add_node("a" + std::to_string(k), CDB_ATOM_TYPE_LUT);
    struct CASE
    {
        int first_atom;
        int extra_atom; // 0: none
        bool deleted;
        bool one_each = false;
    };
    for (const CASE c : {CASE{0, 0, false}, CASE{7, 0, false}, CASE{7, 40, false}, CASE{12, -1, true},
                         CASE{3, 0, true}, CASE{0, 0, false, true}, CASE{7, 40, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.first_atom << " " << c.extra_atom << " " << c.deleted << " "
                                        << c.one_each);
        CDB_RE_ROUTING r;
        r.attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);
        const int root = r.tree().add_root(gid(500));
        int next_gid = 501;
        for (int atom = c.first_atom; atom < c.first_atom + 20; atom += 1 + atom % 3)
        {
            const int wire = r.tree().add_child(root, gid(next_gid++));
            r.tree().add_child(wire, r.add_term_port(atom, atom % 2, 0));
            if (c.one_each)
                continue;
            if (atom % 4 == 0)
                r.tree().add_child(root, r.add_term_port(atom, 0, 1));
            if (atom % 5 == 0)
            {
                const int again = r.tree().add_child(wire, r.add_term_port(atom, atom % 2, 0));
                if (c.deleted)
                    r.tree().mark_deleted(again);
            }
        }
        if (c.extra_atom != 0)
            r.tree().add_child(root, r.add_term_port(c.extra_atom, 0, 0));
        if (c.deleted)
            r.tree().mark_deleted(r.tree().add_child(root, gid(9000)));
        int64_t gid_low = 0;
        int64_t gid_high = 0;
        ASSERT_TRUE(r.get_gid_range(gid_low, gid_high));
        EXPECT_EQ(gid_low, 500);
        EXPECT_EQ(gid_high, next_gid - 1);
        const CDB_RE_ROUTING::LOOKUP_VIEW view = r.make_lookup_view();
        for (int number = -2; number < 44; ++number)
        {
            for (const auto &[port_type, term_index] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}})
            {
                std::vector<int> walked;
                for (int n = 0; n < r.tree().size(); ++n)
                {
                    const int v = r.tree().value(n);
                    if (!r.tree().is_live(n) || CDB_RE_ROUTING::is_route_element_value(v))
                        continue;
                    const CDB_RE_PORT_INFO &p = r.get_port_info()[static_cast<size_t>(v)];
                    if (p.atom_id == number && p.port_type == port_type && p.term_index == term_index)
                        walked.push_back(n);
                }
                const std::span<const int> found = r.find_port_nodes_of(number, port_type, term_index);
                EXPECT_EQ(std::vector<int>(found.begin(), found.end()), walked)
                    << number << " " << port_type << " " << term_index;
                const std::span<const int> viewed = view.port_nodes_of(number, port_type, term_index);
                EXPECT_EQ(std::vector<int>(viewed.begin(), viewed.end()), walked)
                    << "view " << number << " " << port_type << " " << term_index;
            }
        }
    }
}

TEST(CdbReRoutingTerms, AtomNumbersAreTheBoundListsPositions)
{
    CDB_ATOM_NETLIST netlist;
    std::vector<CDB_ATOM_NODE *> atoms;
    for (int k = 0; k < 300; ++k)
        atoms.push_back(netlist.add_node("a" + std::to_string(k), CDB_ATOM_TYPE_LUT));
    CDB_ATOM_NETLIST other;
    const CDB_ATOM_NODE *stranger = other.add_node("a0", CDB_ATOM_TYPE_LUT);
    CDB_RE_ROUTING r;
    EXPECT_EQ(r.get_atom_number(atoms[0]), -1);
    r.attach_atom_netlist(&netlist, CDB_TRAVERSE::LOCAL);
    for (int k = 0; k < 300; ++k)
    {
        ASSERT_EQ(r.get_atom_number(atoms[static_cast<size_t>(k)]), k);
        ASSERT_EQ(r.get_atom_of_number(k), atoms[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(r.get_atom_number(stranger), -1);
    EXPECT_EQ(r.get_atom_number(nullptr), -1);
    r.attach_atom_netlist(&other, CDB_TRAVERSE::LOCAL);
    EXPECT_EQ(r.get_atom_number(stranger), 0);
    EXPECT_EQ(r.get_atom_number(atoms[0]), -1);
    r.attach_atom_netlist(nullptr, CDB_TRAVERSE::LOCAL);
    EXPECT_EQ(r.get_atom_number(stranger), -1);
}

// Atom ids repeat across the netlists of a flattened hierarchy and change
// when a netlist is renumbered: every atom still answers its own position.
TEST(CdbReRoutingTerms, AtomNumbersHoldWhereIdsRepeatOrChange)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_BLACKBOX *bb = top.add_blackbox("bb");
    CDB_ATOM_NETLIST *child = bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
    for (int k = 0; k < 200; ++k)
    {
        top.add_node("t" + std::to_string(k), CDB_ATOM_TYPE_LUT);
        child->add_node("c" + std::to_string(k), CDB_ATOM_TYPE_LUT);
    }
    CDB_RE_ROUTING r;
    r.attach_atom_netlist(&top, CDB_TRAVERSE::FLATTEN);
    const std::vector<const CDB_ATOM_NODE *> bound = top.cnodes(CDB_TRAVERSE::FLATTEN);
    ASSERT_EQ(bound.size(), 400u);
    // Asked with a hint, right or wrong, an atom answers the same, of the
    // routing and of a view made after the change.
    const auto check_all = [&] {
        const CDB_RE_ROUTING::LOOKUP_VIEW view = r.make_lookup_view();
        const int count = static_cast<int>(bound.size());
        for (int k = 0; k < count; ++k)
        {
            const CDB_ATOM_NODE *atom = bound[static_cast<size_t>(k)];
            ASSERT_EQ(r.get_atom_number(atom), k) << atom->get_name();
            for (int hint : {k, k + 1, k - 1, count - 1 - k, -1, count, std::numeric_limits<int>::max()})
            {
                ASSERT_EQ(r.get_atom_number(atom, hint), k) << atom->get_name() << " " << hint;
                ASSERT_EQ(view.atom_number(atom, hint), k) << atom->get_name() << " " << hint;
            }
        }
        for (int hint : {-1, 0, count - 1})
        {
            EXPECT_EQ(r.get_atom_number(bb, hint), -1);
            EXPECT_EQ(r.get_atom_number(nullptr, hint), -1);
            EXPECT_EQ(view.atom_number(bb, hint), -1);
            EXPECT_EQ(view.atom_number(nullptr, hint), -1);
        }
    };
    check_all();
    EXPECT_EQ(r.get_atom_number(bb), -1);
    // The child's atoms move to ids far beyond the others.
    const int32_t next_id = CDB_ATOM_NODE::s_next_id;
    CDB_ATOM_NODE::s_next_id = 1000000;
    child->reindex_ids_list();
    CDB_ATOM_NODE::s_next_id = next_id;
    check_all();
    EXPECT_EQ(r.get_atom_number(bb), -1);
}

TEST(CdbReRoutingTerms, IdSetsKeepEachValueOnceInInsertionOrder)
{
    CDB_RE_ROUTING::SCLK_SET set;
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.count(0), 0u);
    std::vector<int> expected;
    // Negative values, zero, and enough values to grow the table a few times.
    for (int k = -50; k < 2000; k += 3)
    {
        EXPECT_TRUE(set.insert(k).second);
        expected.push_back(k);
    }
    EXPECT_FALSE(set.insert(-50).second);
    EXPECT_EQ(*set.insert(1).first, 1);
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), expected);
    for (int k = -60; k < 2010; ++k)
        ASSERT_EQ(set.count(k), (k >= -50 && k < 2000 && (k + 50) % 3 == 0) ? 1u : 0u) << k;
    // Equal whatever the order the values came in.
    CDB_RE_ROUTING::SCLK_SET reversed;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        reversed.insert(*it);
    EXPECT_EQ(set, reversed);
    reversed.insert(2001);
    EXPECT_NE(set, reversed);
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.count(1), 0u);
    EXPECT_TRUE(set.insert(1).second);

    const CDB_RE_ROUTING::ID_SET ids{0x80000000u, 0xfffffffeu, 0x80000000u, 5u};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids, (CDB_RE_ROUTING::ID_SET{5u, 0xfffffffeu, 0x80000000u}));
    EXPECT_EQ(ids.count(0xffffffffu), 0u);

    // A run of consecutive gids (one clock tree's), with a second run
    // interleaved: each found, its neighbours outside both runs not.
    CDB_RE_ROUTING::ID_SET run;
    for (uint32_t k = 0; k < 3000; ++k)
    {
        ASSERT_TRUE(run.insert(0x80001000u + k).second);
        if (k % 2 == 0)
        {
            ASSERT_TRUE(run.insert(0x80100000u + k).second);
        }
    }
    EXPECT_EQ(run.size(), 4500u);
    for (uint32_t k = 0; k < 3100; ++k)
    {
        ASSERT_EQ(run.count(0x80001000u - 50u + k), k >= 50 && k < 3050 ? 1u : 0u) << k;
        ASSERT_EQ(run.count(0x80100000u + k), k < 3000 && k % 2 == 0 ? 1u : 0u) << k;
    }
}

TEST(CdbReRoutingTerms, IdSetsAnswerAlikeWhetherTheirValuesRunTogetherOrSpread)
{
    // Runs filled upwards and downwards, a far value that spreads the set,
    // then a run long enough to fill the range again; values at the ends of
    // the type. Each step is checked against a plain set.
    const auto check_one = [](CDB_RE_ROUTING::ID_SET &ids, const std::vector<int64_t> &inserted) {
        std::set<uint32_t> plain;
        std::vector<uint32_t> order;
        for (int64_t v : inserted)
        {
            const auto id = static_cast<uint32_t>(v);
            const bool fresh = plain.insert(id).second;
            ASSERT_EQ(ids.insert(id).second, fresh) << v;
            if (fresh)
                order.push_back(id);
        }
        EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), order);
        for (uint32_t id : plain)
        {
            for (uint32_t near : {id - 1, id, id + 1})
            {
                ASSERT_EQ(ids.count(near), plain.count(near)) << near;
                if (plain.count(near) != 0)
                {
                    ASSERT_EQ(*ids.find(near), near);
                }
            }
        }
    };
    // Each with no room made first, and with the array made over ranges
    // that hold all, part or none of the values.
    struct ROOM
    {
        uint32_t low;
        uint32_t high;
        size_t count;
    };
    const std::vector<ROOM> rooms{{1, 0, 0},
                                  {0x80000000u, 0x80020000u, 100000},
                                  {0x80001000u, 0x80002100u, 5000},
                                  {0x90000000u, 0x90000010u, 8},
                                  {0xfffffff0u, 0xffffffffu, 16},
                                  {0x80000000u, 0xffffffffu, 16}};
    const auto check = [&rooms, &check_one](const std::vector<int64_t> &inserted) {
        for (const ROOM &room : rooms)
        {
            SCOPED_TRACE(testing::Message() << std::hex << room.low << ".." << room.high);
            CDB_RE_ROUTING::ID_SET ids;
            if (room.count != 0)
                ids.reserve_range(room.low, room.high, room.count);
            check_one(ids, inserted);
        }
    };
    std::vector<int64_t> values;
    for (int64_t k = 0; k < 5000; ++k)
        values.push_back(0x80002000 + k);
    for (int64_t k = 1; k < 5000; ++k)
        values.push_back(0x80002000 - k);
    values.push_back(0x80002000 + 3);
    check(values);
    values.push_back(0x90000000);
    for (int64_t k = 0; k < 100000; k += 2)
        values.push_back(0x80000000 + k);
    check(values);
    check({0xffffffff, 0xfffffffe, 0, 1, 0xffffffff, 2, 0xfffffffd});

    CDB_RE_ROUTING::SCLK_SET sclks{std::numeric_limits<int>::min(), -1, 0, std::numeric_limits<int>::max()};
    for (int v : {std::numeric_limits<int>::min(), -1, 0, std::numeric_limits<int>::max()})
        EXPECT_EQ(sclks.count(v), 1u) << v;
    EXPECT_EQ(sclks.count(1), 0u);
    EXPECT_EQ(sclks.size(), 4u);
}

// The flattened routings of a commit are searched by several threads at
// once: tables made on first use are made once, and every thread answers as
// one thread alone would, with or without the tables made beforehand, and in
// a copy.
TEST(CdbReRoutingTerms, LookupsOnSeveralThreadsAtOnceAnswerAsOneThreadDoes)
{
    CDB_ATOM_NETLIST top;
    CDB_ATOM_BLACKBOX *bb = top.add_blackbox("bb");
    CDB_ATOM_NETLIST *child = bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
    for (int k = 0; k < 300; ++k)
    {
        for (CDB_ATOM_NETLIST *netlist : {&top, child})
        {
            CDB_ATOM_NODE *atom = netlist->add_node("a" + std::to_string(k), CDB_ATOM_TYPE_LUT);
            atom->add_iterm();
            atom->add_oterm();
        }
    }
    CDB_RE_ROUTING flat;
    flat.attach_atom_netlist(&top, CDB_TRAVERSE::FLATTEN);
    const std::vector<const CDB_ATOM_NODE *> bound = top.cnodes(CDB_TRAVERSE::FLATTEN);
    ASSERT_EQ(bound.size(), 600u);
    // Atom k drives atom k + 1 through one element.
    std::vector<int> roots;
    std::vector<int> leaves;
    for (size_t k = 0; k < bound.size(); ++k)
    {
        const CDB_ATOM_LOGICAL_PORT out = CDB_ATOM_LOGICAL_PORT::of(*bound[k]->get_output_term(0));
        const CDB_ATOM_NODE *load = bound[(k + 1) % bound.size()];
        const CDB_ATOM_LOGICAL_PORT in = CDB_ATOM_LOGICAL_PORT::of(*load->get_input_term(0));
        roots.push_back(flat.tree().add_root(
            flat.add_term_port(static_cast<int>(k), DB_INPUT_PORT_TYPE_COUNT + out.port_type, out.index)));
        const int element = flat.tree().add_child(roots.back(), gid(1000 + static_cast<int>(k)));
        leaves.push_back(flat.tree().add_child(element, flat.add_term_port(static_cast<int>((k + 1) % bound.size()),
                                                                             in.port_type, in.index)));
    }
    // Each thread counts the answers that differ from the expected ones.
    const auto search_at_once = [&](const CDB_RE_ROUTING &r) {
        constexpr size_t threads = 8;
        std::vector<int> wrong(threads, 0);
        std::atomic<size_t> ready{0};
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                ++ready;
                while (ready.load() < threads)
                    std::this_thread::yield();
                // Each thread starts at another atom, and asks for the black
                // box, which is not bound, first.
                wrong[t] += r.get_atom_number(bb) != -1;
                for (size_t j = 0; j < bound.size(); ++j)
                {
                    const size_t k = (j + t * 75) % bound.size();
                    const CDB_ATOM_OTERM *o = bound[k]->get_output_term(0);
                    const CDB_ATOM_ITERM *i = bound[(k + 1) % bound.size()]->get_input_term(0);
                    wrong[t] += r.get_atom_number(bound[k]) != static_cast<int>(k);
                    wrong[t] += r.get_source_element(o, CDB_ATOM_LOGICAL_PORT::of(*o)) != roots[k];
                    wrong[t] += r.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i)) != std::vector<int>{leaves[k]};
                }
            });
        for (std::thread &thread : pool)
            thread.join();
        return wrong;
    };
    const std::vector<int> none(8, 0);
    const CDB_RE_ROUTING fresh_copy = flat;
    CDB_RE_ROUTING built = flat;
    built.build_lookup_tables();
    const CDB_RE_ROUTING built_copy = built;
    // The tables made in parts, each on a thread of its own.
    CDB_RE_ROUTING built_in_parts = flat;
    size_t parts = 0;
    built_in_parts.build_lookup_tables([&parts](size_t count, const std::function<void(size_t)> &part) {
        parts = count;
        std::vector<std::thread> pool;
        for (size_t p = 0; p < count; ++p)
            pool.emplace_back(part, p);
        for (std::thread &thread : pool)
            thread.join();
    });
    EXPECT_EQ(parts, 2u);
    EXPECT_EQ(search_at_once(flat), none);
    EXPECT_EQ(search_at_once(fresh_copy), none);
    EXPECT_EQ(search_at_once(built), none);
    EXPECT_EQ(search_at_once(built_copy), none);
    EXPECT_EQ(search_at_once(built_in_parts), none);
    // A net added after the tables were made is found.
    const CDB_ATOM_OTERM *o = bound[0]->get_output_term(0);
    const CDB_ATOM_LOGICAL_PORT out = CDB_ATOM_LOGICAL_PORT::of(*o);
    const int again = built.tree().add_root(built.add_term_port(0, DB_INPUT_PORT_TYPE_COUNT + out.port_type, out.index));
    const CDB_ATOM_ITERM *i = bound[1]->get_input_term(0);
    const int leaf = built.tree().add_child(again, built.add_term_port(1, CDB_ATOM_LOGICAL_PORT::of(*i).port_type,
                                                                         CDB_ATOM_LOGICAL_PORT::of(*i).index));
    EXPECT_EQ(built.get_sink_elements(i, CDB_ATOM_LOGICAL_PORT::of(*i)), (std::vector<int>{leaves[0], leaf}));
}
