// The route-element network index, node children across networks and the
// FCD trace.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bsgi_cdb_block_mapper.h"
#include "bsgi_network_device.h"
#include "kvtest.h"
#include "runtimeinfo/runtimeinfo.h"

using namespace bsgitest;

namespace
{

BSGI_RE_NETWORK_PROXY &proxy() { return BSGI_RE_NETWORK_PROXY::get_instance(); }

// Networks for the index tests. BLC: a.out -> w1 -> {b.in0, c.in0}.
// FCD: b.in0 -> d.in1 (b.in0 a BLC leaf and an FCD root); c.out -> d.in0
// -> a.in1 (d.in0 interior only); two roots w2, w3 each with a leaf e.out.
// CRF: w2 -> b.in0 (b.in0 a leaf in two networks).
struct INDEX_NETWORKS
{
    explicit INDEX_NETWORKS(NETWORK_FIXTURE &f)
    {
        const NETWORK_DEVICE &d = f.d;
        CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
        const int root = blc.add_root(value_of(d.a.out));
        const int w1 = blc.add_child(root, value_of(d.w1));
        blc_b_in0 = blc.add_child(w1, value_of(d.b.in0));
        blc.add_child(w1, value_of(d.c.in0));

        CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
        fcd_b_in0 = fcd.add_root(value_of(d.b.in0));
        fcd_d_in1 = fcd.add_child(fcd_b_in0, value_of(d.d.in1));
        const int c_out = fcd.add_root(value_of(d.c.out));
        fcd_d_in0 = fcd.add_child(c_out, value_of(d.d.in0));
        fcd.add_child(fcd_d_in0, value_of(d.a.in1));
        const int r1 = fcd.add_root(value_of(d.w2));
        const int r2 = fcd.add_root(value_of(d.w3));
        fcd_e_out_first = fcd.add_child(r1, value_of(d.e.out));
        fcd_e_out_second = fcd.add_child(r2, value_of(d.e.out));

        CDB_RE_NETWORK &crf = f.network(DYGR_GRAPH_TYPE_CRF);
        const int crf_root = crf.add_root(value_of(d.w2));
        crf_b_in0 = crf.add_child(crf_root, value_of(d.b.in0));
    }
    int blc_b_in0, fcd_b_in0, fcd_d_in1, fcd_d_in0, fcd_e_out_first, fcd_e_out_second, crf_b_in0;
};
} // namespace

TEST(BsgiReNetwork, PortNodesAndChildrenAcrossNetworks)
{
    NETWORK_FIXTURE f;
    const INDEX_NETWORKS n(f);
    gen_profile_clear();

    std::vector<BSGI_RE_NETWORK_NODE> nodes;
    bsgi_get_port_network_nodes(BSGI_ICD_INSTANCE_PORT("lab_b:datain[0]"), nodes);
    // BLC, then FCD, then CRF.
    EXPECT_EQ(nodes, (std::vector<BSGI_RE_NETWORK_NODE>{{DYGR_GRAPH_TYPE_BLC, n.blc_b_in0},
                                                        {DYGR_GRAPH_TYPE_FCD, n.fcd_b_in0},
                                                        {DYGR_GRAPH_TYPE_CRF, n.crf_b_in0}}));
    bool profiled = false;
    for (const GEN_PROFILE_RECORD &r : gen_profile_records())
        profiled = profiled || (r.module == "BSGI" && r.name == "BSGI_RE_NETWORK_PROXY()");
    EXPECT_TRUE(profiled);
    EXPECT_EQ(bsgi_get_network_node_gid(nodes[1]), f.d.b.in0);

    // The BLC leaf has the FCD root's children; the CRF leaf of the same gid
    // goes on no further: the gid has already gone on once.
    std::vector<BSGI_RE_NETWORK_NODE> children;
    bsgi_get_network_node_children(nodes[0], children);
    const std::vector<BSGI_RE_NETWORK_NODE> fcd_children{{DYGR_GRAPH_TYPE_FCD, n.fcd_d_in1}};
    EXPECT_EQ(children, fcd_children);
    bsgi_get_network_node_children(nodes[1], children);
    EXPECT_EQ(children, fcd_children);
    bsgi_get_network_node_children(nodes[2], children);
    EXPECT_EQ(children, fcd_children);
    // A leaf with no node elsewhere has no children; the list is cleared.
    bsgi_get_network_node_children({DYGR_GRAPH_TYPE_FCD, n.fcd_d_in1}, children);
    EXPECT_TRUE(children.empty());

    // A port with no node anywhere, and one whose name has no gid.
    bsgi_get_port_network_nodes(BSGI_ICD_INSTANCE_PORT("lab_e:datain[0]"), nodes);
    EXPECT_TRUE(nodes.empty());
    bsgi_get_port_network_nodes(BSGI_ICD_INSTANCE_PORT("lab_e:nothing"), nodes);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(bsgi_get_port_block_instance(BSGI_ICD_INSTANCE_PORT("lab_e:dataout")).get_uid(), "lab_e");
}

TEST(BsgiReNetwork, InteriorNodesAndTheTwoTieRules)
{
    NETWORK_FIXTURE f;
    const INDEX_NETWORKS n(f);
    // An interior node is found by its node id; the gid table holds roots
    // and leaves only.
    EXPECT_EQ(proxy().find_node(DYGR_GRAPH_TYPE_FCD, f.d.d.in0), n.fcd_d_in0);
    EXPECT_TRUE(proxy().has_node(DYGR_GRAPH_TYPE_FCD, f.d.d.in0));
    EXPECT_EQ(proxy().get_gid_table(DYGR_GRAPH_TYPE_FCD).find(f.d.d.in0), nullptr);
    EXPECT_FALSE(proxy().has_node(DYGR_GRAPH_TYPE_CRF, f.d.d.in0));
    EXPECT_EQ(proxy().find_node(DYGR_GRAPH_TYPE_BLC, f.d.io_in), -1);
    // Two leaves of one gid: the node id index keeps the lower node index,
    // the gid table the node met later in pre-order.
    EXPECT_EQ(proxy().find_node(DYGR_GRAPH_TYPE_FCD, f.d.e.out), n.fcd_e_out_first);
    const int32_t *entry = proxy().get_gid_table(DYGR_GRAPH_TYPE_FCD).find(f.d.e.out);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*entry, n.fcd_e_out_second);
    EXPECT_EQ(proxy().get_gid_table(DYGR_GRAPH_TYPE_BLC).size(), 3u) << "a.out, b.in0, c.in0";
    EXPECT_EQ(proxy().get_gid(DYGR_GRAPH_TYPE_CRF, n.crf_b_in0), f.d.b.in0);

    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(proxy().find_node(0, f.d.b.in0), "unexpected DYGR_GRAPH_TYPE!");
    EXPECT_INTERNAL_ERROR(proxy().find_node(4, f.d.b.in0), "unexpected DYGR_GRAPH_TYPE!");
    EXPECT_INTERNAL_ERROR(proxy().get_gid_table(7), "unexpected DYGR_GRAPH_TYPE!");
    EXPECT_INTERNAL_ERROR(bsgi_get_network_node_gid(BSGI_RE_NETWORK_NODE()), "is_valid()");
    std::vector<BSGI_RE_NETWORK_NODE> children;
    EXPECT_INTERNAL_ERROR(bsgi_get_network_node_children(BSGI_RE_NETWORK_NODE(), children), "src.is_valid()");
}

TEST(BsgiReNetwork, TheIndexBelongsToTheDesign)
{
    NETWORK_FIXTURE f;
    f.network(DYGR_GRAPH_TYPE_BLC).add_root(value_of(f.d.a.out));
    EXPECT_TRUE(proxy().has_node(DYGR_GRAPH_TYPE_BLC, f.d.a.out));
    // Released with the design; the next design's networks are indexed anew.
    f.design.reset();
    f.design = std::make_unique<IMPORT_DESIGN>();
    f.network(DYGR_GRAPH_TYPE_BLC).add_root(value_of(f.d.b.out));
    EXPECT_FALSE(proxy().has_node(DYGR_GRAPH_TYPE_BLC, f.d.a.out));
    EXPECT_TRUE(proxy().has_node(DYGR_GRAPH_TYPE_BLC, f.d.b.out));

    // A node value that names no route element.
    f.design.reset();
    f.design = std::make_unique<IMPORT_DESIGN>();
    f.network(DYGR_GRAPH_TYPE_CRF).add_root(99999);
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(proxy(), "dest_gid != DEV_ILLEGAL_GLOBAL_ID");
    // No index without a design.
    f.design.reset();
    EXPECT_INTERNAL_ERROR(proxy(), "s_instance != NULL");
}

// FCD: d.out -> a.in0 (the start, a destination); b.in1 -> e.in0; c.out ->
// d.in0 -> a.in1 (d.in0 interior). BLC: d.out -> w4 -> {b.in1, c.in1};
// b.out -> a.in0. The mapper holds every LAB but lab_b.
TEST(BsgiReNetwork, FcdTraceFollowsSourcesThenTheirBlcDestinations)
{
    NETWORK_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
    fcd.add_child(fcd.add_root(value_of(d.d.out)), value_of(d.a.in0));
    fcd.add_child(fcd.add_root(value_of(d.b.in1)), value_of(d.e.in0));
    fcd.add_child(fcd.add_child(fcd.add_root(value_of(d.c.out)), value_of(d.d.in0)), value_of(d.a.in1));
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    const int w4 = blc.add_child(blc.add_root(value_of(d.d.out)), value_of(d.w4));
    blc.add_child(w4, value_of(d.b.in1));
    blc.add_child(w4, value_of(d.c.in1));
    blc.add_child(blc.add_root(value_of(d.b.out)), value_of(d.a.in0));
    f.network(DYGR_GRAPH_TYPE_CRF).add_root(value_of(d.c.in1));
    f.make_mapper({"lab_a", "lab_c", "lab_d", "lab_e"});

    const BSGI_FCD_RE_NETWORK_TRACER t(BSGI_ICD_INSTANCE_PORT("lab_a:datain[0]"));
    // The first step walks the FCD network only: b.out is never met.
    EXPECT_EQ(t.m_visited_gids, (std::set<uint32_t>{d.a.in0, d.d.out, d.b.in1, d.c.in1, d.e.in0}));
    EXPECT_EQ(bsgitest::block_uids(t.m_reached_blocks), (std::set<std::string>{"lab_a", "lab_b", "lab_c", "lab_d", "lab_e"}));
    // lab_e is reached through lab_b only, which the mapper lacks; lab_c
    // through mapped blocks.
    EXPECT_EQ(bsgitest::block_uids(t.m_mapped_blocks), (std::set<std::string>{"lab_a", "lab_c", "lab_d"}));
    EXPECT_EQ(t.m_fcd_gids, (std::set<uint32_t>{d.a.in0, d.d.out, d.b.in1, d.e.in0}));
    EXPECT_EQ(t.m_crf_gids, (std::set<uint32_t>{d.c.in1}));

    // An interior node is not walked from.
    const BSGI_FCD_RE_NETWORK_TRACER interior(BSGI_ICD_INSTANCE_PORT("lab_d:datain[0]"));
    EXPECT_EQ(interior.m_visited_gids, (std::set<uint32_t>{d.d.in0}));
    EXPECT_EQ(bsgitest::block_uids(interior.m_mapped_blocks), (std::set<std::string>{"lab_d"}));
    // A start block the mapper lacks maps nothing.
    const BSGI_FCD_RE_NETWORK_TRACER unmapped(BSGI_ICD_INSTANCE_PORT("lab_b:datain[1]"));
    EXPECT_EQ(unmapped.m_visited_gids, (std::set<uint32_t>{d.b.in1, d.e.in0}));
    EXPECT_TRUE(unmapped.m_mapped_blocks.empty());
    // A port without gid visits nothing.
    const BSGI_FCD_RE_NETWORK_TRACER none(BSGI_ICD_INSTANCE_PORT("lab_a:nothing"));
    EXPECT_TRUE(none.m_visited_gids.empty());
}

TEST(BsgiReNetwork, DeepChainsAndWideFanOutsWalkWithoutRecursion)
{
    NETWORK_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    // A chain of 200,000 wires from a.out to b.in0 in the BLC network, and
    // an FCD chain as deep under c.out whose leaf is d.in0.
    constexpr int k_depth = 200000;
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    int node = blc.add_root(value_of(d.a.out));
    for (int i = 0; i < k_depth; ++i)
        node = blc.add_child(node, value_of(d.w1));
    blc.add_child(node, value_of(d.b.in0));
    CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
    node = fcd.add_root(value_of(d.c.out));
    for (int i = 0; i < k_depth; ++i)
        node = fcd.add_child(node, value_of(d.w2));
    fcd.add_child(node, value_of(d.d.in0));
    // Walked both ways: down from the source, up from the destination.
    const BSGI_FCD_RE_NETWORK_TRACER down(BSGI_ICD_INSTANCE_PORT("lab_c:dataout"));
    EXPECT_EQ(down.m_visited_gids, (std::set<uint32_t>{d.c.out, d.d.in0}));
    const BSGI_FCD_RE_NETWORK_TRACER up(BSGI_ICD_INSTANCE_PORT("lab_d:datain[0]"));
    EXPECT_EQ(up.m_visited_gids, (std::set<uint32_t>{d.d.in0, d.c.out}));
    std::vector<BSGI_RE_NETWORK_NODE> nodes;
    bsgi_get_port_network_nodes(BSGI_ICD_INSTANCE_PORT("lab_b:datain[0]"), nodes);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(BSGI_RE_NETWORK_PROXY::get_instance().get_network(DYGR_GRAPH_TYPE_BLC).root_of(nodes[0].m_node_index),
              0);
    // The dump lists the ports of both chains, roots first.
    testing::internal::CaptureStdout();
    bsgi_dump_re_block_mappings();
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_NE(dump.find("FCD size = 200002\n"), std::string::npos);
    const size_t c_out = dump.find("lab_c:dataout[0]");
    const size_t d_in0 = dump.find("lab_d:datain[0]");
    EXPECT_TRUE(c_out != std::string::npos && d_in0 != std::string::npos && c_out < d_in0);
    EXPECT_NE(dump.find("lab_b:datain[0]"), std::string::npos);
}
