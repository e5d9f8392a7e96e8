// FCL files against a small device: the graph queries, the verdicts and the
// check commands' exact lines.
#include <gtest/gtest.h>

#include <sstream>

#include "bsgi_fcl_test_support.h"
#include "bsgi_test_device.h"
#include "noticeboard/noticeboard.h"

using namespace bsgitest;

namespace
{
// Element kinds of hio ports.
constexpr int k_hio_core_out = 281;
constexpr int k_hio_data_in = 270;

// The ids are filled in by make_fcl_device. a_bus and a_bus2 stay 0 unless it is called with
// with_bus, so a test that needs the bus ports must ask for them.
struct FCL_DEVICE
{
    uint32_t lab_a = 0, lab_b = 0;
    uint32_t a_in0 = 0, a_in1 = 0, a_out = 0, a_clk = 0, a_bus = 0, a_bus2 = 0;
    uint32_t b_in0 = 0, b_out = 0;
    uint32_t wire_a = 0, wire_b = 0;
    uint32_t hio_out = 0; // rt_hio_r3_c8 hcoreoutdata[0]
    uint32_t hio_in = 0;  // rt_hio_r3_c8 io_datain[1]
    kvfixtures::DEVICE_FILE file;
};

// Two LABs "lab_a", "lab_b" of type "la_lab" (ports datain[0], datain[1],
// dataout, clk and "ghost", which no route element stands for; with_bus adds
// m[4][7] and m[4][8] to lab_a), two wires, and two hio elements at column 8,
// row 3. Edges: wire_a -> a_in0, wire_a -> a_in1, a_out -> wire_a (BLC);
// a_out -> b_in0 (FCD); wire_b -> wire_a, wire_a -> wire_b, hio_out -> a_out,
// hio_out -> wire_b, a_in0 -> hio_in, b_out -> hio_in (CRF); with_bus:
// wire_b -> m[4][7] (FCD), wire_b -> m[4][8] (CRF).
FCL_DEVICE make_fcl_device(bool with_bus = false)
{
    FCL_DEVICE d;
    // f refers to the device inside the returned struct, so every call below edits d.file, and the
    // ids it hands back are kept next to it for the tests to compare against.
    kvfixtures::DEVICE_FILE &f = d.file;
    f.grid(10, 5);
    // A port kind ties an element kind and an index to a LAB port name. The last argument of re()
    // picks that index: re(KV_RE_LAB_IN, 2, 1, 0, 1) at column 2, row 1 is lab_a's datain[1].
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[1]");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
    f.port_kind(k_re_clk, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "clk");
    if (with_bus)
    {
        f.port_kind(k_re_bus, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "m[4][7]");
        f.port_kind(k_re_bus, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "m[4][8]");
    }
    d.lab_a = f.block(DEV_ELEMENT_LAB, 2, 1);
    d.lab_b = f.block(DEV_ELEMENT_LAB, 3, 1);
    d.a_in0 = f.re(kvfixtures::KV_RE_LAB_IN, 2, 1, 0, 0);
    d.a_in1 = f.re(kvfixtures::KV_RE_LAB_IN, 2, 1, 0, 1);
    d.a_out = f.re(kvfixtures::KV_RE_LAB_OUT, 2, 1);
    // a_clk gets no edge at all. It is the element that exists but counts as unconnected, so
    // adding an edge here would change is_gid_connected and the "unconnected ends" verdict.
    d.a_clk = f.re(k_re_clk, 2, 1);
    // lab_b gets elements for datain[0] and dataout only. Its datain[1] and clk are listed by the
    // block type but have no element, which is why checks report lab_b:datain[1] as not in
    // Korvane.
    d.b_in0 = f.re(kvfixtures::KV_RE_LAB_IN, 3, 1, 0, 0);
    d.b_out = f.re(kvfixtures::KV_RE_LAB_OUT, 3, 1);
    d.wire_a = f.re(kvfixtures::KV_RE_WIRE, 2, 1);
    d.wire_b = f.re(kvfixtures::KV_RE_WIRE, 3, 1);
    d.hio_out = f.re(k_hio_core_out, 8, 3, 0, 0);
    d.hio_in = f.re(k_hio_data_in, 8, 3, 0, 1);
    f.edge(d.wire_a, d.a_in0, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.wire_a, d.a_in1, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.a_out, d.wire_a, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.a_out, d.b_in0, DYGR_GRAPH_TYPE_FCD);
    // This edge and the next form a CRF cycle between the two wires. A graph walk that enters
    // either wire has to notice that it has been there already, or it would not end.
    f.edge(d.wire_b, d.wire_a, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.wire_a, d.wire_b, DYGR_GRAPH_TYPE_CRF);
    // The edge to a_out comes before the one to wire_b, so a downstream walk from hio_out meets
    // the port first and the wire cycle second.
    f.edge(d.hio_out, d.a_out, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.hio_out, d.wire_b, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.a_in0, d.hio_in, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.b_out, d.hio_in, DYGR_GRAPH_TYPE_CRF);
    if (with_bus)
    {
        d.a_bus = f.re(k_re_bus, 2, 1, 0, 0);
        d.a_bus2 = f.re(k_re_bus, 2, 1, 0, 1);
        // The two bus ports share block, port name and first index 4, and are reached by edges of
        // different types. That lets the fan-out test see how the port map treats ports that
        // differ only in the second index.
        f.edge(d.wire_b, d.a_bus, DYGR_GRAPH_TYPE_FCD);
        f.edge(d.wire_b, d.a_bus2, DYGR_GRAPH_TYPE_CRF);
    }
    f.block_type("la_lab");
    // This list belongs to the block type and is separate from the route elements above. "ghost"
    // appears only here, so name listings show it while an id lookup finds nothing.
    for (const char *port : {"datain[0]", "datain[1]", "clk", "ghost"})
        f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, port);
    f.ihc_port("la_lab", IHC_PORT_TYPE_OUTPUT, "dataout");
    if (with_bus)
    {
        f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, "m[4][7]");
        f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, "m[4][8]");
    }
    // The coordinates must equal those of the blocks and elements above, since they are what joins
    // the name "lab_a" to the elements at column 2, row 1.
    f.instance("lab_a", "la_lab", 2, 1);
    f.instance("lab_b", "la_lab", 3, 1);
    return d;
}

// Builds the device, installs it and loads it, so that the static queries of BSGI_FCL_PROCESSOR
// answer from it. Members are destroyed in reverse order of declaration, so scope outlives the
// device description and the written files.
struct FCL_DEVICE_FIXTURE
{
    explicit FCL_DEVICE_FIXTURE(bool with_bus = false) : d(make_fcl_device(with_bus))
    {
        // The description has to be installed before the load, which is given only a part name.
        // Both run in the body because d, which holds the description, is complete only then.
        scope.install(d.file);
        bsgi_load_device(k_part_name);
    }
    DEVICE_SCOPE scope;
    FCL_DEVICE d;
    FCL_FILES files;
};

// Makes a record like those the parser yields for an ordinary endpoint, with tie-off -1. The index
// is stored in either case, but indexed decides whether the full name shows it: node("A", "p", 3)
// is named "A:p", and with true "A:p[3]".
BSGI_FCL_NODE node(const std::string &block, const std::string &port, int index = 0, bool indexed = false)
{
    return BSGI_FCL_NODE(block, port, {index}, -1, BSGI_FCL_PORT_TYPE_NORMAL, false, indexed);
}

// Some check messages print a device id in parentheses. Expected texts take it from the fixture,
// so they hold whatever number the device assigned.
std::string gid_text(uint32_t gid) { return std::to_string(gid); }
} // namespace

// Each record goes through both lookups, and at most one of them answers. Blocks placed by
// instance name give a port id. Names of the form rt_hio_r<row>_c<column> give an hio id, so
// rt_hio_r3_c8 with io_datain index 1 finds the element made at column 8, row 3.
TEST(BsgiFclQueries, GidsOfEndpoints)
{
    FCL_DEVICE_FIXTURE f;
    std::ostringstream out;
    BSGI_FCL_PROCESSOR p(out);
    struct CASE
    {
        BSGI_FCL_NODE record;
        uint32_t port_gid;
        uint32_t hio_gid;
    };
    const uint32_t none = DEV_ILLEGAL_GLOBAL_ID;
    // The device names its port "dataout", so the indexed record, which asks for "dataout[0]",
    // finds none, while "datain[1]" exists under just that name. The x_hcoreoutdata row shows that
    // an hio port name may carry a prefix, and the index 5 row that an index without an element
    // gives no id.
    const CASE cases[] = {
        {node("lab_a", "dataout"), f.d.a_out, none},
        // An indexed endpoint looks up the indexed name.
        {node("lab_a", "dataout", 0, true), none, none},
        {node("lab_a", "datain", 1, true), f.d.a_in1, none},
        {node("lab_a", "ghost"), none, none},
        {node("lab_z", "dataout"), none, none},
        {node("rt_hio_r3_c8", "io_datain", 1, true), none, f.d.hio_in},
        {node("rt_hio_r3_c8", "x_hcoreoutdata", 0, true), none, f.d.hio_out},
        {node("rt_hio_r3_c8", "hcoreoutdata", 5), none, none},
        {node("rt_hio_x3_c8", "io_datain", 1, true), none, none},
        {node("rt_hio_r3_c8", "clk"), none, none},
        // Names short of tokens or with an empty row or column locate nothing.
        {node("rt_hio_r3", "io_datain", 1), none, none},
        {node("rt_hio_r_c8", "io_datain", 1), none, none},
        {node("rt_hio_r3_8", "io_datain", 1), none, none},
    };
    for (const CASE &c : cases)
    {
        EXPECT_EQ(static_cast<uint32_t>(p.get_port_gid(c.record)), c.port_gid) << c.record.get_full_name();
        EXPECT_EQ(static_cast<uint32_t>(p.get_hio_port_gid(c.record)), c.hio_gid) << c.record.get_full_name();
    }
    EXPECT_TRUE(BSGI_FCL_PROCESSOR::is_block_in_dbcm("lab_a"));
    EXPECT_FALSE(BSGI_FCL_PROCESSOR::is_block_in_dbcm("lab_z"));
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_block_type("lab_a"), "la_lab");
    // The same word shows up in braces in the whole-file check, as in "Block lab_z{unknown}", so a
    // change here changes those lines too.
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_block_type("lab_z"), "unknown");
    // The names come from the block type's list and arrive sorted, not in the order they were
    // added: clk was added third and is first here. "ghost" is included although it has no
    // element.
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_device_port_names("lab_a"),
              (std::vector<std::string>{"clk", "datain[0]", "datain[1]", "dataout", "ghost"}));
    EXPECT_TRUE(BSGI_FCL_PROCESSOR::get_device_port_names("lab_z").empty());
}

TEST(BsgiFclQueries, GraphWalks)
{
    FCL_DEVICE_FIXTURE f(true);
    // A port reached through FCD and CRF edges is one key, of type CRF.
    const BSGI_FCL_GRAPH_TYPE_MAP map = BSGI_FCL_PROCESSOR::get_graph_fanout_ports(f.d.wire_b);
    // wire_b reaches m[4][7] by an FCD edge and m[4][8] by a CRF edge. Both fall on one key, which
    // keeps the name of the first port and ends up with the type of the other edge, hence size 1,
    // m[4][7] and CRF.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first.get_full_name(), "lab_a:m[4][7]");
    EXPECT_EQ(map.begin()->second, DYGR_GRAPH_TYPE_CRF);
    const BSGI_FCL_GRAPH_TYPE_MAP fcd = BSGI_FCL_PROCESSOR::get_graph_fanin_ports(f.d.b_in0);
    ASSERT_EQ(fcd.size(), 1u);
    // Records made from the graph carry an index even where the device's port name has none. For
    // this reason messages about device ends say lab_a:dataout[0], while those about file records
    // may say lab_a:dataout.
    EXPECT_EQ(fcd.begin()->first.get_full_name(), "lab_a:dataout[0]");
    EXPECT_EQ(fcd.begin()->second, DYGR_GRAPH_TYPE_FCD);
    EXPECT_TRUE(BSGI_FCL_PROCESSOR::get_graph_fanout_ports(DEV_ILLEGAL_GLOBAL_ID).empty());

    struct CASE
    {
        const char *what;
        uint32_t gid;
        bool downstream;
        uint32_t expected;
    };
    const CASE cases[] = {
        {"a BLC port with a BLC fan-out is its own answer", f.d.a_out, true, f.d.a_out},
        // hio_out's first CRF fan-out leads to a_out, the second nowhere.
        {"the first hit wins", f.d.hio_out, true, f.d.a_out},
        {"a CRF cycle ends", f.d.wire_b, true, DEV_ILLEGAL_GLOBAL_ID},
        {"upstream", f.d.hio_in, false, f.d.a_in0},
        {"nothing upstream", f.d.b_out, false, DEV_ILLEGAL_GLOBAL_ID},
    };
    // The walks follow CRF edges until they meet a port with a BLC edge in the walking direction.
    // From wire_b the walk reaches wire_a, which has BLC fan-outs but is a wire and no port, so it
    // does not count and the result is the illegal id.
    for (const CASE &c : cases)
        EXPECT_EQ(c.downstream ? BSGI_FCL_PROCESSOR::find_blc_port_downstream(c.gid)
                               : BSGI_FCL_PROCESSOR::find_blc_port_upstream(c.gid),
                  c.expected)
            << c.what;
    // A single edge of any kind is enough: b_out has just its CRF edge to hio_in, while a_clk has
    // none.
    EXPECT_TRUE(BSGI_FCL_PROCESSOR::is_gid_connected(f.d.b_out));
    EXPECT_FALSE(BSGI_FCL_PROCESSOR::is_gid_connected(f.d.a_clk));
    EXPECT_EQ(BSGI_FCL_PROCESSOR::make_icd_port(f.d.wire_a), nullptr);
    EXPECT_EQ(BSGI_FCL_PROCESSOR::make_icd_port(f.d.lab_a), nullptr);
    // Wires and whole blocks give null above, so the assertion has to stop the test here before
    // the next line dereferences the result.
    ASSERT_NE(BSGI_FCL_PROCESSOR::make_icd_port(f.d.b_in0), nullptr);
    EXPECT_EQ(BSGI_FCL_PROCESSOR::make_icd_port(f.d.b_in0)->get_bus_indices(), std::vector<int32_t>{0});
}

TEST(BsgiFclQueries, FileQueries)
{
    // The first endpoint of a line is the source and the others are its destinations. The ft lines
    // describe a feedthrough: coreout[2] pairs with hioout[2], and corein[1] with hioin[1]. The
    // test uses no device fixture, as these answers come from the file alone.
    std::istringstream in("route n S:o A:a B:b\n"
                          "route n A:a B:c\n"
                          "route n ft:coreout[2] X:x\n"
                          "route n ft:hioout[2] Y:y Z:z[3]\n"
                          "route n W:w ft:hioin[1]\n"
                          "route n ft:corein[1] H:h[1]\n"
                          "route n ft:corein[2] H:h[2] H:h[3]\n"
                          "route n Q:q ft:coreout[2]\n");
    std::ostringstream out;
    BSGI_FCL_PROCESSOR p(out);
    BSGI_FCL_LINES lines;
    ASSERT_TRUE(p.process_file_stream(in, lines));
    // Drops what loading wrote, so the checks on out further down see only messages from the
    // queries themselves.
    out.str("");
    // These refer to records inside lines, and the checks below compare addresses. When one
    // argument drives the other, the result is the very argument passed in, so copies of the
    // records would not do.
    const BSGI_FCL_NODE &a = lines[0][1];
    const BSGI_FCL_NODE &b = lines[0][2];
    const BSGI_FCL_NODE &c = lines[1][1];
    // A drives C and shares S with B: A wins.
    EXPECT_EQ(p.find_common_source(a, c), &a);
    EXPECT_EQ(p.find_common_source(c, a), &a);
    // Neither of A and B drives the other, so the answer is their shared source S. It is compared
    // by value because the pointer need not lead into lines.
    EXPECT_EQ(*p.find_common_source(a, b), lines[0][0]);
    EXPECT_EQ(p.find_common_source(b, lines[0][0]), &lines[0][0]) << "B's fan-ins hold S";
    // X:x is driven by ft:coreout[2] and A:a by S:o. With no source in common the result is null,
    // which a caller must check before using it.
    EXPECT_EQ(p.find_common_source(lines[2][1], a), nullptr);

    // The query crosses the feedthrough from the core side to the hio side: coreout[2] leads to
    // hioout[2], whose destinations are Y:y and Z:z[3]. An endpoint written without an index is
    // reported with [0].
    EXPECT_EQ(p.get_feedthrough_far_ends({node("ft", "coreout", 2, true)}),
              (std::vector<std::string>{"Y:y[0]", "Z:z[3]"}));
    // Only the first record that reaches a far list counts.
    EXPECT_EQ(p.get_feedthrough_far_ends({node("A", "a"), node("ft", "corein", 3), node("ft", "coreout", 2),
                                          node("ft", "corein", 1)}),
              (std::vector<std::string>{"Y:y[0]", "Z:z[3]"}));
    // For an input the crossing runs against the signal: corein[1] pairs with hioin[1], and the
    // answer is the source that drives it, W:w.
    EXPECT_EQ(p.get_feedthrough_far_ends({node("ft", "corein", 1, true)}), (std::vector<std::string>{"W:w[0]"}));
    EXPECT_TRUE(p.get_feedthrough_far_ends({node("A", "a")}).empty());

    // The partner query goes the other way, from the hio side to the core side: hioin[1] gives the
    // one destination of corein[1], and hioout[2] gives the source of coreout[2].
    EXPECT_EQ(p.get_feedthrough_partner(node("ft", "hioin", 1, true)), "H:h[1]");
    EXPECT_EQ(p.get_feedthrough_partner(node("ft", "hioout", 2, true)), "Q:q[0]");
    // Two destinations, or none, answer "".
    EXPECT_EQ(p.get_feedthrough_partner(node("ft", "hioin", 2, true)), "");
    // hclkout is a known feedthrough port that merely has no partner here, so it stays silent, as
    // the empty output below confirms. An unknown port such as dataout also answers "" but writes
    // a message.
    EXPECT_EQ(p.get_feedthrough_partner(node("ft", "hclkout", 2, true)), "");
    EXPECT_EQ(p.get_feedthrough_partner(node("nowhere", "hioin", 2, true)), "");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(p.get_feedthrough_partner(node("ft", "dataout")), "");
    EXPECT_EQ(out.str(), "Port ft:dataout[0]not handled\n");

    struct SPLIT
    {
        const char *text;
        bool ok;
        const char *uid;
        std::string key;
    };
    // The rules match those of the file parser: a missing index or a lone "[" after the port name
    // means index 0, while empty brackets or a missing port name are refused.
    const SPLIT splits[] = {
        {"rt_hio_r2_c7:dataout[3]", true, "rt_hio_r2_c7", bsgi_fcl_port_key("dataout", 3)},
        {"rt_hio_r2_c7:dataout", true, "rt_hio_r2_c7", bsgi_fcl_port_key("dataout", 0)},
        {"B:p[", true, "B", bsgi_fcl_port_key("p", 0)},
        {"B", false, "", ""},
        {"B:[", false, "", ""},
        {"B:p[]", false, "", ""},
    };
    for (const SPLIT &s : splits)
    {
        std::string uid;
        std::string key;
        // uid and key are examined only after a success, so the test promises nothing about their
        // contents after a refusal.
        EXPECT_EQ(BSGI_FCL_PROCESSOR::split_port_full_name(s.text, uid, key), s.ok) << s.text;
        if (s.ok)
        {
            EXPECT_EQ(uid, s.uid);
            EXPECT_EQ(key, s.key);
        }
    }
    // The marker may stand inside a longer name but has to be complete: "x_tr_red_1" has it,
    // "tr_re" stops one letter short.
    EXPECT_TRUE(BSGI_FCL_PROCESSOR::is_tr_red_name("x_tr_red_1"));
    EXPECT_FALSE(BSGI_FCL_PROCESSOR::is_tr_red_name("tr_re"));
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_graph_type_name(1), "DYGR_SUBGRAPH_BLC");
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_graph_type_name(2), "DYGR_SUBGRAPH_CRF");
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_graph_type_name(3), "DYGR_SUBGRAPH_FCD");
    EXPECT_EQ(BSGI_FCL_PROCESSOR::get_graph_type_name(0), "INVALID");
    EXPECT_EQ(bsgi_fcl_to_string(-42), "-42");
}

// The order is descending by block, then port, then index: against B:p[2], index 3, port q and
// block C all come before. An equal record is not before, which keeps the order strict. As
// unsigned bytes 0xE9 is larger than 'z', so that name comes first; as signed bytes it would come
// last.
TEST(BsgiFclQueries, PortOrder)
{
    BSGI_ICD_INSTANCE_PORT port(std::string("B:p[2]"));
    struct CASE
    {
        BSGI_FCL_NODE record;
        bool before;
    };
    const CASE cases[] = {
        {node("B", "p", 3), true},  {node("B", "p", 1), false}, {node("B", "q", 2), true},
        {node("B", "o", 2), false}, {node("C", "p", 2), true},  {node("A", "p", 2), false},
        {node("B", "p", 2), false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(BSGI_FCL_PROCESSOR::is_fcl_port_before(c.record, port), c.before) << c.record.get_full_name();
    // Names compare as unsigned bytes.
    EXPECT_TRUE(BSGI_FCL_PORT_ORDER()(node("B", "\xE9"), node("B", "z")));
}

TEST(BsgiFclChecks, BlockTypeConnectivity)
{
    FCL_DEVICE_FIXTURE f;
    const std::string path = f.files.write("a.fcl", "route n lab_a:dataout lab_b:datain[1]\n");
    const std::string missing = f.files.missing();
    // The two numbers are the lines and the distinct blocks of the file, here one route line that
    // names lab_a and lab_b.
    const std::string loaded = fcl_loaded(1, 2);
    // The device drives lab_b:datain[0] from lab_a:dataout, and the file names datain[1] instead.
    // The missing device connection is a mistake, whereas the file's extra one only earns a
    // warning because lab_b has no element for datain[1].
    const std::string lab_a = "Block uid is lab_a\nRunning bsgi_check_block_type_connectivity\n"
                              "Mistake: FCL FCD mismatch file missing lab_a:dataout -> lab_b:datain[0] with edge type "
                              "DYGR_SUBGRAPH_FCD\n"
                              "WARNING: Ports lab_a:dataout -> lab_b:datain[1] Src port is connected in KORVANE, dest "
                              "port missing from Korvane\n";
    const std::string lab_b = "Block uid is lab_b\nRunning bsgi_check_block_type_connectivity\n"
                              "WARNING: Port lab_b:datain[1] not in Korvane and the number of fanout is 0\n";
    struct CASE
    {
        BSGI_VALUE_LIST args;
        std::string expected;
    };
    // Only mistakes and blocks absent from the file turn the final verdict; lab_b with its warning
    // still matches. A failing block does not end the run, so lab_b is reported after lab_z. With
    // no block named, nothing is compared and the verdict is a match.
    const CASE cases[] = {
        {{path.c_str()}, loaded + "FCL and FCD are match\n"},
        {{path.c_str(), "lab_b"}, loaded + lab_b + "FCL and FCD are match\n"},
        {{path.c_str(), "lab_a", "lab_b"}, loaded + lab_a + lab_b + "FCL and FCD does not match\n"},
        {{path.c_str(), "lab_z", "lab_b"},
         loaded + "Block uid is lab_z\nRunning bsgi_check_block_type_connectivity\nBlock lab_z is not in FCL\n" + lab_b +
             "FCL and FCD does not match\n"},
        {{missing.c_str(), "lab_a"}, "Can not open file " + missing + "\n"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(fcl_stdout([&] { bsgi_check_block_type_connectivity(&c.args); }), c.expected) << c.args.size();
}

TEST(BsgiFclChecks, SingleBlockAndPortVerdicts)
{
    FCL_DEVICE_FIXTURE f;
    struct CASE
    {
        const char *what;
        std::string file;
        std::function<void(const BSGI_VALUE_LIST *)> command;
        std::vector<std::string> args;
        std::string expected;
    };
    const std::string b_out = gid_text(f.d.b_out);
    // Written empty first just to learn its path, which the malformed-line case needs in its
    // expected text. The loop below rewrites the same file name for each case.
    const std::string c_path = f.files.write("c.fcl", "");
    // A connection with both ends on the checked block is seen once from its source and once from
    // its destination, so its mistake is printed twice. A device fan-in the file lacks is a
    // mistake when the file gives that port no source, as in the second case, but a warning when
    // the file names another source, as with lab_x:q in the third.
    const CASE cases[] = {
        {"matching block", "route n lab_a:dataout lab_b:datain[0]\n", bsgi_check_single_block_connectivity,
         {"lab_b"},
         "Block name is lab_b\n" + fcl_loaded(1, 2) + "FCL and FCD are identical\n"},
        {"both compares and the connection verdict", "route n lab_b:datain[0] lab_b:dataout\n",
         bsgi_check_single_block_connectivity,
         {"lab_b"},
         "Block name is lab_b\n" + fcl_loaded(1, 1) + "MISTAKE :lab_b:datain[0] -> lab_b:dataout(" + b_out +
             ") connection not in Korvane\n"
             "MISTAKE: FCL file missing lab_a:dataout[0] -> lab_b:datain[0] with edge type DYGR_SUBGRAPH_FCD\n"
             "MISTAKE :lab_b:datain[0] -> lab_b:dataout(" +
             b_out + ") connection not in Korvane\nFCL and FCD are not match to each other\n"},
        {"a device fan-in from a block the file lacks", "route n lab_x:q lab_b:datain[0]\n",
         bsgi_check_single_block_connectivity,
         {"lab_b"},
         "Block name is lab_b\n" + fcl_loaded(1, 2) +
             "WARNING : Port lab_a:dataout[0] -> lab_b:datain[0] dest is not in FCL but in Korvane"
             "WARNING: Block lab_x Source block not modeled in KORVANE\nFCL and FCD are identical\n"},
        {"a device fan-out the file lacks", "route n lab_x:q lab_a:dataout\n", bsgi_check_single_block_connectivity,
         {"lab_a"},
         "Block name is lab_a\n" + fcl_loaded(1, 2) +
             "Mistake: FCL file missing lab_a:dataout -> lab_b:datain[0] with edge type DYGR_SUBGRAPH_FCD\n"
             "WARNING: Block lab_x Source block not modeled in KORVANE\nFCL and FCD are not match to each other\n"},
        {"unconnected ends", "route n lab_a:clk lab_b:dataout lab_b:datain[1]\n",
         bsgi_check_single_block_connectivity,
         {"lab_a"},
         // Destinations are checked in port order: the larger index first.
         "Block name is lab_a\n" + fcl_loaded(1, 2) +
             "MISTAKE: Ports lab_a:clk -> lab_b:datain[1] Src in KORVANE but unconnected, dest missing from Korvane\n"
             "MISTAKE :lab_a:clk -> lab_b:dataout(" +
             b_out + ") connection not in Korvane\nFCL and FCD are not match to each other\n"},
        {"a block the file lacks", "route n lab_a:dataout lab_b:datain[0]\n", bsgi_check_single_block_connectivity,
         {"lab_z"},
         "Block name is lab_z\n" + fcl_loaded(1, 2) + "Block lab_z is not in FCL\nFCL and FCD are not match to each other\n"},
        {"an indexed port text", "route n lab_a:dataout[12] lab_b:datain[0]\n", bsgi_check_single_port_connectivity,
         {"lab_a", "dataout[12]"},
         "Block name is lab_a\nPort name is dataout[12]\n" + fcl_loaded(1, 2) +
             "WARNING: Ports lab_a:dataout[12] -> lab_b:datain[0] Src port missing from KORVANE, dest in Korvane and "
             "connected to something else\nPort connectivity for lab_a:dataout[12] in fcl and fcd is same\n"},
        {"a bare port text is index 0", "route n lab_a:dataout[12] lab_b:datain[0]\n",
         bsgi_check_single_port_connectivity,
         {"lab_a", "dataout"},
         "Block name is lab_a\nPort name is dataout\n" + fcl_loaded(1, 2) + "Port lab_a:dataout not in FCL\n"},
        {"a fan-out verdict", "route n lab_a:dataout lab_b:datain[0]\n", bsgi_check_single_port_connectivity,
         {"lab_a", "dataout[0]"},
         "Block name is lab_a\nPort name is dataout[0]\n" + fcl_loaded(1, 2) +
             "Port connectivity for lab_a:dataout[0] in fcl and fcd is same\n"},
        {"a uid the file lacks", "route n lab_a:dataout lab_b:datain[0]\n", bsgi_check_single_port_connectivity,
         {"lab_z", "dataout"},
         "Block name is lab_z\nPort name is dataout\n" + fcl_loaded(1, 2) + "Block lab_z is not in FCL\n"},
        {"a malformed line", "route n lab_a:dataout\nroute n lab_b\n", bsgi_check_single_port_connectivity,
         {"lab_a", "dataout"},
         "Block name is lab_a\nPort name is dataout\n\"" + c_path +
             "\": FCL line 2: m_colon_tokenizer.get_token(block_state, port_name_str)\n"},
    };
    for (const CASE &c : cases)
    {
        // Has to happen before the command runs, since the command reads the file by its path, the
        // first entry of the argument list.
        const std::string path = f.files.write("c.fcl", c.file);
        BSGI_VALUE_LIST args{path.c_str()};
        for (const std::string &a : c.args)
            args.push_back(a.c_str());
        EXPECT_EQ(fcl_stdout([&] { c.command(&args); }), c.expected) << c.what;
    }
    MSG_INTERNAL_ERROR_TRAP trap;
    const BSGI_VALUE_LIST two{"f", "lab_a"};
    // The port check needs exactly three values: file, block and port. The two block checks need
    // at least file and block, and accept more.
    EXPECT_INTERNAL_ERROR(bsgi_check_single_port_connectivity(&two), "value_list->size() == 3");
    const BSGI_VALUE_LIST one{"f"};
    EXPECT_INTERNAL_ERROR(bsgi_check_single_block_connectivity(&one), "value_list->size() >= 2");
    EXPECT_INTERNAL_ERROR(bsgi_check_ports_on_single_block(&one), "value_list->size() >= 2");
    msg_clear_recorded();
}

TEST(BsgiFclChecks, PortsOnBlock)
{
    FCL_DEVICE_FIXTURE f;
    // Names four of the five ports that la_lab lists, leaving out ghost. Only port names are
    // compared in this check, so it does not matter that the device lacks these connections.
    const std::string all = "route n lab_a:dataout lab_a:datain[0] lab_a:datain[1] lab_a:clk";
    struct CASE
    {
        const char *what;
        std::string file;
        const char *uid;
        std::string expected;
    };
    // Equal counts do not prove equal lists: with datain[7] in place of ghost both sides have five
    // ports, yet one is extra and one is missing. Ports missing from the file are printed with an
    // index, and extra ones as the file wrote them.
    const CASE cases[] = {
        {"equal lists", all + " lab_a:ghost\n", "lab_a",
         fcl_loaded(1, 1) + "block name is lab_a\nsize equal\nFCL and FCD data match for Block lab_a\n"},
        {"a missing port", all + "\n", "lab_a",
         fcl_loaded(1, 1) + "block name is lab_a\nsize not matching\nFCL file missing port lab_a:ghost[0]\n"},
        {"an extra port", all + " lab_a:ghost lab_a:extra\n", "lab_a",
         fcl_loaded(1, 1) + "block name is lab_a\nsize not matching\nFCL file has extra port lab_a:extra\n"},
        {"same count, one each way", all + " lab_a:datain[7]\n", "lab_a",
         fcl_loaded(1, 1) + "block name is lab_a\nsize equal\nFCL file has extra port lab_a:datain[7]\n"
                            "FCL file missing port lab_a:ghost[0]\n"},
        {"a block the chip lacks", all + "\n", "lab_z",
         fcl_loaded(1, 1) + "block name is lab_z\nNo such block in fcl file\nNo such block lab_z in Korvane\n"},
    };
    for (const CASE &c : cases)
    {
        const std::string path = f.files.write("p.fcl", c.file);
        // The third value shows that anything after the block name has no effect on the output.
        const BSGI_VALUE_LIST args{path.c_str(), c.uid, "ignored"};
        EXPECT_EQ(fcl_stdout([&] { bsgi_check_ports_on_single_block(&args); }),
                  std::string("Block name is ") + c.uid + "\n" + c.expected)
            << c.what;
    }
}

TEST(BsgiFclChecks, ConnectivitiesOfAWholeFile)
{
    FCL_DEVICE_FIXTURE f;
    // Trace of the first two lines: hcoreoutdata[0] enters ft at coreout[0] and leaves from
    // hioout[0] to lab_a:dataout and lab_b:datain[0]. The device walk from the same hio port finds
    // lab_a:dataout, so only lab_b:datain[0] is reported. In the other direction the file leads
    // back to lab_b:dataout and the device to lab_a:datain[0].
    const std::string path = f.files.write("all.fcl", "route n rt_hio_r3_c8:hcoreoutdata[0] ft_tr_red_1:coreout[0]\n"
                                                      "route n ft_tr_red_1:hioout[0] lab_a:dataout lab_b:datain[0]\n"
                                                      "route n lab_b:dataout ft_tr_red_1:hioin[1]\n"
                                                      "route n ft_tr_red_1:corein[1] rt_hio_r3_c8:io_datain[1]\n"
                                                      "route n rt_hio_r3_c8:clk rt_hio_x3_c8:hcoreoutdata[0]\n"
                                                      "route n lab_a:ghost lab_b:datain[0] lab_b:dataout lab_z:p\n"
                                                      "route n lab_a:datain[1] lab_b:dataout\n");
    // Blocks report in the order in which the file first names them, so moving a route line can
    // reorder this text. ft_tr_red_1 counts four ports: coreout[0], hioout[0], hioin[1] and
    // corein[1].
    const std::string expected =
        fcl_loaded(7, 6) +
        // The hio block: far ends through the feedthrough against the BLC
        // ports the device reaches.
        "rt_hio_r3_c8:hcoreoutdata[0] -> lab_b:datain[0] in FCL but -> lab_a:dataout[0]in Korvane\n"
        "lab_b:dataout[0] in FCL but lab_a:datain[0] in Korvane  -> rt_hio_r3_c8:io_datain[1]\n"
        "WARNING: Port rt_hio_r3_c8:clk is not in Korvane\n"
        "WARNING: Block ft_tr_red_1{unknown} is not in KORVANE and the number of ports on it is 4\n"
        "Mistake: FCL file missing lab_a:dataout -> lab_b:datain[0] with edge type DYGR_SUBGRAPH_FCD\n"
        "WARNING: Port lab_a:ghost[0] not in Korvane and the number of fanout is 3\n"
        "WARNING: Ports lab_a:ghost -> lab_b:datain[0] Src port missing from KORVANE, dest in Korvane and connected "
        "to something else\n"
        "WARNING: Ports lab_a:ghost -> lab_b:dataout Src port missing from KORVANE, dest in Korvane and connected to "
        "something else\n"
        "WARNING: Block lab_z Dest block not modeled in KORVANE\n"
        "MISTAKE :lab_a:datain[1] -> lab_b:dataout(" +
        gid_text(f.d.b_out) +
        ") connection not in Korvane\n"
        "WARNING: Port rt_hio_x3_c8:hcoreoutdata[0] is not in Korvane\n"
        "WARNING: Block lab_z{unknown} is not in KORVANE and the number of ports on it is 1\n";
    EXPECT_EQ(fcl_stdout([&] { bsgi_check_connectivities(path.c_str()); }), expected);

    // A file holding only a comment still reads successfully, but there are no blocks to check and
    // no further lines are printed.
    const std::string empty = f.files.write("empty.fcl", "# nothing\n");
    EXPECT_EQ(fcl_stdout([&] { bsgi_check_connectivities(empty.c_str()); }), "process file_Stream successfully\n");
    const std::string missing = f.files.missing();
    EXPECT_EQ(fcl_stdout([&] { bsgi_check_connectivities(missing.c_str()); }), "Can not open file " + missing + "\n");
}

TEST(BsgiFclDumps, DeviceGraphOfAPort)
{
    FCL_DEVICE_FIXTURE f;
    struct CASE
    {
        BSGI_VALUE_LIST args;
        std::string expected;
    };
    // The totals cover all edge types: dataout has two fan-outs, one FCD to lab_b:datain[0] and
    // one BLC to wire_a, and one CRF fan-in from the hio element. Totals are printed even when 0,
    // while a type without edges gets no line. Far ports are named for FCD edges only.
    const CASE cases[] = {
        {{"lab_a", "dataout"},
         "block name is lab_a\nport name is dataout\n"
         "DYGR_DUMP: found BLC_PORT_TYPE_INPUT dataout\n"
         "DYGR_DUMP: dataout num_fanout=2 num_fanin=1\n"
         "DYGR_DUMP: dataout num_fcd_fanout=1 (lab_b:datain[0])\n"
         "DYGR_DUMP: dataout num_blc_fanout=1\n"
         "DYGR_DUMP: dataout num_crf_fanin=1\n"},
        {{"lab_b", "datain[0]"},
         "block name is lab_b\nport name is datain[0]\n"
         "DYGR_DUMP: found BLC_PORT_TYPE_INPUT datain[0]\n"
         "DYGR_DUMP: datain[0] num_fanout=0 num_fanin=1\n"
         "DYGR_DUMP: datain[0] num_fcd_fanin=1 (lab_a:dataout[0])\n"},
        {{"lab_a", "ghost"},
         "block name is lab_a\nport name is ghost\nDYGR_DUMP: top level port not found ghost\n"},
        {{"lab_z", "p"}, "block name is lab_z\nport name is p\nBlock lab_zis not in KORVANE\n"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(fcl_stdout([&] { bsgi_dump_dygr_fcd_port_connectivity(&c.args); }), c.expected) << c.args.front();
}
