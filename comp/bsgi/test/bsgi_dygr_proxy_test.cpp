// Blocks and ports of the current die through the device proxy.
#include <gtest/gtest.h>

#include "blockgraph/blockgraph.h"
#include "bsgi_test_device.h"
#include "kvnetlist.h"
#include "kvfixtures.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// The singleton is asked again on each call instead of keeping a reference, so a test always
// reaches the proxy of the device it has just loaded. The pointer is dereferenced unchecked, so a
// device fixture has to come first.
BSGI_DYGR_PLACEMENT_PROXY &placement() { return *BSGI_DEV_PROXY::get_instance().get_placement_proxy(); }
BSGI_RE_PORTMAP_CACHE &cache() { return *BSGI_DEV_PROXY::get_instance().get_re_portmap_cache(); }

// Joins the gids with single spaces in list order, so comparing two texts checks order and
// duplicates as well as content, and a failure prints the numbers. {4, 9} gives "4 9" and an empty
// list gives "".
std::string gids_text(const std::vector<uint32_t> &gids)
{
    std::string text;
    for (uint32_t g : gids)
        text += (text.empty() ? "" : " ") + std::to_string(g);
    return text;
}
} // namespace

TEST(BsgiDygrProxy, BlocksByUidAndGid)
{
    SMALL_DEVICE_FIXTURE f;
    // Sub-blocks aside, every top-level block is in the coordinate map.
    EXPECT_EQ(placement().get_num_blocks(), 3u);
    EXPECT_EQ(placement().get_block_gid("lab_a"), f.d.lab_a);
    EXPECT_EQ(placement().get_block_gid("lab_b"), f.d.lab_b);
    EXPECT_EQ(placement().get_uid(f.d.lab_b), "lab_b");
    // Having a gid does not promise an intent instance: both blocks have a gid, but only the LAB
    // has the instance.
    EXPECT_TRUE(placement().has_intent_instance(f.d.lab_a));
    EXPECT_FALSE(placement().has_intent_instance(f.d.io));
    // A uid the device does not place answers -1 and adds nothing.
    EXPECT_EQ(placement().get_block_gid("nowhere"), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(placement().get_block_gid("lab_ghost"), DEV_ILLEGAL_GLOBAL_ID);
    // The second query would expose an entry left behind by the first one, as would the block
    // count that follows.
    EXPECT_EQ(placement().get_block_gid("lab_ghost"), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(placement().get_num_blocks(), 3u);

    EXPECT_EQ(BSGI_ICD_BLOCK_INSTANCE(f.d.lab_a).get_uid(), "lab_a");
    // A top-level BLC port stands for its block.
    EXPECT_EQ(BSGI_ICD_BLOCK_INSTANCE(f.d.b_in0).get_uid(), "lab_b");
    const BSGI_ICD_BLOCK_INSTANCE lab_a(std::string("lab_a"));
    EXPECT_EQ(lab_a.get_block_type(), "la_lab");
    EXPECT_TRUE(lab_a.exists_in_dbcm());
    EXPECT_TRUE(lab_a.is_valid());
    // Building an instance from an unknown uid raises nothing. The object just reports that it
    // neither exists nor is valid, and its type is empty.
    EXPECT_FALSE(BSGI_ICD_BLOCK_INSTANCE(std::string("nowhere")).exists_in_dbcm());
    EXPECT_FALSE(BSGI_ICD_BLOCK_INSTANCE(std::string("nowhere")).is_valid());
    EXPECT_EQ(BSGI_ICD_BLOCK_INSTANCE(std::string("nowhere")).get_block_type(), "");

    EXPECT_EQ(BSGI_DYGR_ROUTE_PROXY().get_block_gid_of_port(f.d.a_out), f.d.lab_a);
    EXPECT_EQ(BSGI_DYGR_ROUTE_PROXY().get_blc_port_name(f.d.a_out), "dataout");
    // Asking a wire for its port name yields a placeholder text, while asking the same wire for
    // its block raises an internal error at the end of this test.
    EXPECT_EQ(BSGI_DYGR_ROUTE_PROXY().get_blc_port_name(f.d.wire_a), "(NOT_A_BLC_PORT)");
    EXPECT_EQ(BSGI_DEV_PROXY::get_instance().get_device_name(), "DRV16");

    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(placement().get_intent_instance(DEV_ILLEGAL_GLOBAL_ID), "gid != DEV_ILLEGAL_GLOBAL_ID");
    // A wire's gid is legal but belongs to a route element, not a block, so it passes the first
    // check and is stopped by a second one.
    EXPECT_INTERNAL_ERROR(placement().get_intent_instance(f.d.wire_a), "!(dygr_die_info->is_router_id(gid))");
    EXPECT_INTERNAL_ERROR(BSGI_DYGR_ROUTE_PROXY().get_block_gid_of_port(f.d.wire_a),
                          "get_route_info()->is_top_level_blc_port(re_gid)");
}

TEST(BsgiDygrProxy, PortMapsOfBlocks)
{
    SMALL_DEVICE_FIXTURE f;
    // Kept as a reference so that the next check can compare addresses: lookup by gid and lookup
    // by uid must return the same object, not two equal maps.
    BSGI_DBCM_RE_GID_PORT_MAP &map = cache().get_port_map(f.d.lab_a);
    EXPECT_EQ(&cache().get_port_map_by_uid("lab_a"), &map) << "built once per block";
    std::vector<uint32_t> gids;
    map.get_port_gids(gids);
    // The gids and the names below cannot be paired by index. The names are sorted, so clk comes
    // first there but fourth here, and ghost adds a sixth name without adding a gid.
    EXPECT_EQ(gids_text(gids), gids_text({f.d.a_in0, f.d.a_in1, f.d.a_out, f.d.a_clk, f.d.a_bus}));
    std::vector<std::string> names;
    map.get_port_names(names);
    // The port no route element stands for is named, with gid -1.
    EXPECT_EQ(names, (std::vector<std::string>{"clk", "datain[0]", "datain[1]", "dataout", "ghost", "m[4][7]"}));
    EXPECT_EQ(map.get_port_gid("ghost"), -1);
    // An undescribed port and a described one without a route element both answer -1. Only the
    // name list tells them apart.
    EXPECT_EQ(map.get_port_gid("absent"), -1);
    // Listed as bidirectional by the device: found through the other types.
    EXPECT_EQ(map.get_port_gid("clk"), static_cast<int32_t>(f.d.a_clk));
    EXPECT_EQ(map.get_port_type("clk"), IHC_PORT_TYPE_INPUT);
    EXPECT_EQ(map.get_port_type("dataout"), IHC_PORT_TYPE_OUTPUT);
    EXPECT_EQ(map.get_port_name(f.d.a_in1), "datain[1]");
    EXPECT_TRUE(map.has_port_gid(f.d.a_bus));
    // This is the query to use for a gid that may belong to another block, since get_port_name
    // raises on the very same gid below.
    EXPECT_FALSE(map.has_port_gid(f.d.b_in0));

    MSG_INTERNAL_ERROR_TRAP trap;
    // The error text is fetched as a string because it contains gids known only at run time. It
    // also names the block that really owns the port, lab_b, not the block whose map was asked.
    const std::string error = kvtest::internal_error_of([&] { map.get_port_name(f.d.b_in0); }).expression;
    EXPECT_EQ(error, "gid:" + std::to_string(f.d.b_in0) + " gid " + std::to_string(f.d.b_in0) +
                         " 2001:X3Y1Z0I0 BLC datain[0] BLC:datain[0] uid:lab_b is not in the ihc port list.  "
                         "Your IHC port list is out of sync with the BLC port list!");
    // This gid belongs to no block, so the uid is printed as (NULL). Only the start, the uid part
    // and the end of the text are compared.
    const std::string unknown = kvtest::internal_error_of([&] { map.get_port_name(99999); }).expression;
    EXPECT_EQ(unknown.substr(0, 6), "gid:99");
    EXPECT_NE(unknown.find("uid:(NULL)"), std::string::npos) << unknown;
    // 35 is the length of the expected ending, so the two must change together. A text shorter
    // than that would wrap the unsigned subtraction and make substr throw.
    EXPECT_EQ(unknown.substr(unknown.size() - 35), "out of sync with the BLC port list!");
    // The block without intent instance has no port map.
    EXPECT_INTERNAL_ERROR(cache().get_port_map(DEV_ILLEGAL_GLOBAL_ID), "gid != DEV_ILLEGAL_GLOBAL_ID");
    EXPECT_INTERNAL_ERROR(cache().get_port_map_by_uid("nowhere"), "gid != DEV_ILLEGAL_GLOBAL_ID");
    // Not block 0's ports for an instance whose coordinate holds no block.
    EXPECT_INTERNAL_ERROR(cache().get_port_map_by_uid("lab_ghost"), "gid != DEV_ILLEGAL_GLOBAL_ID");
}

TEST(BsgiDygrProxy, RouteElementGidsOfPorts)
{
    SMALL_DEVICE_FIXTURE f;
    // The expected gids are signed so that -1 can mean "no route element", hence the casts from
    // the unsigned device gids. A port with two indices is found only when both are given: m[4][7]
    // matches, m[4] does not.
    const struct
    {
        std::string port;
        int32_t gid;
    } cases[] = {
        {"lab_a:datain[1]", static_cast<int32_t>(f.d.a_in1)},
        {"lab_a:dataout", static_cast<int32_t>(f.d.a_out)}, // dataout[0], then the bare name
        {"lab_a:clk", static_cast<int32_t>(f.d.a_clk)},
        {"lab_a:clk[1]", -1}, // never the bare name for index 1
        {"lab_a:m[4][7]", static_cast<int32_t>(f.d.a_bus)},
        {"lab_a:m[4]", -1},
        {"lab_a:ghost", -1},
        {"lab_b:datain[0]", static_cast<int32_t>(f.d.b_in0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BSGI_ICD_INSTANCE_PORT(c.port).get_re_gid(), c.gid) << c.port;

    // The opposite direction: a gid alone is enough to recover both the block's uid and the port
    // name with its indices.
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(f.d.a_bus)).get_full_name(), "lab_a:m[4][7]");
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(f.d.b_in0)).get_full_name(), "lab_b:datain[0]");
    EXPECT_EQ(bsgi_get_ihc_port_name(BSGI_ICD_INSTANCE_PORT("lab_a:clk")), "clk");

    // Block-configuration port ids: the owning instance's tree index (lab_b
    // is node 2) and the port's id in the description (m[4][7] is the
    // fourth port added).
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT(DBCM_DEVICE::make_port_id(2, 3)).get_full_name(), "lab_b:m[4][7]");
    // A port id no instance owns: no block, the text of no port.
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT(DBCM_DEVICE::make_port_id(9, 3)).get_full_name(), ":[0]");

    BSG_NETLIST netlist;
    BSG_NODE *node = netlist.create_node_if_needed("lab_a").first;
    // The indices {4, 7} correspond to the text m[4][7]. The returned pointer is kept because the
    // lookup must find this very object, not an equal port.
    BSG_PORT *port = node->add_port(new BSG_PORT(node, "m", BSG_END_POINT::INPUT, {4, 7}));
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("lab_a:m[4][7]").lookup_bsg_port(netlist), port);
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("lab_a:m[4]").lookup_bsg_port(netlist), nullptr);
    // The device has this port on lab_b, but the netlist has no lab_b node, so the answer is null
    // and not an error.
    EXPECT_EQ(BSGI_ICD_INSTANCE_PORT("lab_b:m[4][7]").lookup_bsg_port(netlist), nullptr);

    MSG_INTERNAL_ERROR_TRAP trap;
    // The constructor itself refuses -1, the value get_re_gid returns for an unmatched port, so
    // such a result must be tested before it is turned back into a port.
    EXPECT_INTERNAL_ERROR(BSGI_ICD_INSTANCE_PORT(int32_t(-1)), "re_gid != DEV_ILLEGAL_GLOBAL_ID");
    // A block the device does not place: no port map of block 0 instead.
    EXPECT_INTERNAL_ERROR(BSGI_ICD_INSTANCE_PORT("nowhere:datain[0]").get_re_gid(), "gid != DEV_ILLEGAL_GLOBAL_ID");
}

TEST(BsgiDygrProxy, FanInsFanOutsAndGraphFilters)
{
    SMALL_DEVICE_FIXTURE f;
    // The two stale entries show that the query replaces the list's contents instead of appending
    // to them.
    std::vector<uint32_t> gids{7, 7};
    bsgi_get_fanout_gids(f.d.wire_a, gids);
    EXPECT_EQ(gids_text(gids), gids_text({f.d.a_in0, f.d.a_in1}));
    bsgi_get_fanin_gids(f.d.wire_a, gids);
    EXPECT_EQ(gids_text(gids), gids_text({f.d.wire_b, f.d.a_out}));
    // The list still holds wire_a's two fan-ins, so an empty result shows that the illegal gid
    // also clears it.
    bsgi_get_fanin_gids(DEV_ILLEGAL_GLOBAL_ID, gids);
    EXPECT_TRUE(gids.empty());
    bsgi_get_fanout_gids(DEV_ILLEGAL_GLOBAL_ID, gids);
    EXPECT_TRUE(gids.empty());

    const std::vector<uint32_t> fanins{f.d.wire_b, f.d.a_out};
    // The filter goes by the type of the edge between wire_a and each candidate: wire_b arrives
    // over a CRF edge and a_out over a BLC edge, so FCD keeps neither.
    const struct
    {
        DYGR_GRAPH_TYPE graph;
        std::string kept;
    } filters[] = {
        {DYGR_GRAPH_TYPE_CRF, gids_text({f.d.wire_b})},
        {DYGR_GRAPH_TYPE_BLC, gids_text({f.d.a_out})},
        {DYGR_GRAPH_TYPE_FCD, ""},
    };
    for (const auto &c : filters)
    {
        std::vector<uint32_t> out{1};
        bsgi_filter_fanin_gids_by_graph(f.d.wire_a, fanins, c.graph, out);
        EXPECT_EQ(gids_text(out), c.kept) << c.graph;
    }
    std::vector<uint32_t> out{1};
    // The edge to wire_a is the BLC one seen from the other end above, so only b_in0 remains.
    bsgi_filter_fanout_gids_by_graph(f.d.a_out, {f.d.b_in0, f.d.wire_a}, DYGR_GRAPH_TYPE_FCD, out);
    EXPECT_EQ(gids_text(out), gids_text({f.d.b_in0}));
    // The illegal gid is -1 stored in 32 unsigned bits, which prints as 2^32 - 1.
    EXPECT_EQ(bsgi_gid_to_text(DEV_ILLEGAL_GLOBAL_ID), "4294967295");
}

TEST(BsgiDygrProxy, BlockPortTestAndItsBannerOncePerProcess)
{
    SMALL_DEVICE_FIXTURE f;
    EXPECT_TRUE(bsgi_re_gid_is_block_port(f.d.a_in0));
    EXPECT_TRUE(bsgi_re_gid_is_block_port(f.d.b_out));
    // Cleared after the two LAB ports so that the recorded lines can only come from the I/O port
    // queries.
    msg_clear_recorded();
    EXPECT_FALSE(bsgi_re_gid_is_block_port(f.d.io_in));
    // Same answer as before but no second banner: the comparison below expects exactly three
    // lines. It also relies on no earlier call in this process having used up the banner.
    EXPECT_FALSE(bsgi_re_gid_is_block_port(f.d.io_in));
    const std::string name = bsgi_get_die_info()->get_gid_name(f.d.io);
    EXPECT_EQ(kvtest::debug_lines("BSGI"),
              (std::vector<std::string>{"****** HACK WARNING ******",
                                        "The block '" + name + "' with GID '" + std::to_string(f.d.io) +
                                            "' is missing DBCM intent instance!The missing DBCM intent instance "
                                            "might cause blockbench failures!",
                                        "**** END HACK WARNING ****"}));
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(bsgi_re_gid_is_block_port(DEV_ILLEGAL_GLOBAL_ID), "re_gid != DEV_ILLEGAL_GLOBAL_ID");
}

TEST(BsgiDygrProxy, BlockTypesAndSkippedIoBlocks)
{
    SMALL_DEVICE_FIXTURE f;
    // A reference into the fixture, whose device is already loaded. The instances added here count
    // only once the file is installed and loaded again below.
    kvfixtures::DEVICE_FILE &file = f.d.file;
    // Instances of the two I/O-like types, so that the tree lists them.
    file.instance("io_a", "io48tilelvds_2", 5, 3);
    file.instance("io_b", "a_io48tilelvds_2", 5, 2);
    DEVICE_SCOPE scope;
    scope.install(file);
    bsgi_load_device(k_part_name);
    // Skipping drops io48tilelvds_2 but keeps a_io48tilelvds_2, so a type that merely contains the
    // skipped name must survive.
    const struct
    {
        bool skip;
        std::set<std::string> types;
    } cases[] = {
        {false, {"a_io48tilelvds_2", "io48tilelvds_2", "la_lab"}},
        {true, {"a_io48tilelvds_2", "la_lab"}},
    };
    for (const auto &c : cases)
    {
        // The option is switched on and not off again inside the loop, so the row without skipping
        // has to come first.
        if (c.skip)
            cfg_set_on("skip_io_blocks");
        std::set<std::string> types;
        // The same proxy object must give a different answer once the option is set, so the type
        // list may not be cached across calls.
        BSGI_DBCM_PROXY::get_instance().get_block_types(types);
        EXPECT_EQ(types, c.types) << c.skip;
    }
    // Without this the option would stay set for the tests that run later in the process.
    cfg_clear_all_values();
    // The proxy copied the borrowed bits of chip 0 once, with value 2.
    EXPECT_EQ(BSGI_DBCM_PROXY::get_instance().m_dbcm_db_manager->get_chip(0)->get_last_copy_mode(), 2);
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Copying borrowed bits to lent bits"));
}

TEST(BsgiDygrProxy, PadsOfPadAtoms)
{
    // Built by hand instead of through the fixture, because the pad has to be in the file before
    // it is installed and loaded.
    SMALL_DEVICE d = make_small_device();
    const int pad = d.file.pad(d.io, 1, "PIN_A");
    (void)pad;
    DEVICE_SCOPE scope;
    scope.install(d.file);
    bsgi_load_device(k_part_name);
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*nl, "d_in", CDB_PORT_DIRECTION_INPUT);
    const BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    // An atom's location index is the gid of the block it is placed on, and the pad is found
    // through that block.
    pin.pad->set_location_index(static_cast<int32_t>(d.io));
    // A fatal check, since the next line dereferences the result.
    ASSERT_NE(proxy.get_dev_pad(pin.pad), nullptr);
    EXPECT_EQ(proxy.get_dev_pad(pin.pad)->get_name(), "PIN_A");
    pin.pad->set_location_index(static_cast<int32_t>(d.lab_a));
    // A placed pad atom whose block has no pad gives null, whereas an unplaced one, with index -1,
    // is an internal error.
    EXPECT_EQ(proxy.get_dev_pad(pin.pad), nullptr);
    MSG_INTERNAL_ERROR_TRAP trap;
    pin.pad->set_location_index(-1);
    EXPECT_INTERNAL_ERROR(proxy.get_dev_pad(pin.pad), "gid != DEV_ILLEGAL_GLOBAL_ID");
    EXPECT_INTERNAL_ERROR(proxy.get_dev_pad(pin.ibuf), "atom->is_io_pad()");
    // The block of a placed atom.
    pin.ibuf->set_location_index(static_cast<int32_t>(d.lab_b));
    EXPECT_EQ(BSGI_ICD_BLOCK_INSTANCE(static_cast<const CDB_ATOM_NODE *>(pin.ibuf)).get_uid(), "lab_b");
}
