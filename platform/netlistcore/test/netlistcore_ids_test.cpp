#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_renumber.h"

TEST(NetlistcoreIds, RenumberingContinuesFromTheProcessCounterAndLookupsFollow)
{
    CDB_ATOM_NODE::s_next_id = 0;
    CDB_ATOM_NETLIST first;
    first.add_atom("a");
    first.add_atom("b");
    CDB_ATOM_NETLIST second;
    second.add_atom("c");
    second.add_atom("d");
    second.add_atom("e");

    std::vector<std::pair<int32_t, int32_t>> changes;
    first.reindex_ids([&](int32_t o, int32_t n) { changes.emplace_back(o, n); });
    EXPECT_TRUE(changes.empty());
    second.reindex_ids([&](int32_t o, int32_t n) { changes.emplace_back(o, n); });
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 3}, {2, 4}}));
    EXPECT_EQ(CDB_ATOM_NODE::s_next_id.load(), 5);
    EXPECT_EQ(second.get_atom(3)->get_name(), "d");
    EXPECT_EQ(second.get_atom(0), nullptr);
    EXPECT_EQ(second.add_atom("f"), 5);
    EXPECT_TRUE(second.sanity_check());
    EXPECT_TRUE(second.get_own_all_nodes());
    // An atom adopted from the factory is numbered by its count, which the
    // renumbered ids passed: its id finds another atom.
    ASSERT_TRUE(second.add_node(CDB_ATOM_FACTORY::create_node(0, false), 0));
    EXPECT_FALSE(second.sanity_check());
    CDB_ATOM_NODE::s_next_id = 0;
}

TEST(NetlistcoreIds, ABlackBoxPointsAtANetlistOwnedElsewhere)
{
    CDB_ATOM_NETLIST parent;
    CDB_ATOM_BLACKBOX *bb = parent.add_blackbox("u1");
    CDB_ATOM_NETLIST child;
    child.add_atom("x");
    bb->link_child_netlist(&child);
    EXPECT_EQ(bb->get_child_netlist(), &child);
    EXPECT_EQ(child.get_parent_blackbox(), bb);
    EXPECT_EQ(parent.nodes(CDB_TRAVERSE::FLATTEN).front()->get_name(), "x");
    EXPECT_FALSE(CDB_ATOM_NODE::is_id_manipulation_forbidden());
    CDB_ATOM_NODE::forbid_id_manipulation();
    EXPECT_TRUE(CDB_ATOM_NODE::is_id_manipulation_forbidden());
    CDB_ATOM_NODE::allow_id_manipulation();
}

// A large netlist is renumbered in pieces side by side: every atom gets the
// id of its place, and the changes come in atom order whichever pieces hold
// them (none in the first piece, then every one of them).
TEST(NetlistcoreIds, ALargeNetlistIsRenumberedInPiecesWithTheChangesInAtomOrder)
{
    CDB_ATOM_NODE::s_next_id = 0;
    constexpr int k_atoms = 100000;
    CDB_ATOM_NETLIST netlist;
    for (int i = 0; i < 3 * k_atoms / 4; ++i)
        netlist.add_atom("a" + std::to_string(i));
    // Numbered from 5, then an adopted atom numbered by its place alone:
    // the one id off, far from the first piece.
    CDB_ATOM_NODE::s_next_id = 5;
    netlist.reindex_ids([](int32_t, int32_t) {});
    ASSERT_TRUE(netlist.add_node(CDB_ATOM_FACTORY::create_node(0, false), 0));
    for (int i = 3 * k_atoms / 4 + 1; i < k_atoms; ++i)
        netlist.add_atom("a" + std::to_string(i));
    for (const int32_t first : {5, 7})
    {
        CDB_ATOM_NODE::s_next_id = first;
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (int i = 0; i < k_atoms; ++i)
        {
            const int32_t id = netlist.raw_nodes()[static_cast<size_t>(i)]->get_id();
            if (id != first + i)
                expected.emplace_back(id, first + i);
        }
        ASSERT_EQ(expected.size(), first == 5 ? 1u : static_cast<size_t>(k_atoms));
        std::vector<std::pair<int32_t, int32_t>> changes;
        netlist.reindex_ids([&](int32_t o, int32_t n) { changes.emplace_back(o, n); });
        EXPECT_EQ(changes, expected);
        EXPECT_EQ(CDB_ATOM_NODE::s_next_id.load(), first + k_atoms);
        EXPECT_TRUE(netlist.sanity_check());
    }
    CDB_ATOM_NODE::s_next_id = 0;
}

// Renumbering without the list of changes ends as reindex_ids does: the same
// ids atom by atom, the same counter and look-ups, for a netlist that keeps
// its ids, one whose ids all move and a large one (numbered in pieces) with
// one adopted atom off its place.
TEST(NetlistcoreIds, RenumberingWithoutChangesEndsAsReindexing)
{
    struct CASE
    {
        const char *what;
        int atoms;
        int32_t stored_first;
        int32_t next;
        bool adopted;
    };
    const CASE cases[] = {
        {"empty", 0, 0, 9, false},         {"kept ids", 3, 4, 4, false},
        {"moved ids", 3, 0, 11, false},    {"large, moved", 70000, 0, 123, false},
        {"large, one off", 70000, 5, 5, true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<CDB_ATOM_NETLIST>> netlists;
        for (int copy = 0; copy < 2; ++copy)
        {
            auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
            CDB_ATOM_NODE::s_next_id = c.stored_first;
            for (int i = 0; i < c.atoms; ++i)
                netlist->add_atom("a" + std::to_string(i));
            netlist->reindex_ids([](int32_t, int32_t) {});
            if (c.adopted)
            {
                ASSERT_TRUE(netlist->add_node(CDB_ATOM_FACTORY::create_node(0, false), 0));
            }
            netlists.push_back(std::move(netlist));
        }
        CDB_ATOM_NODE::s_next_id = c.next;
        netlists[0]->reindex_ids([](int32_t, int32_t) {});
        const int32_t counter = CDB_ATOM_NODE::s_next_id;
        CDB_ATOM_NODE::s_next_id = c.next;
        cdb_atom_netlist_renumber(*netlists[1]);
        EXPECT_EQ(CDB_ATOM_NODE::s_next_id.load(), counter);
        const std::vector<CDB_ATOM_NODE *> &expected = netlists[0]->raw_nodes();
        const std::vector<CDB_ATOM_NODE *> &renumbered = netlists[1]->raw_nodes();
        ASSERT_EQ(renumbered.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < renumbered.size(); ++i)
            differing += renumbered[i]->get_id() != expected[i]->get_id() ? 1 : 0;
        EXPECT_EQ(differing, 0u);
        EXPECT_TRUE(netlists[1]->sanity_check());
        if (!renumbered.empty())
        {
            EXPECT_EQ(netlists[1]->get_atom(c.next), renumbered.front());
            EXPECT_EQ(netlists[1]->get_atom(counter - 1), renumbered.back());
        }
        EXPECT_EQ(netlists[1]->get_atom(counter), nullptr);
        EXPECT_EQ(netlists[1]->add_atom("after"), counter);
    }
    CDB_ATOM_NODE::s_next_id = 0;
}

// Netlists renumbered on two threads at once each take a run of ids of
// their own: no id is handed out twice, and the counter ends past them all.
TEST(NetlistcoreIds, NetlistsRenumberedOnTwoThreadsShareNoId)
{
    CDB_ATOM_NODE::s_next_id = 0;
    constexpr int k_atoms = 1000;
    constexpr int k_rounds = 200;
    CDB_ATOM_NETLIST netlists[2];
    for (CDB_ATOM_NETLIST &netlist : netlists)
        for (int i = 0; i < k_atoms; ++i)
            netlist.add_atom("a" + std::to_string(i));
    // The first id of each renumbering (its atoms then hold that id on).
    std::vector<int32_t> firsts[2];
    const auto renumber = [&](int k) {
        for (int round = 0; round < k_rounds; ++round)
        {
            cdb_atom_netlist_renumber(netlists[k]);
            firsts[k].push_back(netlists[k].raw_nodes().front()->get_id());
        }
    };
    std::thread other(renumber, 1);
    renumber(0);
    other.join();

    std::vector<int32_t> all = firsts[0];
    all.insert(all.end(), firsts[1].begin(), firsts[1].end());
    std::sort(all.begin(), all.end());
    size_t overlapping = 0;
    for (size_t k = 1; k < all.size(); ++k)
        overlapping += all[k] - all[k - 1] < k_atoms ? 1 : 0;
    EXPECT_EQ(overlapping, 0u);
    EXPECT_EQ(CDB_ATOM_NODE::s_next_id.load(), 2 * k_rounds * k_atoms);
    CDB_ATOM_NODE::s_next_id = 0;
}
