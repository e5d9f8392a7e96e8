#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_root_sys.h"
#include "khd_routing_split_fixture.h"
#include "kpr_interface.h"
#include "kvtest.h"

namespace
{
int sclk(uint32_t id) { return static_cast<int>(id & 0x7fffffffu); }

// Gids 1001 and 1002 belong to logic regions.
class TWO_GID_SPLITTER_DATA : public KPR::SPLITTER_DATA
{
public:
    explicit TWO_GID_SPLITTER_DATA(std::vector<uint32_t> gids) : m_gids(std::move(gids)) {}
    int get_shared_fxpi_region(uint32_t gid) const override
    {
        return std::find(m_gids.begin(), m_gids.end(), gid) != m_gids.end() ? 3 : -1;
    }
    bool is_routed_through(uint32_t) const override { return false; }

private:
    std::vector<uint32_t> m_gids;
};
struct MORE_SINKS
{
    CDB_ATOM_NODE *creg2;
    CDB_ATOM_NODE *drv4;
    CDB_ATOM_NODE *creg3;
    CDB_ATOM_NODE *local;
};

// The fixture's design with a second global sink on in1 (creg2), and a new
// input in3 from the top's drv4 feeding a global (creg3) and a local sink.
MORE_SINKS build_with_more_sinks(KHD_SPLIT_DESIGN &d)
{
    d.build_topologies();
    CDB_ATOM_NODE *creg2 = d.node(*d.child, "creg2", 1, 0, true);
    d.child->connect(d.in1->get_inner_oterm(), creg2->iterms()[0]);
    CDB_ATOM_NODE *drv4 = d.node(*d.top, "drv4", 0, 1);
    CDB_ATOM_BOUNDARY_PORT *in3 = d.port("in3", CDB_PORT_DIRECTION_INPUT);
    d.top->connect(drv4->oterms()[0], d.bb->get_input_pin(in3));
    CDB_ATOM_NODE *creg3 = d.node(*d.child, "creg3", 1, 0, true);
    CDB_ATOM_NODE *local = d.node(*d.child, "local", 1, 0, false);
    d.child->connect(in3->get_inner_oterm(), creg3->iterms()[0]);
    d.child->connect(in3->get_inner_oterm(), local->iterms()[0]);
    d.bind();
    return {creg2, drv4, creg3, local};
}
} // namespace

TEST(KhdRoutingSplitter, DeepestPreservedSclkByElementOrUnitTestRule)
{
    msg_clear_recorded();
    EXPECT_TRUE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(nullptr, 0x80000000u | 1999));
    EXPECT_TRUE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(nullptr, 999));
    EXPECT_FALSE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(nullptr, 0x80000000u | 1998));
    EXPECT_TRUE(
        kvtest::has_debug_line("KHD", "Using unit test mode for KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk"));

    DYGR_ROUTE_INFO info;
    const uint32_t spine = info.get_global_id(info.add_element(659, 0, 0));
    const uint32_t row = info.get_global_id(info.add_element(318, 0, 0, 4));
    const uint32_t other_row = info.get_global_id(info.add_element(318, 0, 0, 5));
    const uint32_t wire = info.get_global_id(info.add_element(311, 0, 0));
    info.set_element_value(318, 4, 2);
    info.set_element_value(318, 5, 1);
    EXPECT_TRUE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(&info, spine | 0x80000000u));
    EXPECT_TRUE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(&info, row));
    EXPECT_FALSE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(&info, other_row));
    EXPECT_FALSE(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(&info, wire));
    EXPECT_INTERNAL_ERROR(KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(&info, 0x80000000u | 77), "re");
}

TEST(KhdRoutingSplitter, WithoutPrPartitionsNoClockPathsButSclkSetsAndExtraction)
{
    KHD_SPLIT_DESIGN d(false);
    d.build_topologies();
    d.bind();
    const uint32_t a = d.re(311), s = d.re(659);
    d.sink(d.chain(d.net(d.drv2->oterms()[0]), {a, s}), d.creg->iterms()[0]);
    d.set_dangling_wires(d.top_partition(), {5, 6});
    d.set_dangling_wires(d.child_partition(), {7});
    msg_clear_recorded();
    std::unique_ptr<CDB_RE_ROUTING> r(KHD_ROUTING_SPLITTER::get_routing_for_partition(&d.child_partition()));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->get_extracted_clock_path_ids().empty());
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "No PR partitions in design!"));
    EXPECT_EQ(r->get_extracted_own_sclks(), CDB_RE_ROUTING::SCLK_SET{7});
    EXPECT_EQ(r->get_extracted_others_sclks(), (CDB_RE_ROUTING::SCLK_SET{5, 6}));
    EXPECT_EQ(r->get_atom_netlist(), d.child);

    // The switch makes the collection run in every design.
    KHD_SCOPED_INI force("khd_force_boundary_split", "on");
    std::unique_ptr<CDB_RE_ROUTING> forced(KHD_ROUTING_SPLITTER::get_routing_for_partition(&d.child_partition()));
    EXPECT_EQ(forced->get_extracted_clock_path_ids(), (CDB_RE_ROUTING::ID_SET{s}));
}

TEST(KhdRoutingSplitter, ClockPathsIntoTheChildAndFromTheParent)
{
    KHD_SPLIT_DESIGN d;
    const auto [creg2, drv4, creg3, local] = build_with_more_sinks(d);

    // drv2 -> a -> (no id) -> s (stop) -> { b -> creg, b2 -> creg2 }
    const uint32_t a = d.re(311), s = d.re(659), b = d.re(311), b2 = d.re(311);
    const int trunk = d.chain(d.net(d.drv2->oterms()[0]), {a, CDB_RE_ROUTING::s_no_id, s});
    d.sink(d.chain(trunk, {b}), d.creg->iterms()[0]);
    d.sink(d.chain(trunk, {b2}), creg2->iterms()[0]);
    // drv4 -> p -> q -> { creg3, local }: no stop SCLK on the way.
    const uint32_t p = d.re(311), q = d.re(311);
    const int q_node = d.chain(d.net(drv4->oterms()[0]), {p, q});
    d.sink(q_node, creg3->iterms()[0]);
    d.sink(q_node, local->iterms()[0]);

    KHD_SCOPED_INI debug("cdb_re_routing_debug", "on");
    msg_clear_recorded();
    CDB_RE_ROUTING::ID_SET ids{12345};
    const DYGR_ROUTE_INFO *info = &kvfixtures::toy_route_info();
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.top_partition(), info, ids);
    // The trunk enters once; the global sink without a stop adds nothing,
    // the local one its whole path.
    EXPECT_EQ(ids, (CDB_RE_ROUTING::ID_SET{s, a, q, p}));
    // The shared trunk's second walk meets a collected id: no line for it.
    const std::vector<std::string> no_sclk = {
        "No SCLK found for path into child iterm " + std::to_string(creg3->get_id()) + " (creg3) from oterm drv4",
        "No SCLK found for path into child iterm " + std::to_string(local->get_id()) + " (local) from oterm drv4"};
    std::vector<std::string> seen;
    for (const std::string &l : kvtest::debug_lines("KHD"))
        if (l.rfind("No SCLK", 0) == 0)
            seen.push_back(l);
    EXPECT_EQ(seen, no_sclk);
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Cross partition path to child gid: " + std::to_string(s)));
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Local cross partition path to child gid: " + std::to_string(q)));

    // From the child: its own global inputs, each up to the first stop SCLK.
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.child_partition(), info, ids);
    EXPECT_EQ(ids, (CDB_RE_ROUTING::ID_SET{b, s, b2, q, p}));

    // Gids that the splitter data assigns to a region stop those walks too.
    d.f.design->get_pr_interface().set_splitter_data(
        std::make_unique<TWO_GID_SPLITTER_DATA>(std::vector<uint32_t>{b, b2}));
    CDB_RE_ROUTING::ID_SET own_inputs;
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.child_partition(), info, own_inputs);
    // s is not reached; in3's global sink has no stop on its way up.
    EXPECT_EQ(own_inputs, (CDB_RE_ROUTING::ID_SET{b, b2, q, p}));
    d.f.design->get_pr_interface().set_splitter_data(nullptr);
}

// A driver whose loads cross into the child at two pins side by side, with
// a load of its own partition after them: the walk over its loads passes
// each crossing and the loads that follow one, so that the sinks beyond
// both pins bring their paths.
TEST(KhdRoutingSplitter, PathsIntoTheChildThroughCrossingsSideBySide)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    CDB_ATOM_NODE *drv5 = d.node(*d.top, "drv5", 0, 1);
    std::vector<CDB_ATOM_NODE *> sinks;
    for (const std::string name : {"in4", "in5"})
    {
        CDB_ATOM_BOUNDARY_PORT *in = d.port(name, CDB_PORT_DIRECTION_INPUT);
        d.top->connect(drv5->oterms()[0], d.bb->get_input_pin(in));
        CDB_ATOM_NODE *c = d.node(*d.child, "c" + name, 1, 0, true);
        d.child->connect(in->get_inner_oterm(), c->iterms()[0]);
        sinks.push_back(c);
    }
    CDB_ATOM_NODE *r5 = d.node(*d.top, "r5", 1, 0, true);
    d.top->connect(drv5->oterms()[0], r5->iterms()[0]);
    d.bind();
    // drv5 -> a -> { s4 (stop) -> b4 -> cin4, s5 (stop) -> b5 -> cin5, r5 }
    const uint32_t a = d.re(311);
    const int trunk = d.chain(d.net(drv5->oterms()[0]), {a});
    CDB_RE_ROUTING::ID_SET expected{a};
    for (CDB_ATOM_NODE *c : sinks)
    {
        const uint32_t s = d.re(659), b = d.re(311);
        expected.insert(s);
        d.sink(d.chain(trunk, {s, b}), c->iterms()[0]);
    }
    d.sink(trunk, r5->iterms()[0]);
    CDB_RE_ROUTING::ID_SET ids;
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.top_partition(), &kvfixtures::toy_route_info(), ids);
    EXPECT_EQ(ids, expected);
}

TEST(KhdRoutingSplitter, StopSclksBelowCandidatesSplitByOwnerWithBit31Cleared)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    d.bind();
    const uint32_t w = d.re(659), u = d.re(659), v = d.re(311), x = d.re(311);
    // A row stops where its element value is 2.
    const uint32_t row_stop = d.re(318, 0, 0, 7041), row_through = d.re(318, 0, 0, 7042);
    kvfixtures::toy_route_info().set_element_value(318, 7041, 2);
    kvfixtures::toy_route_info().set_element_value(318, 7042, 1);
    const int dnet = d.net(d.drv->oterms()[0]);
    d.sink(d.chain(dnet, {w}), d.reg->iterms()[0]);
    d.chain(dnet, {row_through, row_stop});
    const int cnet = d.chain(d.net(d.cdrv->oterms()[0]), {u, v});
    d.sink(cnet, d.cg->iterms()[0]);
    d.sink(cnet, d.preg->iterms()[0]);
    // The splitter data's logic-region gids stop too.
    d.chain(cnet, {x});
    d.f.design->get_pr_interface().set_splitter_data(std::make_unique<TWO_GID_SPLITTER_DATA>(std::vector<uint32_t>{x}));
    const DYGR_ROUTE_INFO *info = &kvfixtures::toy_route_info();

    for (bool rules : {false, true})
    {
        CDB_RE_ROUTING::SCLK_SET others, own;
        KHD_ROUTING_SPLITTER::classify_owned_sclk_gids(&d.child_partition(), &d.flat(), info, others, own, rules);
        if (rules)
        {
            EXPECT_EQ(own, (CDB_RE_ROUTING::SCLK_SET{sclk(u), sclk(x)}));
            EXPECT_TRUE(others.empty());
        }
        else
        {
            EXPECT_TRUE(own.empty());
            EXPECT_EQ(others, (CDB_RE_ROUTING::SCLK_SET{sclk(u), sclk(x)}));
        }
        CDB_RE_ROUTING::SCLK_SET top_others, top_own;
        KHD_ROUTING_SPLITTER::classify_owned_sclk_gids(&d.top_partition(), &d.flat(), info, top_others, top_own,
                                                       rules);
        EXPECT_EQ(top_own, (CDB_RE_ROUTING::SCLK_SET{sclk(w), sclk(row_stop), sclk(u), sclk(x)}));
        EXPECT_TRUE(top_others.empty());
    }
    d.f.design->get_pr_interface().set_splitter_data(nullptr);
}

namespace
{
template <class SET>
std::vector<typename SET::value_type> in_order(const SET &set)
{
    return {set.begin(), set.end()};
}

std::string dump(const CDB_RE_ROUTING &routing)
{
    std::ostringstream os;
    routing.debug_dump(os, false);
    return os.str();
}
} // namespace

// A walk stops at a spine and at a row whose value says it is preserved,
// and passes other rows and wires, as each element's own answer says; the
// split reads the answers of all its gids at once where there is no
// splitter data, and asks them one by one where there is.
TEST(KhdRoutingSplitter, StopsOfRowsAndSpinesAsEachElementAnswers)
{
    KHD_SPLIT_DESIGN d;
    const auto [creg2, drv4, creg3, local] = build_with_more_sinks(d);
    // drv4 -> p -> row_stop -> row_through -> w -> creg3, and
    // drv2 -> a -> spine -> b -> creg.
    const uint32_t p = d.re(311), row_stop = d.re(318, 0, 0, 7051), row_through = d.re(318, 0, 0, 7052),
                   w = d.re(311);
    kvfixtures::toy_route_info().set_element_value(318, 7051, 2);
    kvfixtures::toy_route_info().set_element_value(318, 7052, 1);
    d.sink(d.chain(d.net(drv4->oterms()[0]), {p, row_stop, row_through, w}), creg3->iterms()[0]);
    const uint32_t a = d.re(311), spine = d.re(659), b = d.re(311);
    d.sink(d.chain(d.net(d.drv2->oterms()[0]), {a, spine, b}), d.creg->iterms()[0]);
    const DYGR_ROUTE_INFO *info = &kvfixtures::toy_route_info();
    // A gid of the splitter data that no walk meets.
    for (const bool splitter : {false, true})
    {
        SCOPED_TRACE(splitter);
        if (splitter)
            d.f.design->get_pr_interface().set_splitter_data(
                std::make_unique<TWO_GID_SPLITTER_DATA>(std::vector<uint32_t>{0x80000000u | 99999999u}));
        // Into the child: from the first stop on the way up to the driver.
        CDB_RE_ROUTING::ID_SET ids;
        KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.top_partition(), info, ids);
        EXPECT_EQ(in_order(ids), (std::vector<uint32_t>{spine, a, row_stop, p}));
        // The child's own inputs: up to and including the first stop.
        KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.child_partition(), info, ids);
        EXPECT_EQ(in_order(ids), (std::vector<uint32_t>{b, spine, w, row_through, row_stop}));
        std::unique_ptr<CDB_RE_ROUTING> split(KHD_ROUTING_SPLITTER::get_routing_for_partition(&d.child_partition()));
        EXPECT_EQ(in_order(split->get_extracted_clock_path_ids()), in_order(ids));
    }
    d.f.design->get_pr_interface().set_splitter_data(nullptr);
}

// The split in one call answers what its public steps answer one after the
// other, in the same order: the collection's walk over the atoms also finds
// the candidate drivers, and its stop-SCLK answers serve the
// classification.
TEST(KhdRoutingSplitter, SplitAnswersAsItsStepsOneAfterTheOther)
{
    KHD_SPLIT_DESIGN d;
    const auto [creg2, drv4, creg3, local] = build_with_more_sinks(d);

    const uint32_t a = d.re(311), s = d.re(659), b = d.re(311), b2 = d.re(311);
    const int trunk = d.chain(d.net(d.drv2->oterms()[0]), {a, s});
    d.sink(d.chain(trunk, {b}), d.creg->iterms()[0]);
    d.sink(d.chain(trunk, {b2}), creg2->iterms()[0]);
    const int q_node = d.chain(d.net(drv4->oterms()[0]), {d.re(311), d.re(311)});
    d.sink(q_node, creg3->iterms()[0]);
    d.sink(q_node, local->iterms()[0]);
    const int cnet = d.chain(d.net(d.cdrv->oterms()[0]), {d.re(659), d.re(311)});
    d.sink(cnet, d.cg->iterms()[0]);
    d.sink(cnet, d.preg->iterms()[0]);
    d.sink(d.chain(d.net(d.drv->oterms()[0]), {d.re(659), d.re(318)}), d.reg->iterms()[0]);
    d.set_dangling_wires(d.child_partition(), {sclk(b2)});

    const DYGR_ROUTE_INFO *info = &kvfixtures::toy_route_info();
    for (const char *new_rules : {"off", "on"})
    {
        for (KHD_PARTITION *p : {&d.top_partition(), &d.child_partition()})
        {
            KHD_SCOPED_INI rules("cdb_re_force_new_sclk_ownership_rules", new_rules);
            KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache();
            std::unique_ptr<CDB_RE_ROUTING> split(KHD_ROUTING_SPLITTER::get_routing_for_partition(p));

            CDB_RE_ROUTING::ID_SET ids;
            KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), p, info, ids);
            CDB_RE_ROUTING::SCLK_SET own;
            CDB_RE_ROUTING::SCLK_SET others;
            (p == &d.child_partition() ? own : others).insert(sclk(b2));
            KHD_ROUTING_SPLITTER::classify_owned_sclk_gids(p, &d.flat(), info, others, own, std::nullopt);
            CDB_RE_ROUTING steps;
            steps.attach_atom_netlist(&p->get_netlist(), CDB_TRAVERSE::FLATTEN);
            d.flat().extract_partition(p->get_netlist(), steps, ids, others, own);

            const std::string name = p->get_partition_name() + " new rules " + new_rules;
            EXPECT_FALSE(ids.empty()) << name;
            EXPECT_EQ(in_order(split->get_extracted_clock_path_ids()), in_order(ids)) << name;
            EXPECT_EQ(in_order(split->get_extracted_own_sclks()), in_order(own)) << name;
            EXPECT_EQ(in_order(split->get_extracted_others_sclks()), in_order(others)) << name;
            EXPECT_EQ(dump(*split), dump(steps)) << name;
        }
    }
}

// Stop-SCLK answers are kept for ids close together and asked afresh for
// ids far from the rest; either way the walks stop where they should.
TEST(KhdRoutingSplitter, StopsFoundForIdsCloseTogetherAndFarApart)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    CDB_ATOM_NODE *drv4 = d.node(*d.top, "drv4", 0, 1);
    CDB_ATOM_BOUNDARY_PORT *in3 = d.port("in3", CDB_PORT_DIRECTION_INPUT);
    d.top->connect(drv4->oterms()[0], d.bb->get_input_pin(in3));
    CDB_ATOM_NODE *creg3 = d.node(*d.child, "creg3", 1, 0, true);
    d.child->connect(in3->get_inner_oterm(), creg3->iterms()[0]);
    d.bind();
    // Without route information, ids ending in 999 stop.
    const auto id = [](uint32_t v) { return 0x80000000u | v; };
    d.sink(d.chain(d.net(d.drv2->oterms()[0]), {id(5), id(1999), id(7)}), d.creg->iterms()[0]);
    d.sink(d.chain(d.net(drv4->oterms()[0]), {id(70000999), id(70000998), id(70000001)}), creg3->iterms()[0]);

    CDB_RE_ROUTING::ID_SET ids;
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.child_partition(), nullptr, ids);
    EXPECT_EQ(in_order(ids), (std::vector<uint32_t>{id(7), id(1999), id(70000001), id(70000998), id(70000999)}));
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.top_partition(), nullptr, ids);
    EXPECT_EQ(in_order(ids), (std::vector<uint32_t>{id(1999), id(5), id(70000999)}));
}

// A stop SCLK collected while far from the ids before it (out of the reach
// of the split's table of answers) is still known as collected once later
// ids bring it within reach: a path into the child that meets it ends
// there and collects none of the ids above it.
TEST(KhdRoutingSplitter, IdCollectedFarAwayStillEndsALaterPath)
{
    KHD_SPLIT_DESIGN d;
    const auto id = [](uint32_t v) { return 0x80000000u | v; };
    CDB_ATOM_NODE *d0 = d.node(*d.top, "d0", 0, 1);
    CDB_ATOM_NODE *r0 = d.node(*d.top, "r0", 1, 0, true);
    d.top->connect(d0->oterms()[0], r0->iterms()[0]);
    CDB_ATOM_NODE *dfar = d.node(*d.top, "dfar", 0, 1);
    CDB_ATOM_NODE *rfar = d.node(*d.top, "rfar", 1, 0, true);
    d.top->connect(dfar->oterms()[0], rfar->iterms()[0]);
    // Enough answers near the first ids that the table may reach the far
    // ones afterwards.
    std::vector<CDB_ATOM_NODE *> near;
    for (int k = 0; k < 700; ++k)
    {
        near.push_back(d.node(*d.top, "r" + std::to_string(k + 1), 1, 0, true));
        d.top->connect(d0->oterms()[0], near.back()->iterms()[0]);
    }
    CDB_ATOM_NODE *dq = d.node(*d.top, "dq", 0, 1);
    CDB_ATOM_BOUNDARY_PORT *in = d.port("in", CDB_PORT_DIRECTION_INPUT);
    d.top->connect(dq->oterms()[0], d.bb->get_input_pin(in));
    CDB_ATOM_NODE *creg = d.node(*d.child, "creg", 1, 0, true);
    d.child->connect(in->get_inner_oterm(), creg->iterms()[0]);
    d.bind();

    // Without route information, ids ending in 999 stop.
    const int trunk = d.chain(d.net(d0->oterms()[0]), {id(1999)});
    d.sink(d.chain(trunk, {id(5)}), r0->iterms()[0]);
    d.sink(d.chain(d.net(dfar->oterms()[0]), {id(70500), id(70999), id(70001)}), rfar->iterms()[0]);
    for (size_t k = 0; k < near.size(); ++k)
        d.sink(d.chain(trunk, {id(static_cast<uint32_t>(100 + k))}), near[k]->iterms()[0]);
    d.sink(d.chain(d.net(dq->oterms()[0]), {id(70500), id(70999), id(71000)}), creg->iterms()[0]);

    CDB_RE_ROUTING::ID_SET ids;
    KHD_ROUTING_SPLITTER::collect_clock_path_gids(&d.flat(), &d.top_partition(), nullptr, ids);
    std::vector<uint32_t> expected{id(5), id(1999), id(70001), id(70999)};
    for (size_t k = 0; k < near.size(); ++k)
        expected.push_back(id(static_cast<uint32_t>(100 + k)));
    EXPECT_EQ(in_order(ids), expected);
}

namespace
{
// In a forked child: unit-test mode has no way back.
bool split_in_unit_test_mode()
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    d.bind();
    KHD_UNIT_TEST::set_unit_test_mode();
    DMGR_UTILITY::destroy_device();
    // drv2 -> 5 -> 1999 (stop) -> 7 -> creg: the child keeps 7 and 1999.
    const uint32_t a = 0x80000005u, s = 0x80000000u | 1999, b = 0x80000007u;
    d.sink(d.chain(d.net(d.drv2->oterms()[0]), {a, s, b}), d.creg->iterms()[0]);
    std::unique_ptr<CDB_RE_ROUTING> r(KHD_ROUTING_SPLITTER::get_routing_for_partition(&d.child_partition()));
    return r->get_extracted_clock_path_ids() == CDB_RE_ROUTING::ID_SET{b, s};
}
} // namespace

TEST(KhdRoutingSplitterDeathTest, UnitTestModeNeedsNoDeviceAndStopsAtIdsEndingIn999)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(split_in_unit_test_mode() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
