// The block set grown over the design's atoms and routing, and the dump of
// the route-element networks with their block ports.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "bsgi_network_device.h"
#include "bsgi_routing_processor.h"
#include "bsgi_u2b2_portmap.h"
#include "graphemulator/graphemulator.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/routinggraph.h"

using namespace bsgitest;

namespace
{

// Atoms of lab_a and lab_b with their top-level entries, flows of type
// "la_lab", and FCD routing: b.out -> {c.in0, d.in0}; e.out -> b.in0.
//   W (lab_a) --> X.in0 (lab_b), entry lab_b:datain[0]
//   X.out     --> Y (lab_b),     entry lab_b:dataout
//   X.in1 used but without driver, entry lab_b:datain[1]
//   Z.in0 (lab_a) used but without driver, entry lab_a:datain[1]
struct BLOCK_SET_FIXTURE : NETWORK_FIXTURE
{
    explicit BLOCK_SET_FIXTURE(const std::string &lab_d_type) : NETWORK_FIXTURE(lab_d_type)
    {
        CDB_ATOM_NODE *w = kvfixtures::add_atom(*design->nl, "u|w", CDB_ATOM_TYPE_OTHER, 0, 1);
        CDB_ATOM_NODE *x = kvfixtures::add_atom(*design->nl, "u|x", CDB_ATOM_TYPE_OTHER, 2, 1);
        CDB_ATOM_NODE *y = kvfixtures::add_atom(*design->nl, "u|y", CDB_ATOM_TYPE_OTHER, 1, 0);
        w->set_location_index(static_cast<int32_t>(d.a.block));
        x->set_location_index(static_cast<int32_t>(d.b.block));
        y->set_location_index(static_cast<int32_t>(d.b.block));
        kvfixtures::wire(w->oterms().front(), x->iterms()[0]);
        kvfixtures::wire(x->oterms().front(), y->iterms()[0]);
        x->iterms()[1]->set_flag(CDB_ATOM_ITERM::FLAG_CONNECTED);
        CDB_ATOM_NODE *z = kvfixtures::add_atom(*design->nl, "u|z", CDB_ATOM_TYPE_OTHER, 1, 0);
        z->set_location_index(static_cast<int32_t>(d.a.block));
        z->iterms()[0]->set_flag(CDB_ATOM_ITERM::FLAG_CONNECTED);
        const auto entry = [&](const U2B2_LOGICAL_PORT &port, const char *uid, const char *name) {
            db.add_value(port, U2B2_PORT_MAP_TYPE_TOP_LEVEL, port_id(uid, name));
        };
        entry(U2B2_LOGICAL_PORT_FACTORY::create(*x->iterms()[0]), "lab_b", "datain[0]");
        entry(U2B2_LOGICAL_PORT_FACTORY::create(*x->oterms()[0]), "lab_b", "dataout");
        entry(U2B2_LOGICAL_PORT_FACTORY::create(*x->iterms()[1]), "lab_b", "datain[1]");
        entry(U2B2_LOGICAL_PORT_FACTORY::create(*z->iterms()[0]), "lab_a", "datain[1]");
        u2b2_set_pdb_port_map(&db);
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
        CDB_RE_NETWORK &fcd = network(DYGR_GRAPH_TYPE_FCD);
        const int b_out = fcd.add_root(value_of(d.b.out));
        fcd.add_child(b_out, value_of(d.c.in0));
        fcd.add_child(b_out, value_of(d.d.in0));
        fcd.add_child(fcd.add_root(value_of(d.e.out)), value_of(d.b.in0));
        BSGI_FLOW_TRACKER::get_instance().add_flow("la_lab");
    }
    ~BLOCK_SET_FIXTURE()
    {
        u2b2_set_pdb_port_map(nullptr);
        BSGI_ROUTING_PROCESSOR::reset_instance();
        DYGR_KDL::EMULATOR::reset();
    }
    U2B2_PORT_MAP_DB db;
};

// The fixture with lab_d outside the flows (so that b.out's trace adds
// nothing) and one more atom on lab_a: V, of the type given, drives a load
// of its own; its output's entry lab_a:auxout leads over the FCD root
// a.aux to c.in1 (lab_c, reached by nothing else).
struct CONNECTED_FIXTURE : BLOCK_SET_FIXTURE
{
    explicit CONNECTED_FIXTURE(int v_type) : BLOCK_SET_FIXTURE("lb_other")
    {
        CDB_ATOM_NODE *v = kvfixtures::add_atom(*design->nl, "u|v", v_type, 0, 1);
        CDB_ATOM_NODE *load = kvfixtures::add_atom(*design->nl, "u|v_load", CDB_ATOM_TYPE_OTHER, 1, 0);
        v->set_location_index(static_cast<int32_t>(d.a.block));
        load->set_location_index(static_cast<int32_t>(d.a.block));
        kvfixtures::wire(v->oterms().front(), load->iterms()[0]);
        db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*v->oterms()[0]), U2B2_PORT_MAP_TYPE_TOP_LEVEL,
                     port_id("lab_a", "auxout"));
        u2b2_set_pdb_port_map(&db);
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
        CDB_RE_NETWORK &fcd = network(DYGR_GRAPH_TYPE_FCD);
        fcd.add_child(fcd.add_root(value_of(d.a.aux)), value_of(d.c.in1));
    }
    // X of the base fixture: W (lab_a) drives its first input.
    CDB_ATOM_NODE *x() const
    {
        for (CDB_ATOM_NODE *atom : design->nl->raw_nodes())
            if (atom->get_name() == "u|x")
                return atom;
        return nullptr;
    }
};
} // namespace

TEST(BsgiBlockSets, BitsModeAddsTracedBlocksOnlyWhenAllBelong)
{
    const struct
    {
        const char *lab_d_type;
        std::set<std::string> blocks;
    } cases[] = {
        // lab_d is outside the flows: the whole set traced from b.out (lab_c
        // with it) is dropped; lab_e, traced from b.in0, is added.
        {"lb_other", {"lab_a", "lab_b", "lab_e"}},
        // A filler block is dropped from the traced set, the rest added.
        {"cc_dcm_io_filler_1lab", {"lab_a", "lab_b", "lab_c", "lab_e"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.lab_d_type);
        BLOCK_SET_FIXTURE f(c.lab_d_type);
        BSGI_CDB_BLOCK_MAPPER &mapper = f.make_mapper({});
        mapper.build_block_set();
        EXPECT_EQ(bsgitest::block_uids(mapper.m_blocks), c.blocks);
        EXPECT_TRUE(mapper.m_routing_uids.empty());
    }
}

TEST(BsgiBlockSets, ConnectedBlocksComeFromUsedDrivenInputsAndDrivingOutputsOfNoPad)
{
    // The bits-mode rule over the atoms of the set's blocks: an input
    // counts when it is used and driven, an output when it drives; an I/O
    // pad atom counts not at all; a traced block already in the set stays,
    // even outside the flows.
    const struct
    {
        const char *what;
        int v_type;
        bool x_input_used;
        std::initializer_list<const char *> start;
        std::set<std::string> blocks;
    } cases[] = {
        {"V drives: lab_c is added", CDB_ATOM_TYPE_OTHER, true, {}, {"lab_a", "lab_b", "lab_c", "lab_e"}},
        {"V is a pad", CDB_ATOM_TYPE_IO_PAD, true, {}, {"lab_a", "lab_b", "lab_e"}},
        {"X's driven input is not used: lab_e is not traced", CDB_ATOM_TYPE_IO_PAD, false, {},
         {"lab_a", "lab_b"}},
        {"lab_d in the set: b.out's trace is added", CDB_ATOM_TYPE_IO_PAD, true, {"lab_d"},
         {"lab_a", "lab_b", "lab_c", "lab_d", "lab_e"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        CONNECTED_FIXTURE f(c.v_type);
        ASSERT_NE(f.x(), nullptr);
        f.x()->iterms()[0]->set_flag(CDB_ATOM_ITERM::FLAG_CONNECTED, c.x_input_used);
        BSGI_CDB_BLOCK_MAPPER &mapper = f.make_mapper(c.start);
        mapper.build_block_set();
        EXPECT_EQ(bsgitest::block_uids(mapper.m_blocks), c.blocks);
    }
}

TEST(BsgiBlockSets, RoutingModeAddsRoutingAndNetworkBlocks)
{
    BLOCK_SET_FIXTURE f("lb_other");
    const NETWORK_DEVICE &d = f.d;
    // CRF: w1 -> c.in0 (an edge of routing block lab_e); w2 -> w3 (of a
    // block the model lacks); w4 -> d.in0 (an edge the model rejects).
    CDB_RE_NETWORK &crf = f.network(DYGR_GRAPH_TYPE_CRF);
    crf.add_child(crf.add_root(value_of(d.w1)), value_of(d.c.in0));
    crf.add_child(crf.add_root(value_of(d.w2)), value_of(d.w3));
    crf.add_child(crf.add_root(value_of(d.w4)), value_of(d.d.in0));
    auto emulator = std::make_shared<DYGR_KDL::EMULATOR>();
    emulator->add_edge(d.w1, d.c.in0, "lab_e", -1, -1);
    emulator->add_edge(d.w2, d.w3, "rmux_9", -1, -1);
    // The chain from X.in1 (b.in1 <- d.out) never meets the chain element:
    // this edge is never asked for. The chain from Z.in0 (a.in1 <- chain <-
    // chain_src) is: its first edge belongs to routing block lab_d (added
    // whatever the flows), its second is rejected.
    emulator->add_edge(d.d.out, d.b.in1, "lab_c", -1, -1);
    emulator->add_edge(d.chain, d.a.in1, "lab_d", -1, -1);
    DYGR_KDL::EMULATOR::install(BSGI_DEV_PROXY::get_instance().get_dev_device(), emulator);
    msg_clear_recorded();
    BSGI_CDB_BLOCK_MAPPER &mapper = f.make_mapper({});
    mapper.build_block_set_routing();
    EXPECT_EQ(bsgitest::block_uids(mapper.m_blocks), (std::set<std::string>{"lab_a", "lab_b", "lab_c", "lab_d", "lab_e"}));
    EXPECT_EQ(mapper.m_routing_uids, (std::unordered_set<std::string>{"lab_d", "lab_e"}));
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "WARNING: Routing block rmux_9 missing intent instance"));
}

TEST(BsgiBlockSets, NetworkDumpRootsFirstThenNodesAfterTheirDescendants)
{
    NETWORK_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    // FCD: b.out -> c.out -> c.in0; w1 (no port) -> a.in1. BLC: a.out -> b.in0.
    CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
    fcd.add_child(fcd.add_child(fcd.add_root(value_of(d.b.out)), value_of(d.c.out)), value_of(d.c.in0));
    fcd.add_child(fcd.add_root(value_of(d.w1)), value_of(d.a.in1));
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    blc.add_child(blc.add_root(value_of(d.a.out)), value_of(d.b.in0));
    const DYGR_ROUTE_INFO *route = bsgi_get_route_info();
    const auto node = [&](const char *type, uint32_t gid, const std::string &port) {
        return std::string("RE_NODE: ") + type + " " + route->get_gid_text(gid) + " " + port + "\n";
    };
    testing::internal::CaptureStdout();
    bsgi_dump_re_block_mappings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "RE_NETWORK_HEADER graph_type gid location uid\n"
              "FCD size = 5\n" +
                  node("FCD", d.b.out, "lab_b:dataout[0]") + node("FCD", d.c.in0, "lab_c:datain[0]") +
                  node("FCD", d.c.out, "lab_c:dataout[0]") + node("FCD", d.a.in1, "lab_a:datain[1]") +
                  "BLC size = 2\n" + node("BLC", d.a.out, "lab_a:dataout[0]") +
                  node("BLC", d.b.in0, "lab_b:datain[0]") + "CRF size = 0\n");
}
