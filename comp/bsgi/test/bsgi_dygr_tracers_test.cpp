// Fed-port queries and the CRF tracers over the network device's graph.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bsgi_dygr_tracers.h"
#include "bsgi_network_device.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"

using namespace bsgitest;

namespace
{

constexpr const char *k_banner_open = "****** HACK WARNING ******";

std::string stop_text(uint32_t gid)
{
    return "Stopping DYGR CRF tracing at block " + bsgi_get_die_info()->get_gid_name(gid) + " (" +
           std::to_string(gid) + ") due to missing DBCM information!";
}

int count_lines(const std::string &text)
{
    int n = 0;
    for (const std::string &line : kvtest::debug_lines("BSGI"))
        n += line == text ? 1 : 0;
    return n;
}
} // namespace

TEST(BsgiCrfTracers, DestinationTraceOverBlcWires)
{
    NETWORK_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    // a.out -> w1 -> {b.in0 -> w4 -> d.in0, c.in0 (a CRF fan-out), w2 -> w1
    // (the loop)}; the CRF edge from w2 is not followed from a wire.
    const BSGI_DYGR_CRF_DEST_TRACER t(BSGI_ICD_INSTANCE_PORT("lab_a:dataout"));
    EXPECT_EQ(t.m_visited_port_gids, (std::set<uint32_t>{d.a.out, d.b.in0, d.d.in0, d.c.in0}));
    EXPECT_EQ(t.m_visited_wire_gids, (std::set<uint32_t>{d.w1, d.w2, d.w4}));
    EXPECT_EQ(t.m_crf_port_gids, (std::set<uint32_t>{d.c.in0}));
    EXPECT_EQ(t.m_reached_uids, (std::set<std::string>{"lab_a", "lab_b", "lab_c", "lab_d"}));
    EXPECT_EQ(bsgitest::block_uids(t.m_reached_blocks), t.m_reached_uids);
    EXPECT_EQ(t.m_start_block.get_uid(), "lab_a");
    // Met first, depth first in fan-out order: lab_b, then lab_d, then lab_c.
    EXPECT_EQ(t.m_first_other_block.get_uid(), "lab_b");

    // Nothing but the start block: the other block stays null.
    const BSGI_DYGR_CRF_DEST_TRACER alone(BSGI_ICD_INSTANCE_PORT("lab_c:datain[0]"));
    EXPECT_EQ(alone.m_visited_port_gids, (std::set<uint32_t>{d.c.in0}));
    EXPECT_EQ(alone.m_crf_port_gids, (std::set<uint32_t>{d.c.in0}));
    EXPECT_TRUE(alone.m_first_other_block.is_null());
    EXPECT_TRUE(alone.m_visited_wire_gids.empty());
}

TEST(BsgiCrfTracers, SourceTraceStopsAtBlocksWithoutIntentInstance)
{
    NETWORK_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    msg_clear_recorded();
    // d.in0 <- w4 <- b.in0 <- {w1 <- {a.out, w2 <- {io_in, io2_in}}, w3 (CRF)}.
    const BSGI_DYGR_CRF_SRC_TRACER t(BSGI_ICD_INSTANCE_PORT("lab_d:datain[0]"));
    EXPECT_EQ(t.m_visited_port_gids, (std::set<uint32_t>{d.d.in0, d.b.in0, d.a.out}));
    EXPECT_EQ(t.m_visited_wire_gids, (std::set<uint32_t>{d.w4, d.w1, d.w2}));
    EXPECT_EQ(t.m_crf_port_gids, (std::set<uint32_t>{d.b.in0}));
    EXPECT_EQ(t.m_reached_uids, (std::set<std::string>{"lab_a", "lab_b", "lab_d"}));
    EXPECT_EQ(t.m_first_other_block.get_uid(), "lab_b");
    // Two blocks without intent instance met, in this trace and the next:
    // one banner at most (none when an earlier trace of the process printed
    // it); its once-only rule is checked in a process of its own below.
    const BSGI_DYGR_CRF_SRC_TRACER again(BSGI_ICD_INSTANCE_PORT("lab_b:datain[0]"));
    EXPECT_EQ(again.m_reached_uids, (std::set<std::string>{"lab_a", "lab_b"}));
    EXPECT_LE(count_lines(k_banner_open), 1);
    EXPECT_EQ(count_lines(stop_text(d.io2_in)), 0);
}

namespace
{
// In a fresh process: the banner of the first block without intent instance
// and no other, over two traces.
bool banner_is_printed_once()
{
    NETWORK_FIXTURE f;
    msg_clear_recorded();
    const BSGI_DYGR_CRF_SRC_TRACER first(BSGI_ICD_INSTANCE_PORT("lab_d:datain[0]"));
    const BSGI_DYGR_CRF_SRC_TRACER second(BSGI_ICD_INSTANCE_PORT("lab_b:datain[0]"));
    return count_lines(k_banner_open) == 1 && count_lines(stop_text(f.d.io_in)) == 1 &&
           count_lines(stop_text(f.d.io2_in)) == 0;
}
} // namespace

TEST(BsgiCrfTracersDeathTest, SourceBannerOncePerProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(banner_is_printed_once() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(BsgiCrfTracers, FedPortQueries)
{
    NETWORK_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    const struct
    {
        const char *uid;
        std::vector<uint32_t> crf;
        std::vector<uint32_t> fcd;
    } cases[] = {
        // b.in0 has a BLC and a CRF fan-in, b.in1 an FCD one.
        {"lab_b", {d.b.in0}, {d.b.in1}},
        // d.in0's only fan-in is a BLC edge: in neither list.
        {"lab_d", {d.d.in1}, {}},
        {"lab_a", {}, {}},
    };
    // No block mapper alive: no block is a routing block.
    std::vector<uint32_t> gids{42};
    for (const auto &c : cases)
    {
        bsgi_get_crf_fed_port_gids(c.uid, gids);
        EXPECT_EQ(gids, c.crf) << c.uid;
        bsgi_get_fcd_fed_port_gids(c.uid, gids);
        EXPECT_EQ(gids, c.fcd) << c.uid;
    }
    // A routing block of the mapper answers nothing, whatever its ports.
    f.make_mapper({"lab_b"}).m_routing_uids.insert("lab_b");
    bsgi_get_crf_fed_port_gids("lab_b", gids);
    EXPECT_TRUE(gids.empty());
    bsgi_get_fcd_fed_port_gids("lab_b", gids);
    EXPECT_TRUE(gids.empty());
    bsgi_get_crf_fed_port_gids("lab_d", gids);
    EXPECT_EQ(gids, (std::vector<uint32_t>{d.d.in1}));
}

TEST(BsgiCrfTracers, LongWireChainsWalkWithoutRecursion)
{
    // A chain of 200,000 BLC wires from lab_a's output to lab_b's input.
    NETWORK_DEVICE d = make_network_device();
    constexpr int k_depth = 200000;
    uint32_t prev = d.a.in1;
    for (int i = 0; i < k_depth; ++i)
    {
        const uint32_t w = d.file.re(kvfixtures::KV_RE_WIRE, 5, 3, 0, i);
        d.file.edge(prev, w, DYGR_GRAPH_TYPE_BLC);
        prev = w;
    }
    d.file.edge(prev, d.e.in1, DYGR_GRAPH_TYPE_BLC);
    DEVICE_SCOPE scope;
    scope.install(d.file);
    bsgi_load_device(k_part_name);
    const BSGI_DYGR_CRF_DEST_TRACER down(BSGI_ICD_INSTANCE_PORT("lab_a:datain[1]"));
    EXPECT_EQ(down.m_visited_wire_gids.size(), static_cast<size_t>(k_depth));
    EXPECT_EQ(down.m_first_other_block.get_uid(), "lab_e");
    const BSGI_DYGR_CRF_SRC_TRACER up(BSGI_ICD_INSTANCE_PORT("lab_e:datain[1]"));
    EXPECT_EQ(up.m_visited_port_gids, (std::set<uint32_t>{d.e.in1, d.a.in1}));
}
