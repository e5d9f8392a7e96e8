// Nets along FCD edges between block nodes (direct, through an I/O filler,
// none without a second netlist port), the port-map steps that rewire the
// atoms' mapped ports on those nets, the routing variant, and the routing
// graph dumps around ports and blocks.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>

#include "blockgraph/blockgraph.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_dygr_debug_dump.h"
#include "bsgi_fcd_importer.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_import_fixture.h"
#include "bsgi_re_network_proxy.h"
#include "bsgi_test_device.h"
#include "bsgi_u2b2_portmap.h"
#include "kvtest.h"

using namespace bsgitest;

namespace
{
struct FCD_LAB
{
    uint32_t block, in0, in1, out, aux;
};

// LABs p (2, 1), q (3, 1), r (4, 1) and a filler f (5, 1) of type
// "cc_dcm_io_filler_1lab"; an I/O block without intent instance at (0, 1).
//   p.out -> q.in0 (FCD), p.out -> f.in0 (FCD), f.in0 -> f.out (BLC),
//   f.out -> r.in0 (FCD), p.aux -> io_in (FCD), q.out -> r.in1 (FCD).
struct FCD_DEVICE
{
    FCD_LAB p{}, q{}, r{}, f{};
    uint32_t io = 0, io_in = 0;
    kvfixtures::DEVICE_FILE file;
};

FCD_DEVICE make_fcd_device()
{
    FCD_DEVICE d;
    kvfixtures::DEVICE_FILE &f = d.file;
    f.grid(8, 4);
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[1]");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "auxout");
    f.port_kind(kvfixtures::KV_RE_IO_IN, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_OUTPUT, "padin");
    const auto lab = [&f](FCD_LAB &g, int x) {
        g.block = f.block(DEV_ELEMENT_LAB, x, 1);
        g.in0 = f.re(kvfixtures::KV_RE_LAB_IN, x, 1, 0, 0);
        g.in1 = f.re(kvfixtures::KV_RE_LAB_IN, x, 1, 0, 1);
        g.out = f.re(kvfixtures::KV_RE_LAB_OUT, x, 1);
        g.aux = f.re(kvfixtures::KV_RE_LAB_OUT, x, 1, 0, 1);
    };
    lab(d.p, 2);
    lab(d.q, 3);
    lab(d.r, 4);
    lab(d.f, 5);
    d.io = f.block(DEV_ELEMENT_IO, 0, 1);
    d.io_in = f.re(kvfixtures::KV_RE_IO_IN, 0, 1);
    f.edge(d.p.out, d.q.in0, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.p.out, d.f.in0, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.f.in0, d.f.out, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.f.out, d.r.in0, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.p.aux, d.io_in, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.q.out, d.r.in1, DYGR_GRAPH_TYPE_FCD);
    for (const char *type : {"la_lab", "cc_dcm_io_filler_1lab"})
    {
        f.block_type(type);
        f.ihc_port(type, IHC_PORT_TYPE_INPUT, "datain[0]");
        f.ihc_port(type, IHC_PORT_TYPE_INPUT, "datain[1]");
        f.ihc_port(type, IHC_PORT_TYPE_OUTPUT, "dataout");
        f.ihc_port(type, IHC_PORT_TYPE_OUTPUT, "auxout");
    }
    f.instance("p", "la_lab", 2, 1);
    f.instance("q", "la_lab", 3, 1);
    f.instance("r", "la_lab", 4, 1);
    f.instance("f", "cc_dcm_io_filler_1lab", 5, 1);
    return d;
}

struct FCD_FIXTURE
{
    FCD_FIXTURE() : d(make_fcd_device())
    {
        scope.install(d.file);
        bsgi_load_device(k_part_name);
        for (const char *uid : {"p", "q", "r"})
        {
            BSG_NODE *node = netlist.create_node_if_needed(uid).first;
            for (const char *port : {"datain", "dataout", "auxout"})
            {
                const bool out = std::string(port) != "datain";
                for (int i = 0; i < (out ? 1 : 2); ++i)
                    node->add_port(
                        new BSG_PORT(node, port, out ? BSG_END_POINT::OUTPUT : BSG_END_POINT::INPUT, {i}));
            }
        }
    }
    std::string recipe_of(const char *uid, bool routing, std::string *printed = nullptr)
    {
        BSGI_FCD_IMPORTER importer(nullptr, &netlist);
        BSG_RECIPE recipe;
        testing::internal::CaptureStdout();
        if (routing)
            importer.import_block_connections_routing(&recipe, BSGI_ICD_BLOCK_INSTANCE(uid));
        else
            importer.import_block_connections(&recipe, BSGI_ICD_BLOCK_INSTANCE(uid));
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed != nullptr)
            *printed = out;
        return recipe.to_string();
    }
    DEVICE_SCOPE scope;
    FCD_DEVICE d;
    BSG_NETLIST netlist;
};
} // namespace

TEST(BsgiFcdImporter, NetsFollowFcdEdgesAndPassThroughFillers)
{
    FCD_FIXTURE f;
    // p.out: the filler's far side gets a net of its own with p.out; q.in0
    // joins p.out directly. p.aux reaches a block without intent: no net.
    EXPECT_EQ(f.recipe_of("p", false), "RECIPE \n"
                                       "  CREATE_NET r:datain[0] p:dataout[0]\n"
                                       "  CREATE_NET p:dataout[0] q:datain[0]\n");
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "****** HACK WARNING ******"));
    // A port without FCD fan-out, or one only fed, makes no net.
    EXPECT_EQ(f.recipe_of("r", false), "RECIPE \n");
    EXPECT_EQ(f.recipe_of("q", false), "RECIPE \n  CREATE_NET q:dataout[0] r:datain[1]\n");
}

TEST(BsgiFcdImporter, RoutingVariantPrintsEachPortAndMakesOnlyDirectNets)
{
    FCD_FIXTURE f;
    std::string printed;
    EXPECT_EQ(f.recipe_of("p", true, &printed), "RECIPE \n  CREATE_NET p:dataout[0] q:datain[0]\n");
    EXPECT_EQ(printed, "PORT FCD NAME: datain\nPORT FCD NAME: datain\nPORT FCD NAME: dataout\n"
                       "PORT FCD NAME: auxout\n");

    // A port of the block that the netlist lacks ends the import.
    f.netlist.lookup_node("q")->delete_port(f.netlist.lookup_node("q")->lookup_full_port_string("auxout[0]"));
    MSG_INTERNAL_ERROR_TRAP trap;
    BSGI_FCD_IMPORTER importer(nullptr, &f.netlist);
    BSG_RECIPE recipe;
    EXPECT_INTERNAL_ERROR(importer.import_block_connections(&recipe, BSGI_ICD_BLOCK_INSTANCE("q")), "ep");
}

TEST(BsgiDygrDump, ConnectivityPrintsEachNodeOnceAndEdgesBothWays)
{
    FCD_FIXTURE f;
    testing::internal::CaptureStdout();
    bsgi_dump_dygr_connectivity("q:dataout");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NODE: FCD q:dataout[0]\n"
                                                      "EDGE: FCD q:dataout[0] <--> r:datain[1]\n"
                                                      "NODE: FCD r:datain[1]\n"
                                                      "EDGE: FCD r:datain[1] <--> q:dataout[0]\n");
    testing::internal::CaptureStdout();
    bsgi_dump_dygr_connectivity("f:datain[0]");
    const std::string filler = testing::internal::GetCapturedStdout();
    EXPECT_EQ(filler, "NODE: BLC FCD f:datain[0]\n"
                      "EDGE: FCD f:datain[0] <--> p:dataout[0]\n"
                      "NODE: FCD p:dataout[0]\n"
                      "EDGE: FCD p:dataout[0] <--> q:datain[0]\n"
                      "NODE: FCD q:datain[0]\n"
                      "EDGE: FCD q:datain[0] <--> p:dataout[0]\n"
                      "EDGE: FCD p:dataout[0] <--> f:datain[0]\n"
                      "EDGE: BLC f:datain[0] <--> f:dataout[0]\n"
                      "BLC NODE: f:dataout[0]\n"
                      "EDGE: BLC f:dataout[0] <--> f:datain[0]\n");
}

TEST(BsgiDygrDump, PortSummariesOfBlocks)
{
    FCD_FIXTURE f;
    std::ostringstream out;
    BSGI_DYGR_DEBUG_DUMP(out).dump_port(DEV_ILLEGAL_GLOBAL_ID, "p:nothing", 1);
    EXPECT_EQ(out.str(), "DYGR_DUMP: top level port not found p:nothing\n");

    testing::internal::CaptureStdout();
    const std::vector<const char *> none;
    bsgi_dump_dygr_fcd_block_info(&none);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    const std::vector<const char *> q{"q"};
    bsgi_dump_dygr_fcd_block_info(&q);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DYGR_DUMP: found BLC_PORT_TYPE_INPUT auxout\n"
                                                      "DYGR_DUMP: auxout num_fanout=0 num_fanin=0\n"
                                                      "DYGR_DUMP: found BLC_PORT_TYPE_INPUT datain[0]\n"
                                                      "DYGR_DUMP: datain[0] num_fanout=0 num_fanin=1\n"
                                                      "DYGR_DUMP: datain[0] num_fcd_fanin=1 (p:dataout[0])\n"
                                                      "DYGR_DUMP: found BLC_PORT_TYPE_INPUT datain[1]\n"
                                                      "DYGR_DUMP: datain[1] num_fanout=0 num_fanin=0\n"
                                                      "DYGR_DUMP: found BLC_PORT_TYPE_INPUT dataout\n"
                                                      "DYGR_DUMP: dataout num_fanout=1 num_fanin=0\n"
                                                      "DYGR_DUMP: dataout num_fcd_fanout=1 (r:datain[1])\n");
}

namespace
{
// LABs s (2, 1), t (3, 1), u (4, 1), v (5, 1), each with its atoms mapped
// onto its ports, for the port-map steps of the FCD nets:
//   s.out -> t.in0 (FCD), u.aux -> s.out (CRF),
//   v.out -> wb (BLC), wb -> u.in1 (BLC), wc -> v.out (CRF).
// Atom net A: x.in on t:datain[0], y.out on u:datain[1], z.in on
// v:datain[0], q.in on no block port. Atom net B: m.out on s:dataout,
// n.in on t:datain[1]. The design's FCD network is s.out -> t.in0; its CRF
// network holds u.in1 when asked.
struct PORT_MAP_FIXTURE
{
    explicit PORT_MAP_FIXTURE(bool crf_node_at_u_in1)
    {
        kvfixtures::DEVICE_FILE f;
        f.grid(8, 4);
        f.port_kind(kvfixtures::KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
        f.port_kind(kvfixtures::KV_RE_LAB_IN, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[1]");
        f.port_kind(kvfixtures::KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
        f.port_kind(kvfixtures::KV_RE_LAB_OUT, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "auxout");
        const auto lab = [&f](FCD_LAB &g, int x) {
            g.block = f.block(DEV_ELEMENT_LAB, x, 1);
            g.in0 = f.re(kvfixtures::KV_RE_LAB_IN, x, 1, 0, 0);
            g.in1 = f.re(kvfixtures::KV_RE_LAB_IN, x, 1, 0, 1);
            g.out = f.re(kvfixtures::KV_RE_LAB_OUT, x, 1);
            g.aux = f.re(kvfixtures::KV_RE_LAB_OUT, x, 1, 0, 1);
        };
        lab(s, 2);
        lab(t, 3);
        lab(u, 4);
        lab(v, 5);
        const uint32_t wb = f.re(kvfixtures::KV_RE_WIRE, 4, 2);
        const uint32_t wc = f.re(kvfixtures::KV_RE_WIRE, 5, 2);
        f.edge(s.out, t.in0, DYGR_GRAPH_TYPE_FCD);
        f.edge(u.aux, s.out, DYGR_GRAPH_TYPE_CRF);
        f.edge(v.out, wb, DYGR_GRAPH_TYPE_BLC);
        f.edge(wb, u.in1, DYGR_GRAPH_TYPE_BLC);
        f.edge(wc, v.out, DYGR_GRAPH_TYPE_CRF);
        f.block_type("la_lab");
        for (const char *port : {"datain[0]", "datain[1]"})
            f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, port);
        for (const char *port : {"dataout", "auxout"})
            f.ihc_port("la_lab", IHC_PORT_TYPE_OUTPUT, port);
        for (const auto &[uid, x] : {std::pair<const char *, int>{"s", 2}, {"t", 3}, {"u", 4}, {"v", 5}})
            f.instance(uid, "la_lab", x, 1);
        scope.install(f);
        bsgi_load_device(k_part_name);
        BSGI_RE_NETWORK_PROXY::reset_instance();
        CDB_CHIP_DB_ENTRY &chip = design.chip;
        CDB_RE_NETWORK &fcd = *chip.get_fcd_re_network();
        fcd.add_child(fcd.add_root(static_cast<int>(s.out)), static_cast<int>(t.in0));
        if (crf_node_at_u_in1)
            chip.get_crf_re_network()->add_root(static_cast<int>(u.in1));
        for (const char *uid : {"s", "t", "u", "v"})
        {
            BSG_NODE *node = netlist.create_node_if_needed(uid).first;
            for (int i = 0; i < 2; ++i)
                node->add_port(new BSG_PORT(node, "datain", BSG_END_POINT::INPUT, {i}));
            for (const char *port : {"dataout", "auxout"})
                node->add_port(new BSG_PORT(node, port, BSG_END_POINT::OUTPUT, {0}));
        }
        const auto atom_port = [&](const char *atom, const char *net, BSG_END_POINT::DIRECTION direction) {
            BSG_NODE *node = netlist.create_node_if_needed(atom).first;
            BSG_PORT *port = node->add_port(new BSG_PORT(node, "p", direction, {0}));
            port->connect_net(net);
            return port;
        };
        // Mapped after joining their nets: the map keeps each port by its
        // text.
        lp_map.add(atom_port("x", "net_a", BSG_END_POINT::INPUT), block_port("t", "datain[0]"));
        lp_map.add(atom_port("y", "net_a", BSG_END_POINT::OUTPUT), block_port("u", "datain[1]"));
        lp_map.add(atom_port("z", "net_a", BSG_END_POINT::INPUT), block_port("v", "datain[0]"));
        atom_port("q", "net_a", BSG_END_POINT::INPUT);
        lp_map.add(atom_port("m", "net_b", BSG_END_POINT::OUTPUT), block_port("s", "dataout[0]"));
        lp_map.add(atom_port("n", "net_b", BSG_END_POINT::INPUT), block_port("t", "datain[1]"));
        BSGI_FLOW_TRACKER::get_instance().reset();
        mapper = std::make_unique<BSGI_CDB_BLOCK_MAPPER>();
        for (const char *uid : {"s", "t", "u", "v"})
            mapper->m_blocks.insert(BSGI_ICD_BLOCK_INSTANCE(uid));
    }
    ~PORT_MAP_FIXTURE()
    {
        mapper.reset();
        BSGI_RE_NETWORK_PROXY::reset_instance();
    }
    BSG_PORT *block_port(const char *uid, const char *port)
    {
        return netlist.lookup_node(uid)->lookup_full_port_string(port);
    }
    std::string recipe_of(const char *uid)
    {
        BSGI_FCD_IMPORTER importer(nullptr, &netlist);
        BSG_RECIPE recipe;
        importer.import_block_connections(&recipe, BSGI_ICD_BLOCK_INSTANCE(uid));
        return recipe.to_string();
    }
    DEVICE_SCOPE scope;
    FCD_LAB s{}, t{}, u{}, v{};
    IMPORT_DESIGN design;
    BSG_NETLIST netlist;
    BSGI_LOGICAL_PHYSICAL_MAP lp_map;
    std::unique_ptr<BSGI_CDB_BLOCK_MAPPER> mapper;
};
} // namespace

TEST(BsgiFcdImporter, PortMapStepsRewireMappedPortsOfTheNet)
{
    // The net s:dataout - t:datain[0]. t:datain[0]'s source trace finds one
    // CRF port, s:dataout. Net A's u:datain[1] has a CRF network node: it
    // is joined to s:dataout and leaves its net with t:datain[0]. Net B's
    // t:datain[1] is on a block of s:dataout's FCD network: s:dataout and
    // its FCD fan-out leave their nets for one of their own.
    {
        PORT_MAP_FIXTURE f(true);
        EXPECT_EQ(f.recipe_of("s"), "RECIPE \n"
                                    "  CREATE_NET s:dataout[0] t:datain[0]\n"
                                    "  CREATE_NET u:datain[1] s:dataout[0]\n"
                                    "  DISCONNECT_END_POINT u:datain[1]\n"
                                    "  DISCONNECT_END_POINT t:datain[0]\n"
                                    "  DISCONNECT_END_POINT s:dataout[0]\n"
                                    "  DISCONNECT_END_POINT t:datain[0]\n"
                                    "  CREATE_NET s:dataout[0] t:datain[0]\n");
    }
    // Without the CRF node u:datain[1] is traced the same way: it finds
    // v:dataout, and one net joins the four; of net A's three mapped ports
    // the third (v:datain[0]) leaves its net.
    {
        PORT_MAP_FIXTURE f(false);
        EXPECT_EQ(f.recipe_of("s"), "RECIPE \n"
                                    "  CREATE_NET s:dataout[0] t:datain[0]\n"
                                    "  CREATE_NET v:dataout[0] u:datain[1] s:dataout[0] t:datain[0]\n"
                                    "  DISCONNECT_END_POINT v:datain[0]\n"
                                    "  DISCONNECT_END_POINT s:dataout[0]\n"
                                    "  DISCONNECT_END_POINT t:datain[0]\n"
                                    "  CREATE_NET s:dataout[0] t:datain[0]\n");
    }
}
