// The routing pass of routing mode: the edge record, the network trace with
// its account, the run over the atoms, the connect operations, the
// clean-up, and the routing flow of the flow manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_atom_importer.h"
#include "bsgi_dev_data.h"
#include "bsgi_ip_flow_manager.h"
#include "bsgi_network_device.h"
#include "bsgi_routing_fcl_importer.h"
#include "bsgi_routing_importer.h"
#include "bsgi_routing_processor.h"
#include "bsgi_u2b2_portmap.h"
#include "graphemulator/graphemulator.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_import.h"
#include "primitiveports/primitiveports.h"
#include "portmapstore/u2b2_timing_util.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// The network device with block nodes for its LABs and a routing block
// "rmux" (ports i, o1, o2), an emulator for the routing processor and a
// block mapper of the test's blocks.
struct ROUTING_FIXTURE : NETWORK_FIXTURE
{
    explicit ROUTING_FIXTURE(DEV_FAMILY_ENUM family = DEV_FAMILY_DROVENAL)
    {
        // The reset comes first because make_unique would otherwise build the new design while the
        // old one still exists: an assignment evaluates its right side before it releases what the
        // pointer held.
        if (family != DEV_FAMILY_DROVENAL)
        {
            design.reset();
            design = std::make_unique<IMPORT_DESIGN>(family);
        }
        // Each LAB gets two inputs, datain[0] and datain[1], and two outputs. The tests use auxout
        // as a pending source, the port handed into a trace, so that a net made from it can't be
        // confused with one made from dataout.
        for (const char *uid : {"lab_a", "lab_b", "lab_c", "lab_d", "lab_e"})
        {
            BSG_NODE *node = netlist.create_node_if_needed(uid).first;
            node->add_port(new BSG_PORT(node, "datain", BSG_END_POINT::INPUT, {0}));
            node->add_port(new BSG_PORT(node, "datain", BSG_END_POINT::INPUT, {1}));
            node->add_port(new BSG_PORT(node, "dataout", BSG_END_POINT::OUTPUT, {0}));
            node->add_port(new BSG_PORT(node, "auxout", BSG_END_POINT::OUTPUT, {0}));
        }
        // The ports are INOUT because the tests expect them on either side of a net: rmux:o1
        // stands as the source of lab_b:datain[0], while rmux:i is the destination of
        // lab_a:dataout in the same recipe.
        BSG_NODE *mux = netlist.create_node_if_needed("rmux").first;
        for (const char *port : {"i", "o1", "o2"})
            mux->add_port(new BSG_PORT(mux, port, BSG_END_POINT::INOUT, {0}));
        emulator = std::make_shared<DYGR_KDL::EMULATOR>();
        for (uint32_t gid : {d.a.out, d.b.in0, d.c.in0, d.w1, d.w2, d.w3, d.w4})
            emulator->add_element(gid);
        // The emulator is installed for the current device of the proxy, so this has to follow any
        // change of the design's family above.
        DYGR_KDL::EMULATOR::install(BSGI_DEV_PROXY::get_instance().get_dev_device(), emulator);
    }
    ~ROUTING_FIXTURE()
    {
        // The importer goes first because it was built with pointers to the netlist and the
        // recipe. The other calls undo process-wide state: without them the next test would start
        // with this test's processor, emulator and port map.
        importer.reset();
        BSGI_ROUTING_PROCESSOR::reset_instance();
        DYGR_KDL::EMULATOR::reset();
        u2b2_set_pdb_port_map(nullptr);
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
    }
    // An edge of the routing block "rmux" with one input and the outputs.
    void routing_edge(uint32_t from, uint32_t to, std::vector<const char *> outputs)
    {
        // The edge ends at a single port, "mux_out", and map_port ties that port to the listed
        // ones. The length of the list therefore sets how many block outputs the processor finds:
        // {"o1", "o2"} leads to the warning about 2 output ports, {"o1"} to a size of 1.
        const int in = emulator->add_port("rmux", "i");
        const int out = emulator->add_port("rmux", "mux_out");
        std::vector<int> mapped;
        for (const char *o : outputs)
            mapped.push_back(emulator->add_port("rmux", o));
        emulator->map_port(out, mapped);
        emulator->add_edge(from, to, "rmux", in, out);
    }
    BSGI_ROUTING_IMPORTER &make_importer()
    {
        // A second call destroys the earlier importer, so a reference from an earlier call must
        // not be used after it. Tests that trace networks fill them before they call this.
        importer = std::make_unique<BSGI_ROUTING_IMPORTER>(&netlist, &recipe);
        return *importer;
    }
    BSG_PORT *port(const std::string &text) const { return BSGI_ICD_INSTANCE_PORT(text).lookup_bsg_port(netlist); }
    // Runs fn and answers what it printed.
    static std::string printed(const std::function<void()> &fn)
    {
        // Googletest allows one stdout capture at a time, so the capture has to be ended on every
        // way out. When fn throws, the text is discarded and the exception passed on, which lets a
        // check wrapped around printed() still see the error.
        testing::internal::CaptureStdout();
        try
        {
            fn();
        }
        catch (...)
        {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }

    // The netlist and the recipe are declared before the importer that points to them. Members are
    // destroyed in reverse order, so they outlive it even without the explicit reset in the
    // destructor.
    BSG_NETLIST netlist;
    BSG_RECIPE recipe;
    std::shared_ptr<DYGR_KDL::EMULATOR> emulator;
    std::unique_ptr<BSGI_ROUTING_IMPORTER> importer;
};

// Whether the lines appear in the text in this order.
::testing::AssertionResult has_lines_in_order(const std::string &text, const std::vector<std::string> &lines)
{
    // Each entry has to be followed by a newline but need not begin a line, so the tail of a
    // printed line is enough. Other text may lie between two hits. The search goes on behind the
    // last hit, so an entry listed twice, such as "RECIPE ", needs two separate places in the
    // text.
    size_t at = 0;
    for (const std::string &line : lines)
    {
        const size_t found = text.find(line + "\n", at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing or out of order: \"" << line << "\" in\n" << text;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// Node ids count from 0 in each network in the order of adding. In CRF the seven w3 roots take 0
// to 6 and w1 takes 7; in BLC w4, w2, w4, w1 take 0 to 3. Where a gid has several roots in one
// network the last one is kept, hence 6 for w3 and 2 for w4.
TEST(BsgiRoutingImporter, RootsAreIndexedPerTypeAndListedByNodeId)
{
    ROUTING_FIXTURE f;
    CDB_RE_NETWORK &crf = f.network(DYGR_GRAPH_TYPE_CRF);
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    // Seven CRF nodes first, so that the CRF root of w1 is node 7; the BLC
    // root of w1 is node 3. Two BLC trees on w4: the later one counts.
    for (int i = 0; i < 7; ++i)
        crf.add_root(value_of(f.d.w3));
    crf.add_root(value_of(f.d.w1));
    blc.add_root(value_of(f.d.w4));
    blc.add_root(value_of(f.d.w2));
    blc.add_root(value_of(f.d.w4));
    blc.add_root(value_of(f.d.w1));
    BSGI_ROUTING_IMPORTER &importer = f.make_importer();
    using ROOTS = std::set<std::pair<int32_t, int32_t>>;
    // A set of pairs sorts by its first member, the node id, and by the type only on a tie. That
    // puts BLC node 3 before CRF node 7, whatever the order in which the networks were made, and
    // the trace below follows it.
    EXPECT_EQ(importer.get_networks_rooted_at(f.d.w1), (ROOTS{{3, DYGR_GRAPH_TYPE_BLC}, {7, DYGR_GRAPH_TYPE_CRF}}));
    EXPECT_EQ(importer.get_networks_rooted_at(f.d.w4), (ROOTS{{2, DYGR_GRAPH_TYPE_BLC}}));
    EXPECT_EQ(importer.get_networks_rooted_at(f.d.w3), (ROOTS{{6, DYGR_GRAPH_TYPE_CRF}}));
    EXPECT_TRUE(importer.get_networks_rooted_at(f.d.a.out).empty());
    // Traced in that order: the BLC tree, then the CRF one.
    const std::string out = f.printed([&] { importer.trace_networks_rooted_at(f.d.w1, nullptr); });
    EXPECT_TRUE(has_lines_in_order(out, {"Begin of trace from parent -- node_id: 3",
                                         "Begin of trace from parent -- node_id: 7"}));
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(importer.get_network(0), "unexpected DYGR_GRAPH_TYPE");
    // BLC holds the ids 0 to 3, so 9 breaks the upper bound of the checked condition. The trace
    // runs inside printed() so that a capture isn't left open when the error leaves it.
    EXPECT_INTERNAL_ERROR(f.printed([&] { importer.trace_from_parent(DYGR_GRAPH_TYPE_BLC, 9, nullptr); }),
                          "id >= 0 && id < network.get_num_node_ids() && network.is_valid_node_id(id)");
}

TEST(BsgiRoutingImporter, TwoEnabledTopLevelPortsGiveOneNetAndKeepThePendingPort)
{
    // In a CRF and in an FCD network; the BLC network on b.in0 shows the
    // port handed on from the leaf.
    for (DYGR_GRAPH_TYPE type : {DYGR_GRAPH_TYPE_CRF, DYGR_GRAPH_TYPE_FCD})
    {
        // A new fixture for each type keeps the recipe and the networks of the first turn out of
        // the second, so the exact recipe text can be expected both times.
        ROUTING_FIXTURE f;
        f.make_mapper({"lab_a", "lab_b"});
        CDB_RE_NETWORK &net = f.network(type);
        // add_root and add_child return node ids, so the nested call hangs b.in0 (node 1) below
        // a.out (node 0). The same nesting builds the other trees of these tests.
        net.add_child(net.add_root(value_of(f.d.a.out)), value_of(f.d.b.in0));
        CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
        blc.add_child(blc.add_root(value_of(f.d.b.in0)), value_of(f.d.w4));
        BSGI_ROUTING_IMPORTER &importer = f.make_importer();
        // The pending port is only passed along here. The edge has its own enabled source,
        // lab_a:dataout, so no net with lab_c:auxout may appear in the recipe, while the printed
        // lines show the port still arriving in the BLC tree.
        BSG_PORT *pending = f.port("lab_c:auxout");
        const std::string out = f.printed([&] { importer.trace_networks_rooted_at(f.d.a.out, pending); });
        EXPECT_EQ(f.recipe.to_string(), "RECIPE \n  CREATE_NET lab_a:dataout[0] lab_b:datain[0]\n") << type;
        const std::string a_out = std::to_string(f.d.a.out), b_in0 = std::to_string(f.d.b.in0);
        // The parent is the root here, so there is no grandparent, and its gid is printed as
        // 4294967295, the largest unsigned 32-bit number.
        EXPECT_TRUE(has_lines_in_order(
            out, {"Begin of trace from parent -- node_id: 0", "trace", "trace from parent child=1",
                  "Begin of trace from parent -- node_id: 1",
                  "- Node GID is: " + b_in0 + ", Parent GID: " + a_out + ", Grandparent GID: 4294967295",
                  "- Node_RE dest GID: " + b_in0 +
                      ", is_top_level: 1, is_enabled: 1, is_routing: 0, is_enabled_routing: 0, routing UID: ",
                  "- Node_RE is top level with port: lab_b:datain[0]",
                  "- Parent_RE is top level with port: lab_a:dataout[0]",
                  "- Parent_RE dest GID: " + a_out +
                      ", is_top_level: 1, is_enabled: 1, is_routing=0, is_enabled_routing: 0, routing UID: ",
                  "- Has prev_logical_src = " + pending->debug_str(), "both top level and enabled",
                  "node is leaf " + b_in0 + " node_str=" + bsgi_get_die_info()->get_gid_name(f.d.b.in0) + "is leaf",
                  // The BLC tree on b.in0 gets the same pending port.
                  "Begin of trace from parent -- node_id: 0", "Begin of trace from parent -- node_id: 1",
                  "- Has prev_logical_src = " + pending->debug_str(),
                  "- Src top level and enabled, dest either not top level or not enabled",
                  " end trace from parent child = 1", " next sibling id is -1"}))
            << type;
    }
}

// The tree is the chain w1, a.out, b.in0. Its second edge joins two enabled top-level ports, which
// gives a net in CRF and FCD as the test above shows; in BLC the recipe must stay empty, and no
// processor may be created on the way.
TEST(BsgiRoutingImporter, BlcEdgesReachNoRoutingProcessor)
{
    ROUTING_FIXTURE f;
    // No model: a processor made now would stop the test.
    DYGR_KDL::EMULATOR::reset();
    f.make_mapper({"lab_a", "lab_b"});
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    blc.add_child(blc.add_child(blc.add_root(value_of(f.d.w1)), value_of(f.d.a.out)), value_of(f.d.b.in0));
    BSGI_ROUTING_IMPORTER &importer = f.make_importer();
    const std::string out = f.printed([&] { importer.trace_networks_rooted_at(f.d.w1, nullptr); });
    // Both ports top level and enabled, but in BLC: no net.
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n");
    EXPECT_TRUE(has_lines_in_order(out, {"Parent_RE is either enabled top level or enabled routing block"}));
    EXPECT_FALSE(BSGI_ROUTING_PROCESSOR::has_instance());
}

// The chain is worked through from the destination. The hop from w1 to b.in0 runs through rmux, so
// each of its two outputs is joined to lab_b:datain[0]; the hop from a.out to w1 then joins
// lab_a:dataout to rmux:i. That gives three nets, in this order.
TEST(BsgiRoutingImporter, ARoutingBlockWithTwoOutputsWarnsAndJoinsBoth)
{
    ROUTING_FIXTURE f;
    f.make_mapper({"lab_a", "lab_b", "rmux"});
    f.routing_edge(f.d.w1, f.d.b.in0, {"o1", "o2"});
    BSGI_ROUTING_IMPORTER &importer = f.make_importer();
    // From the destination back: b.in0 <- w1 <- a.out.
    const std::string out =
        f.printed([&] { importer.import_re_gid_chain({f.d.b.in0, f.d.w1, f.d.a.out, DEV_ILLEGAL_GLOBAL_ID}); });
    // The whole output is compared, so importing a chain may print nothing besides the warning,
    // unlike the network trace with its many lines.
    EXPECT_EQ(out, "WARNING: Number of output ports is 2 for BLOCK rmux\n");
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n"
                                    "  CREATE_NET rmux:o1[0] lab_b:datain[0]\n"
                                    "  CREATE_NET rmux:o2[0] lab_b:datain[0]\n"
                                    "  CREATE_NET lab_a:dataout[0] rmux:i[0]\n");
}

// No routing edge is set up and rmux is not enabled, so w1 in the middle adds no port of its own
// and the two block ports at the ends are joined directly.
TEST(BsgiRoutingImporter, AChainThroughTwoEnabledBlockPortsGivesOneNet)
{
    ROUTING_FIXTURE f;
    f.make_mapper({"lab_a", "lab_b"});
    BSGI_ROUTING_IMPORTER &importer = f.make_importer();
    importer.import_re_gid_chain({f.d.b.in0, f.d.w1, f.d.a.out, DEV_ILLEGAL_GLOBAL_ID});
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n  CREATE_NET lab_a:dataout[0] lab_b:datain[0]\n");
    MSG_INTERNAL_ERROR_TRAP trap;
    // The chain needs DEV_ILLEGAL_GLOBAL_ID as its last entry. The empty chain checks the first
    // half of the condition, which must be tested before back(), since back() on an empty vector
    // is undefined; the chain with only b.in0 checks the second half.
    for (const std::vector<uint32_t> &chain : {std::vector<uint32_t>{}, std::vector<uint32_t>{f.d.b.in0}})
        EXPECT_INTERNAL_ERROR(importer.import_re_gid_chain(chain),
                              "!re_gids.empty() && re_gids.back() == DEV_ILLEGAL_GLOBAL_ID");
}

// Both cases trace the same edge from w3 to w1 through rmux and differ only in the port path of
// w3. The pending port lab_c:auxout ends up on rmux:i when the path names that input, and
// otherwise on a port found through the emulator's trace.
TEST(BsgiRoutingImporter, TheRoutingEntryOfBaseFamily28FollowsThePortPathOrTheTrace)
{
    struct CASE
    {
        const char *port_path; // of the child's source w3
        const char *recipe;
    };
    const CASE cases[] = {
        // The path names the first input: joined there, no trace asked.
        {"top:i", "RECIPE \n  CREATE_NET rmux:i[0] lab_c:auxout[0]\n"},
        // Otherwise the trace's first port that names one takes the
        // pending port, and the pairs after it are joined.
        {"top:elsewhere", "RECIPE \n"
                          "  CREATE_NET rmux:o2[0] lab_c:auxout[0]\n"
                          "  CREATE_NET lab_d:datain[0] lab_e:datain[0]\n"},
    };
    for (const CASE &c : cases)
    {
        ROUTING_FIXTURE f(DEV_FAMILY_SARNDEL);
        f.make_mapper({"rmux"});
        f.routing_edge(f.d.w3, f.d.w1, {"o1"});
        f.emulator->set_element_uid(f.d.w3, "rmux");
        f.emulator->set_port_path(f.d.w3, c.port_path);
        // The trace lists four ports. The netlist has no node "nowhere", so the first is passed
        // over; rmux:o2 is the first real port and takes the pending one. The remaining two form
        // one pair, lab_d with lab_e. The trace is registered in the first case as well, so the
        // missing lab_d net there shows that it wasn't used.
        f.emulator->add_trace(f.d.w3, f.d.w1,
                              {f.emulator->add_port("nowhere", "x"), f.emulator->add_port("rmux", "o2"),
                               f.emulator->add_port("lab_d", "datain[0]"), f.emulator->add_port("lab_e", "datain[0]")});
        CDB_RE_NETWORK &crf = f.network(DYGR_GRAPH_TYPE_CRF);
        crf.add_child(crf.add_root(value_of(f.d.w3)), value_of(f.d.w1));
        BSGI_ROUTING_IMPORTER &importer = f.make_importer();
        const std::string out =
            f.printed([&] { importer.trace_networks_rooted_at(f.d.w3, f.port("lab_c:auxout")); });
        EXPECT_EQ(f.recipe.to_string(), c.recipe) << c.port_path;
        EXPECT_TRUE(has_lines_in_order(out, {"Parent_RE is not top level and not routing, Node_RE is routing and enabled",
                                             "create net between prev logical and child", "child input port size1",
                                             "node output port size = 1", "assign src to child output"}))
            << c.port_path;
    }
}

// Root w1 is node 0 with child w2 as node 1, and root w2 is node 2 with child w1 as node 3. The
// leaf w2 hands over to node 2, whose leaf w1 would hand back to node 0. That node is still on the
// trace path, so the walk stops there instead of recursing without end.
TEST(BsgiRoutingImporter, NetworksHandingOverToEachOtherEnd)
{
    ROUTING_FIXTURE f;
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    blc.add_child(blc.add_root(value_of(f.d.w1)), value_of(f.d.w2));
    blc.add_child(blc.add_root(value_of(f.d.w2)), value_of(f.d.w1));
    f.make_mapper({});
    BSGI_ROUTING_IMPORTER &importer = f.make_importer();
    // Messages recorded earlier are dropped, so the debug line checked below can only come from
    // this trace.
    msg_clear_recorded();
    const std::string out = f.printed([&] { importer.trace_networks_rooted_at(f.d.w1, nullptr); });
    EXPECT_TRUE(has_lines_in_order(out, {"Begin of trace from parent -- node_id: 0",
                                         "Begin of trace from parent -- node_id: 2"}));
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Not tracing network 1 from node 0 again: it is on the trace path"));
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n");
}

TEST(BsgiRoutingImporter, EachConnectOperationNamesItsMissingEnd)
{
    ROUTING_FIXTURE f;
    f.make_mapper({});
    BSGI_ROUTING_IMPORTER &importer = f.make_importer();
    BSG_PORT *a = f.port("lab_a:dataout");
    BSG_PORT *b = f.port("lab_b:datain[0]");
    // The I/O block's port: a block port of no configured block.
    const std::string w1 = bsgi_get_route_info()->get_name(f.d.io_in);
    // Both w1 and w1_id belong to f.d.io_in, not to f.d.w1: they hold its name and its decimal gid
    // as the error texts print them.
    const std::string w1_id = std::to_string(static_cast<int>(f.d.io_in));
    struct CASE
    {
        std::function<void()> call;
        std::string error;
    };
    // The texts are compared whole, so punctuation counts: connect_gids puts a comma before
    // "(GID", connect_gid_to_port does not. Two entries pass two bad ends, and in both the null
    // port is the one reported, because a port given as a pointer is checked before the other end
    // is looked up.
    const std::vector<CASE> cases = {
        {[&] { importer.connect_ports(nullptr, b); }, "Failed to connect source port: (no port)"},
        {[&] { importer.connect_ports(a, nullptr); }, "Failed to connect destination port: (no port)"},
        {[&] { importer.connect_port_names("lab_a:nosuch", "lab_b:datain[0]"); },
         "Failed to connect source port: lab_a:nosuch"},
        {[&] { importer.connect_port_names("lab_a:dataout", "lab_b:nosuch"); },
         "Failed to connect destination port: lab_b:nosuch"},
        {[&] { importer.connect_port_name_to_port("lab_a:nosuch", b); }, "Failed to connect source port: lab_a:nosuch"},
        // The given port is checked before the text is looked up.
        {[&] { importer.connect_port_name_to_port("lab_a:nosuch", nullptr); },
         "Failed to connect destination port: (no port)"},
        {[&] { importer.connect_gid_to_port_name(f.d.io_in, "lab_b:datain[0]"); },
         "Failed to connect source port: " + w1 + ", (GID: " + w1_id + ")"},
        {[&] { importer.connect_gid_to_port_name(f.d.a.out, "lab_b:nosuch"); }, "Failed to destination port: lab_b:nosuch"},
        {[&] { importer.connect_gids(f.d.io_in, f.d.b.in0); },
         "Failed to connect source port: " + w1 + ", (GID: " + w1_id + ")"},
        {[&] { importer.connect_gids(f.d.a.out, f.d.io_in); },
         "Failed to connect destination port: " + w1 + ", (GID: " + w1_id + ")"},
        {[&] { importer.connect_gid_to_port(f.d.io_in, b); },
         "Failed to connect source port: " + w1 + " (GID: " + w1_id + ")"},
        {[&] { importer.connect_gid_to_port(f.d.io_in, nullptr); }, "Failed to connect destination port: (no port)"},
    };
    MSG_INTERNAL_ERROR_TRAP trap;
    for (const CASE &c : cases)
        EXPECT_EQ(kvtest::internal_error_of(c.call).expression, c.error);
    // A connect operation that fails must leave nothing behind, so after all the failed calls the
    // recipe is still empty, even where one of the two ends was found.
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n");
    // Found ends make one net each, in argument order.
    importer.connect_gids(f.d.b.in0, f.d.a.out);
    // The text has no index, yet the net names lab_a:dataout[0]: a port name without brackets
    // finds index 0. The call before it shows that direction isn't checked either, as the input
    // b.in0 is accepted as the first end.
    importer.connect_port_name_to_port("lab_a:dataout", b);
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n"
                                    "  CREATE_NET lab_b:datain[0] lab_a:dataout[0]\n"
                                    "  CREATE_NET lab_a:dataout[0] lab_b:datain[0]\n");
}

// ---- the run over the atoms

namespace
{
// Atoms placed on the network device: a driver, its loads; a port-map
// database of the test's.
struct RUN_FIXTURE : ROUTING_FIXTURE
{
    ~RUN_FIXTURE()
    {
        // These tables are shared by the whole process. A port map set for one test, such as the
        // one for boundary ports, would otherwise still be found by the tests after it.
        WYS_PORT_MAPS::clear_port_maps();
        cdb_clear_port_type_names();
        cdb_clear_family_atom_types();
    }
    // A look-up table (inputs dataa..., output combout).
    CDB_ATOM_NODE *atom(const std::string &name, uint32_t location, int inputs = 1, int outputs = 1)
    {
        // The defaults give one input and one output. Drivers are made with 0 inputs and 1 output
        // and loads the other way round, so that every terminal in an expected recipe belongs to
        // the connection under test.
        CDB_ATOM_NODE *a = kvfixtures::add_atom(*design->nl, name, CDB_ATOM_TYPE_LUT, inputs, outputs);
        // The location is the unsigned gid of a block, stored as a signed index; the values used
        // here are small enough to keep their value in the cast.
        a->set_location_index(static_cast<int32_t>(location));
        return a;
    }
    void top(const CDB_ATOM_OTERM *t, const std::string &uid, const std::string &port)
    {
        // This ties an atom's terminal to a port of a block. A test that leaves it out gets an
        // output that has no block port, which sends the run down another path than a routed
        // output.
        db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*t), U2B2_PORT_MAP_TYPE_TOP_LEVEL, port_id(uid, port));
    }
    void top(const CDB_ATOM_ITERM *t, const std::string &uid, const std::string &port)
    {
        db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*t), U2B2_PORT_MAP_TYPE_TOP_LEVEL, port_id(uid, port));
    }
    // The importer over the complete port-map database.
    BSGI_ROUTING_IMPORTER &prepare()
    {
        // The database is put in place first and the singleton reset after it, so that its next
        // instance is made while this test's entries are the current ones. The database is passed
        // by address, so it has to stay alive while the importer is in use.
        u2b2_set_pdb_port_map(&db);
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
        return make_importer();
    }
    std::string run()
    {
        // What the run prints is dropped. The result is the text of the whole recipe, so a second
        // call on the same fixture would also return the entries of the first.
        BSGI_ROUTING_IMPORTER &importer = prepare();
        printed([&] { importer.run(); });
        return recipe.to_string();
    }
    U2B2_PORT_MAP_DB db;
};
} // namespace

// With an empty mapper no block is enabled, and without a top() entry the output has no block
// port. The net therefore names the atoms' own terminals, u|drv:combout and u|l1:dataa, rather
// than ports of lab_a and lab_b.
TEST(BsgiRoutingImporterRun, AnOutputWithoutRouteElementJoinsItsFirstLoadBetweenDisabledBlocks)
{
    RUN_FIXTURE f;
    f.make_mapper({});
    CDB_ATOM_NODE *drv = f.atom("u|drv", f.d.a.block, 0, 1);
    CDB_ATOM_NODE *l1 = f.atom("u|l1", f.d.b.block, 1, 0);
    CDB_ATOM_NODE *l2 = f.atom("u|l2", f.d.c.block, 1, 0);
    kvfixtures::wire(drv, l1);
    kvfixtures::wire(drv, l2);
    const std::string recipe = f.run();
    // Only the first load; both atoms imported and taken off their nets.
    EXPECT_EQ(recipe, "RECIPE \n"
                      "  DISCONNECT_END_POINT u|drv:combout[0]\n"
                      "  DISCONNECT_END_POINT u|l1:dataa[0]\n"
                      "  CREATE_NET u|drv:combout[0] u|l1:dataa[0]\n");
}

// Atoms placed on a site the device data does not describe (no place
// block, no route element) lie in no block: they are joined like atoms of
// disabled blocks instead of stopping the run.
TEST(BsgiRoutingImporterRun, AtomsOnASiteWithoutPlaceBlockAreInNoBlock)
{
    constexpr uint32_t no_block = 1u << 20; // far beyond the small device
    for (bool far_driver : {true, false})
    {
        // One turn puts the driver on the unknown site and the other the load. The end that stays
        // on the device lies in lab_a or lab_c, which are not enabled since the mapper holds only
        // lab_b, so both turns must give the same recipe.
        RUN_FIXTURE f;
        f.make_mapper({"lab_b"});
        CDB_ATOM_NODE *drv = f.atom("u|drv", far_driver ? no_block : f.d.a.block, 0, 1);
        kvfixtures::wire(drv, f.atom("u|far", far_driver ? f.d.c.block : no_block, 1, 0));
        EXPECT_EQ(f.run(), "RECIPE \n"
                           "  DISCONNECT_END_POINT u|drv:combout[0]\n"
                           "  DISCONNECT_END_POINT u|far:dataa[0]\n"
                           "  CREATE_NET u|drv:combout[0] u|far:dataa[0]\n")
            << far_driver;
    }
}

// The driver's location is marked in both turns, and only its kind differs. On a LAB block the
// atom is imported as usual; on w1 it is skipped and takes its net with it, although the load on
// lab_b's block is an ordinary atom.
TEST(BsgiRoutingImporterRun, FxpiAtomsOutsideLabsAreSkipped)
{
    for (bool lab : {true, false})
    {
        RUN_FIXTURE f;
        f.make_mapper({});
        const uint32_t location = lab ? f.d.a.block : f.d.w1;
        CDB_ATOM_NODE *drv = f.atom("u|drv", location, 0, 1);
        kvfixtures::wire(drv, f.atom("u|l1", f.d.b.block, 1, 0));
        CUT_DEV_FXPI_UTIL::set_fxpi_gid(bsgi_get_die_info(), location, true);
        const std::string recipe = f.run();
        // The mark is kept outside the fixture, under the die info, so it is cleared as soon as
        // the run is over.
        CUT_DEV_FXPI_UTIL::clear(bsgi_get_die_info());
        EXPECT_EQ(recipe != "RECIPE \n", lab) << recipe;
    }
}

// The driver has a block port and sits in lab_a, which is not enabled; only the place of the load
// changes. In case 0 it lies in the enabled lab_b and the run adds nothing at all, not even an
// import of the atoms. In case 1 it lies in lab_c and the two atom terminals are joined.
TEST(BsgiRoutingImporterRun, ARoutedOutputJoinsLoadsOnlyOutsideEnabledBlocks)
{
    struct CASE
    {
        uint32_t load_block;
        const char *recipe;
    };
    for (const CASE &c : {CASE{0, "RECIPE \n"},
                          CASE{1, "RECIPE \n"
                                  "  DISCONNECT_END_POINT u|drv:combout[0]\n"
                                  "  DISCONNECT_END_POINT u|load:dataa[0]\n"
                                  "  CREATE_NET u|drv:combout[0] u|load:dataa[0]\n"}})
    {
        RUN_FIXTURE f;
        // lab_b is enabled, lab_c is not.
        f.make_mapper({"lab_b"});
        CDB_ATOM_NODE *drv = f.atom("u|drv", f.d.a.block, 0, 1);
        CDB_ATOM_NODE *load = f.atom("u|load", c.load_block == 0 ? f.d.b.block : f.d.c.block, 1, 0);
        kvfixtures::wire(drv, load);
        f.top(drv->oterms().front(), "lab_a", "dataout");
        EXPECT_EQ(f.run(), c.recipe) << c.load_block;
    }
}

TEST(BsgiRoutingImporterRun, AnEdgeOfDisabledBlocksJoinsTheDriverToItsLoads)
{
    // A root and a leaf, both top-level ports of blocks that are not
    // enabled: the driving atom port joins the atom ports on the leaf.
    RUN_FIXTURE f;
    f.make_mapper({});
    CDB_ATOM_NODE *drv = f.atom("u|drv", f.d.a.block, 0, 1);
    CDB_ATOM_NODE *load = f.atom("u|load", f.d.b.block, 1, 0);
    kvfixtures::wire(drv, load);
    f.top(drv->oterms().front(), "lab_a", "dataout");
    f.top(load->iterms().front(), "lab_b", "datain[0]");
    CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
    fcd.add_child(fcd.add_root(value_of(f.d.a.out)), value_of(f.d.b.in0));
    // Only the trace is started, not run(), so the recipe shows what the network edge alone adds.
    // Both ends need their top() entry here, because the trace starts from gids and has to get
    // from a block port back to the atom terminals behind it.
    BSGI_ROUTING_IMPORTER &importer = f.prepare();
    const std::string out = f.printed([&] { importer.trace_networks_rooted_at(f.d.a.out, nullptr); });
    EXPECT_TRUE(has_lines_in_order(out, {"src is top leve but not enabled or dest is top level but not enabled"}));
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n"
                                    "  DISCONNECT_END_POINT u|drv:combout[0]\n"
                                    "  DISCONNECT_END_POINT u|load:dataa[0]\n"
                                    "  CREATE_NET u|drv:combout[0] u|load:dataa[0]\n");
}

// The same gid is looked up before and after the mapping. First c.out gives the block port
// lab_c:dataout[0], although lab_c is not enabled; map_virtual_pin_ports then replaces that answer
// by the pin's own terminal. The mapping imports the pin as well, which is where the
// DISCONNECT_END_POINT entry comes from.
TEST(BsgiRoutingImporterRun, AVirtualPinStandsForTheBlockPortOfItsGid)
{
    RUN_FIXTURE f;
    f.make_mapper({"lab_b"});
    CDB_ATOM_NODE *pin = f.atom("u|vpin", f.d.c.block, 0, 1);
    pin->set_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    kvfixtures::wire(pin, f.atom("u|load", f.d.b.block, 1, 0));
    f.top(pin->oterms().front(), "lab_c", "dataout");
    BSGI_ROUTING_IMPORTER &importer = f.prepare();
    EXPECT_EQ(importer.find_port_of_gid(f.d.c.out)->get_path(), "lab_c:dataout[0]");
    importer.map_virtual_pin_ports(f.design->nl.get());
    EXPECT_EQ(importer.find_port_of_gid(f.d.c.out)->get_path(), "u|vpin:combout[0]");
    EXPECT_EQ(f.recipe.to_string(), "RECIPE \n  DISCONNECT_END_POINT u|vpin:combout[0]\n");
    // Other gids are looked up as block ports.
    EXPECT_EQ(importer.find_port_of_gid(f.d.b.in0)->get_path(), "lab_b:datain[0]");
}

TEST(BsgiRoutingImporterRun, BoundaryPortsBecomeVirtualIoWhenTheSwitchSaysSo)
{
    for (bool on : {false, true})
    {
        // An output port of the design fed by a LUT on lab_a's dataout.
        RUN_FIXTURE f;
        f.make_mapper({"lab_a"});
        CDB_ATOM_NODE *drv = f.atom("u|drv", f.d.a.block, 0, 1);
        CDB_ATOM_BOUNDARY_PORT *port = kvfixtures::add_port(*f.design->nl, "q", CDB_PORT_DIRECTION_OUTPUT);
        kvfixtures::wire(drv->oterms().front(), port->get_inner_iterm());
        f.top(drv->oterms().front(), "lab_a", "dataout");
        // The port's node gets its inner input (port type 20).
        WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_BOUNDARY_PORT, WYS_PORT_MAPS::ANY_IMPLEMENTATION, {{20, 0, 1}});
        // The switch as read by a process started with it.
        if (on)
            cfg_set_on("bsgi_convert_bp_to_virtual_io");
        // The value of the switch is remembered, so changing the setting alone has no effect until
        // it is read again. The same pair of calls after the run puts it back to off for later
        // tests.
        bsgi_reread_convert_bp_to_virtual_io();
        msg_clear_recorded();
        const std::string recipe = f.run();
        cfg_set_off("bsgi_convert_bp_to_virtual_io");
        bsgi_reread_convert_bp_to_virtual_io();
        bool processed = false;
        // rfind with position 0 only matches at the start, so the line has to begin with
        // "Processing oterm ". The atom's name and id must appear in the same line, and one
        // matching line among all of them is enough.
        for (const std::string &line : kvtest::debug_lines("BSGI"))
            processed |= line.rfind("Processing oterm ", 0) == 0 &&
                         line.find(" on atom u|drv (" + std::to_string(drv->get_id()) + ")") != std::string::npos;
        EXPECT_EQ(processed, on);
        // Off: the port is no atom of the routing import.
        EXPECT_EQ(recipe.find("  CREATE_NET lab_a:dataout[0] " + port->get_hpath() + ":") != std::string::npos, on)
            << recipe;
    }
}

// The five ports share the name "p" and take the indexes 0 to 4, one for each connection type, and
// none has a net. Only p[0], of type CONNECTED, may change; CONNECTED_INVERTED stays as it is even
// without a net.
TEST(BsgiRoutingCleanup, OnlyConnectedPortsWithoutANetBecomeUnconnected)
{
    BSG_NETLIST netlist;
    BSG_NODE *node = netlist.create_node_if_needed("n").first;
    const BSG_PORT::CONNECTION_TYPE types[] = {BSG_PORT::CONNECTED, BSG_PORT::CONNECTED_INVERTED,
                                               BSG_PORT::UNCONNECTED, BSG_PORT::VCC, BSG_PORT::GND};
    for (int i = 0; i < 5; ++i)
        node->add_port(new BSG_PORT(node, "p", BSG_END_POINT::INPUT, {i}, types[i]));
    // This port has the same type as p[0] and differs only by its net, so it shows that the net is
    // what keeps a port connected.
    BSG_PORT *wired = node->add_port(new BSG_PORT(node, "w", BSG_END_POINT::INPUT, {0}, BSG_PORT::CONNECTED));
    wired->connect_net("net1");
    bsgi_routing_cleanup_netlist(&netlist);
    std::vector<BSG_PORT::CONNECTION_TYPE> after;
    for (int i = 0; i < 5; ++i)
        after.push_back(node->lookup_port("p", {i})->get_connection_type());
    EXPECT_EQ(after, (std::vector<BSG_PORT::CONNECTION_TYPE>{BSG_PORT::UNCONNECTED, BSG_PORT::CONNECTED_INVERTED,
                                                            BSG_PORT::UNCONNECTED, BSG_PORT::VCC, BSG_PORT::GND}));
    EXPECT_EQ(wired->get_connection_type(), BSG_PORT::CONNECTED);
}

// ---- the routing flow

namespace
{
// Ten atoms on lab_a and lab_b of the network device as a Pellish part
// (whose borrowed-bit nets the flow reads), each mirrored as a node; the
// device's file lends lab_b:dataout to lab_a:datain[1].
struct ROUTING_FLOW_FIXTURE
{
    explicit ROUTING_FLOW_FIXTURE(bool flows = true) : d(make_network_device())
    {
        // The tracker is shared by the process, so flows of an earlier test are cleared before
        // "la_lab" is added. The device has to be installed and loaded before the design for its
        // family is built on it.
        BSGI_FLOW_TRACKER::get_instance().reset();
        scope.install(d.file, DEV_PART_PLH040F1152C1);
        bsgi_load_device("PLH040F1152C1");
        design = std::make_unique<IMPORT_DESIGN>(DEV_FAMILY_PELLISH);
        // The flow stops early unless the proxy reports this block data, so it is switched on for
        // each test; one test turns it off again to check that path.
        design->proxy->bcm_data = true;
        if (flows)
            BSGI_FLOW_TRACKER::get_instance().add_flow("la_lab");
        for (int i = 0; i < 10; ++i)
        {
            // Atoms 3 and 9 go to lab_b and the other eight to lab_a, which gives the lists "3 9"
            // and "0 1 2 4 5 6 7 8" in the expected output. They have no inputs or outputs, so the
            // routing pass finds nothing to join and its recipe stays empty.
            CDB_ATOM_NODE *atom =
                kvfixtures::add_atom(*design->nl, "u|n" + std::to_string(i), CDB_ATOM_TYPE_OTHER, 0, 0);
            atom->set_location_index(static_cast<int32_t>(i == 3 || i == 9 ? d.b.block : d.a.block));
            netlist.create_node_if_needed(atom->get_hpath());
        }
        // A net refers to blocks and ports by their position in the order of adding. The pair 0, 0
        // stands for lab_a with datain[1] and the pair 1, 1 for lab_b with dataout, which becomes
        // the net lab_a:datain[1] lab_b:dataout[0].
        BSGI_BORROWED_BIT_NETS nets;
        nets.add_uid(KSYM::use(KSYM(), "lab_a"));
        nets.add_uid(KSYM::use(KSYM(), "lab_b"));
        nets.add_port("datain[1]");
        nets.add_port("dataout");
        nets.add_net(0, 0, 1, 1);
        const std::filesystem::path file =
            std::filesystem::path(scope.root()) / "not_shipped/devinfo/14nm/blockbench_fcd/plh040/ddb_bsgi_borrowed_bit_nets";
        // The folders have to exist before the file is written, since opening a file doesn't
        // create them. The path must match the one the flow builds from the root folder and the
        // device, as printed in its "Loading borrowed bit nets file" line.
        std::filesystem::create_directories(file.parent_path());
        nets.write_to_file(file.string());
        // The tie-off manager of the node pass wants the device's rule folder.
        std::filesystem::create_directories(std::filesystem::path(scope.root()) /
                                            "not_shipped/devinfo/pellish/blockbench_tie_offs/plh040");
    }
    ~ROUTING_FLOW_FIXTURE()
    {
        // The design is released while the device is still loaded. After that the shared processor
        // and tracker are reset, and the device and the configuration model of the part are taken
        // down last.
        design.reset();
        BSGI_ROUTING_FCL_PROCESSOR::reset_instance();
        BSGI_FLOW_TRACKER::get_instance().reset();
        DMGR_UTILITY::destroy_device();
        dbcm_set_config_model(DEV_PART_PLH040F1152C1, nullptr);
    }
    std::string run()
    {
        testing::internal::CaptureStdout();
        bsgi_run_listed_flows_routing(&netlist);
        return testing::internal::GetCapturedStdout();
    }
    // Members are destroyed in reverse order, so the scope, which was set up first and holds the
    // root folder, goes away after the netlist, the design and the device description.
    DEVICE_SCOPE scope;
    NETWORK_DEVICE d;
    std::unique_ptr<IMPORT_DESIGN> design;
    BSG_NETLIST netlist;
};
} // namespace

// The printed text shows the order of the passes and the netlist shows where their recipes end up:
// nodes at 0 and 1, routing at 2, port maps at 3 and 4, FCD at 5 and 6, FCL at 7 and 8. The
// borrowed-bit net is thus expected at 7, the first FCL recipe.
TEST(BsgiRoutingFlow, RecipesFollowInPassOrder)
{
    ROUTING_FLOW_FIXTURE f;
    const std::string out = f.run();
    EXPECT_TRUE(BSGI_FLOW_TRACKER::get_instance().is_routing_mode());
    EXPECT_TRUE(has_lines_in_order(
        out, {"BLOCK_IMPORT: lab_a", "RECIPE ", "  CHANGE_NODE_TYPE lab_a la_lab_sw_wrapper", "BLOCK_IMPORT: lab_b",
              "RECIPE ", "  CHANGE_NODE_TYPE lab_b la_lab_sw_wrapper",
              // The routing recipe: the atoms have no terminals.
              "RECIPE ", "process block lab_a", "BLOCK_RECIPE_GEN: lab_a 0 1 2 4 5 6 7 8 ", "RECIPE ",
              "process block lab_b", "BLOCK_RECIPE_GEN: lab_b 3 9 ", "RECIPE ", "FCD_IMPORT: lab_a", "RECIPE ",
              "FCD_IMPORT: lab_b", "RECIPE ",
              "Loading borrowed bit nets file: \"" + f.scope.root() +
                  "/not_shipped/devinfo/14nm/blockbench_fcd/plh040/ddb_bsgi_borrowed_bit_nets\"",
              "RECIPE ", "  CREATE_NET lab_a:datain[1] lab_b:dataout[0]", "RECIPE "}));
    // Nodes, routing, port maps, FCD, FCL: 2 + 1 + 2 + 2 + 2.
    ASSERT_EQ(f.netlist.get_recipes().size(), 9U);
    EXPECT_EQ(f.netlist.get_recipes().at(2).to_string(), "RECIPE \n");
    EXPECT_EQ(f.netlist.get_recipes().at(7).to_string(),
              "RECIPE \n  CREATE_NET lab_a:datain[1] lab_b:dataout[0]\n");
    EXPECT_EQ(f.netlist.get_design_name(), "chip_top");

    // A second run in the process registers a fresh port map.
    BSG_NETLIST second;
    // The fixture's run() works on its own netlist, so the capture is repeated by hand here. The
    // second netlist has no nodes for the atoms, yet it gets the same nine recipes.
    testing::internal::CaptureStdout();
    bsgi_run_listed_flows_routing(&second);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(second.get_recipes().size(), 9U);
}

// Without a flow no block is selected, so the passes that work block by block add nothing. The
// routing pass doesn't depend on the block set and still leaves its one, empty recipe.
TEST(BsgiRoutingFlow, AnEmptyBlockSetAddsOnlyTheRoutingRecipe)
{
    ROUTING_FLOW_FIXTURE f(false);
    EXPECT_EQ(f.run(), "RECIPE \n");
    EXPECT_EQ(f.netlist.get_recipes().size(), 1U);
}

// The flag is cleared after the fixture has set it. Routing mode and the names of the design and
// the device are still set although no pass runs, so these can't be taken as a sign that recipes
// exist.
TEST(BsgiRoutingFlow, WithoutBlockDataTheNetlistIsOnlyNamedInRoutingMode)
{
    ROUTING_FLOW_FIXTURE f;
    f.design->proxy->bcm_data = false;
    EXPECT_EQ(f.run(), "");
    EXPECT_TRUE(BSGI_FLOW_TRACKER::get_instance().is_routing_mode());
    EXPECT_EQ(f.netlist.get_design_name(), "chip_top");
    EXPECT_EQ(f.netlist.get_device_name(), "PLH040");
    EXPECT_EQ(f.netlist.get_recipes().size(), 0U);
}
