// CRF tie-offs: ports fed from the CRF subgraph, directly or through FCD
// ports whose sources trace back to CRF ports, in both managers' modes, and
// the dump of a block's CRF tie-offs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_import_fixture.h"
#include "bsgi_test_device.h"
#include "bsgi_tie_off.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// The fixture below sets this to "on" for the built-in tables or "off" for rule files, and clears
// it again at the end.
constexpr const char *k_switch = "bsgi_use_dvl_tie_off_manager";

// LAB ports: three inputs and an output.
struct CRF_DEVICE
{
    uint32_t t_in0 = 0, t_in1 = 0, t_in2 = 0; // "blk_t5"
    uint32_t b_out = 0, c_out = 0, n_out = 0; // "lab_b", "lab_c", "lab_n"
    uint32_t e_in0 = 0;                       // "blk_e"
    uint32_t x_out = 0;                       // "blk_x"
    kvfixtures::DEVICE_FILE file;
};

// Edges: w1 -> blk_t5 datain[0] (CRF); lab_b and lab_c dataout -> blk_t5
// datain[1] (FCD); lab_b dataout -> blk_t5 datain[2] (FCD); w2 -> lab_b
// dataout, w3 -> lab_c dataout, w4 -> blk_x dataout (CRF); lab_n dataout ->
// blk_e datain[0] (FCD); w1 -> blk_t5 datain[2] (BLC).
CRF_DEVICE make_crf_device()
{
    CRF_DEVICE d;
    kvfixtures::DEVICE_FILE &f = d.file;
    f.grid(8, 4);
    // The three inputs share one element kind and differ by their index, so datain[2] is element
    // (KV_RE_LAB_IN, 2).
    for (int i = 0; i < 3; ++i)
        f.port_kind(kvfixtures::KV_RE_LAB_IN, i, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT,
                    "datain[" + std::to_string(i) + "]");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
    // Places one LAB with three inputs, an output and an instance of the same coordinates, which
    // is what connects the uid to the block. A caller passes null for the gids it does not need; a
    // non-null "in" must have room for three.
    auto lab = [&f](const std::string &uid, int x, int y, uint32_t *in, uint32_t *out) {
        f.block(DEV_ELEMENT_LAB, x, y);
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t gid = f.re(kvfixtures::KV_RE_LAB_IN, x, y, 0, i);
            if (in != nullptr)
                in[i] = gid;
        }
        const uint32_t gid = f.re(kvfixtures::KV_RE_LAB_OUT, x, y);
        if (out != nullptr)
            *out = gid;
        f.instance(uid, "la_lab", x, y);
    };
    uint32_t t_in[3] = {0, 0, 0};
    uint32_t e_in[3] = {0, 0, 0};
    lab("blk_t5", 2, 1, t_in, nullptr);
    lab("lab_b", 3, 1, nullptr, &d.b_out);
    lab("lab_c", 4, 1, nullptr, &d.c_out);
    lab("lab_n", 5, 1, nullptr, &d.n_out);
    lab("blk_e", 2, 2, e_in, nullptr);
    lab("blk_x", 3, 2, nullptr, &d.x_out);
    d.t_in0 = t_in[0];
    d.t_in1 = t_in[1];
    d.t_in2 = t_in[2];
    d.e_in0 = e_in[0];
    const uint32_t w1 = f.re(kvfixtures::KV_RE_WIRE, 2, 1);
    const uint32_t w2 = f.re(kvfixtures::KV_RE_WIRE, 3, 1);
    const uint32_t w3 = f.re(kvfixtures::KV_RE_WIRE, 4, 1);
    const uint32_t w4 = f.re(kvfixtures::KV_RE_WIRE, 3, 2);
    f.edge(w1, d.t_in0, DYGR_GRAPH_TYPE_CRF);
    // Two FCD sources for one port make datain[1] the multiple fan-in case of the dump; datain[2]
    // below has the single source lab_b.
    f.edge(d.b_out, d.t_in1, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.c_out, d.t_in1, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.b_out, d.t_in2, DYGR_GRAPH_TYPE_FCD);
    // These two CRF edges end at the sources of the FCD edges above. Without them datain[1] and
    // datain[2] would trace back to no CRF port and get no tie-off.
    f.edge(w2, d.b_out, DYGR_GRAPH_TYPE_CRF);
    f.edge(w3, d.c_out, DYGR_GRAPH_TYPE_CRF);
    // A CRF edge into an output, which the tie-off refuses with an internal error.
    f.edge(w4, d.x_out, DYGR_GRAPH_TYPE_CRF);
    // lab_n has no CRF edge of its own, so blk_e datain[0] stays a plain FCD port.
    f.edge(d.n_out, d.e_in0, DYGR_GRAPH_TYPE_FCD);
    // A second source of datain[2] in another graph; the dump must still name lab_b alone for that
    // port.
    f.edge(w1, d.t_in2, DYGR_GRAPH_TYPE_BLC);
    f.block_type("la_lab");
    for (int i = 0; i < 3; ++i)
        f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, "datain[" + std::to_string(i) + "]");
    f.ihc_port("la_lab", IHC_PORT_TYPE_OUTPUT, "dataout");
    return d;
}

// The device current, a design of the family, the rule switch as given.
struct CRF_FIXTURE
{
    explicit CRF_FIXTURE(DEV_FAMILY_ENUM family = DEV_FAMILY_SARNDEL, const char *mode = "off")
        : d(make_crf_device())
    {
        // The tracker is one object for the whole process, so it is emptied before the new device
        // comes in and again in the destructor.
        BSGI_FLOW_TRACKER::get_instance().reset();
        scope.install(d.file);
        bsgi_load_device(k_part_name);
        // Held by pointer so that the design is made after the device is current and can be
        // dropped before it.
        design = std::make_unique<IMPORT_DESIGN>(family);
        cfg_set_value(k_switch, mode);
        // In "off" mode the manager's constructor demands this folder even when it holds no rule,
        // hence the folder is created here for each test.
        rules_dir = scope.root() + "/not_shipped/devinfo/sarndel/blockbench_tie_offs/drv16/";
        std::filesystem::create_directories(rules_dir);
    }
    ~CRF_FIXTURE()
    {
        cfg_clear_value(k_switch);
        design.reset();
        BSGI_FLOW_TRACKER::get_instance().reset();
    }
    // A node of the block with its three inputs and output.
    BSG_NODE *node(const std::string &uid, const std::string &type)
    {
        // Asking twice for one uid in the same netlist gives the existing node, which would then
        // get its ports a second time; a test that wants a fresh node deletes the old one first.
        BSG_NODE *n = netlist.create_node_if_needed(uid).first;
        n->set_node_type(type);
        for (int i = 0; i < 3; ++i)
            n->add_port(new BSG_PORT(n, "datain", BSG_END_POINT::INPUT, {i}));
        n->add_port(new BSG_PORT(n, "dataout", BSG_END_POINT::OUTPUT, {0}));
        // No edge of the device leads to csrin, so a tie on it comes from a table or a rule and
        // not from the CRF step.
        n->add_port(new BSG_PORT(n, "csrin", BSG_END_POINT::INPUT, {0}));
        return n;
    }
    std::string dump(const char *uid)
    {
        testing::internal::CaptureStdout();
        bsgi_dump_crf_tie_offs(uid);
        return testing::internal::GetCapturedStdout();
    }

    // Declared first and therefore destroyed last: the device is dropped after the netlist and the
    // design are gone.
    DEVICE_SCOPE scope;
    CRF_DEVICE d;
    std::unique_ptr<IMPORT_DESIGN> design;
    std::string rules_dir;
    BSG_NETLIST netlist;
};

// The operations for blk_t5 in port order: datain[0] is fed by CRF directly, datain[1] and
// datain[2] through FCD ports.
const std::string k_t5_crf = "  TIE_OFF_UNCONNECTED_PORT blk_t5:datain[0] VCC\n"
                             "  TIE_OFF_UNCONNECTED_PORT blk_t5:datain[1] VCC\n"
                             "  TIE_OFF_UNCONNECTED_PORT blk_t5:datain[2] VCC\n";
} // namespace

TEST(BsgiTieOffCrf, BuiltInTypesTieTheirCrfFedPorts)
{
    struct CASE
    {
        const char *type;
        const char *csrin;
    };
    // A type holding "hssi": D9 (csrin to GND), then the CRF tie-offs; an
    // unknown type: the CRF tie-offs only.
    for (const CASE &c : {CASE{"x_hssi_y", "GND"}, CASE{"unknown_type", "UNCONNECTED"}})
    {
        // Each case builds its own fixture, so the second type starts with untied ports and an
        // unset flow tracker.
        CRF_FIXTURE f(DEV_FAMILY_SARNDEL, "on");
        BSGI_TIE_OFF_MANAGER manager;
        BSG_NODE *n = f.node("blk_t5", c.type);
        // A CRF-fed port with a net still gets its operation.
        ASSERT_TRUE(n->lookup_port("datain", {0})->connect_net("n0"));
        BSG_RECIPE recipe("blk_t5");
        manager.tie_off_node(n, &recipe);
        // The csrin tie of the first type is set on the port itself, so the recipe text is the
        // same for both types.
        EXPECT_EQ(recipe.to_string(), "RECIPE blk_t5\n" + k_t5_crf) << c.type;
        EXPECT_EQ(BSG_PORT::connection_to_str(n->lookup_port("csrin", {0})->get_connection_type()), c.csrin);
    }
}

TEST(BsgiTieOffCrf, LvdsTilesTakeD7ThenCrfThenTheirBitRanges)
{
    CRF_FIXTURE f(DEV_FAMILY_SARNDEL, "on");
    BSG_NODE *n = f.node("blk_t5", "io_48_lvds_tile");
    for (const char *name : {"upndn_t", "other_enser"})
        for (int i = 0; i < 12; ++i)
            n->add_port(new BSG_PORT(n, name, BSG_END_POINT::INPUT, {i}));
    n->add_port(new BSG_PORT(n, "frzlogic", BSG_END_POINT::INPUT, {0}));
    BSG_RECIPE recipe("blk_t5");
    BSGI_TIE_OFF_MANAGER manager;
    manager.tie_off_node(n, &recipe);
    // Location 5: "upndn_t" 0 to 5 VCC, 6 to 11 GND; the location-7 rows
    // (override ties of "other_enser") do not apply.
    std::string upndn;
    for (int i = 0; i < 12; ++i)
        upndn += BSG_PORT::connection_to_str(n->lookup_port("upndn_t", {i})->get_connection_type()) + " ";
    EXPECT_EQ(upndn, "VCC VCC VCC VCC VCC VCC GND GND GND GND GND GND ");
    EXPECT_EQ(n->lookup_port("other_enser", {7})->get_connection_type(), BSG_PORT::UNCONNECTED);
    EXPECT_EQ(n->lookup_port("frzlogic", {0})->get_connection_type(), BSG_PORT::GND);
    // The bit ranges that apply at location 5 change the ports directly and add nothing to the
    // recipe.
    EXPECT_EQ(recipe.to_string(), "RECIPE blk_t5\n" + k_t5_crf);
}

TEST(BsgiTieOffCrf, FileRulesDecideWhetherAndWhenCrfTieOffsRun)
{
    CRF_FIXTURE f;
    // Must be written before the manager is built, because the constructor reads the folder. The
    // 'core' rule leaves out is_peripheral.
    kvtest::write_file(f.rules_dir + "r.pb.txt",
                       "tie_off_rule { block_type: 'per' is_peripheral: true\n"
                       "  tie_off_vector { port_name: 'csrin' location: 5 initial_bit: 0 last_bit: 0 value: 1\n"
                       "                   override: true } }\n"
                       "tie_off_rule { block_type: 'core'\n"
                       "  tie_off_vector { port_name: 'csrin' location: 5 initial_bit: 0 last_bit: 0 value: 0\n"
                       "                   override: true } }\n");
    BSGI_TIE_OFF_MANAGER manager;
    ASSERT_FALSE(manager.uses_built_in_tables());
    struct CASE
    {
        const char *type;
        std::string recipe;
    };
    // A peripheral rule runs the CRF step first and its own entries after it; a rule that is not
    // peripheral leaves the CRF step out; a type without a rule gets the CRF step alone.
    const CASE cases[] = {
        {"per", k_t5_crf + "  TIE_OFF_CONNECTED_PORT blk_t5:csrin[0] VCC\n"},
        {"core", "  TIE_OFF_CONNECTED_PORT blk_t5:csrin[0] GND\n"},
        {"no_rule", k_t5_crf},
    };
    for (const CASE &c : cases)
    {
        // The manager is shared by the cases but the node is not: leftover ports would carry the
        // ties of the case before.
        f.netlist.delete_node(f.netlist.lookup_node("blk_t5"));
        BSG_NODE *n = f.node("blk_t5", c.type);
        BSG_RECIPE recipe("blk_t5");
        manager.tie_off_node(n, &recipe);
        EXPECT_EQ(recipe.to_string(), "RECIPE blk_t5\n" + c.recipe) << c.type;
    }
}

TEST(BsgiTieOffCrf, ACrfFedOutputIsAnInternalError)
{
    CRF_FIXTURE f(DEV_FAMILY_SARNDEL, "on");
    BSG_NODE *n = f.node("blk_x", "other");
    BSG_RECIPE recipe("blk_x");
    MSG_INTERNAL_ERROR_TRAP trap;
    // The device feeds the dataout of blk_x from w4 by a CRF edge, and the direction check stops
    // there.
    EXPECT_INTERNAL_ERROR(BSGI_DVL_TIE_OFF_MANAGER().tie_off_node(n, &recipe),
                          "port->get_direction() != BSG_END_POINT::OUTPUT");
    // A node that lacks a CRF-fed port, or an FCD-fed port with CRF sources.
    struct CASE
    {
        std::vector<int> inputs;
        const char *error;
    };
    // Inputs {1, 2} lack datain[0], the directly fed port; inputs {0, 2} lack datain[1], reached
    // through FCD. The two lookups fail with different expressions.
    for (const CASE &c : {CASE{{1, 2}, "port"}, CASE{{0, 2}, "bsg_port"}})
    {
        BSG_NETLIST netlist;
        BSG_NODE *partial = netlist.create_node_if_needed("blk_t5").first;
        for (int i : c.inputs)
            partial->add_port(new BSG_PORT(partial, "datain", BSG_END_POINT::INPUT, {i}));
        EXPECT_INTERNAL_ERROR(BSGI_DVL_TIE_OFF_MANAGER().tie_off_crf_ports(partial, &recipe), c.error);
    }
}

TEST(BsgiTieOffCrf, TheDumpListsTheTiedPorts)
{
    CRF_FIXTURE f;
    // The dump works from the device and the uid; no node has been created yet.
    EXPECT_EQ(f.dump("blk_t5"), "CRF_DUMP for block_uid:blk_t5\n"
                                "CRF: blk_t5:datain[0]\n"
                                "FCD_CRF: MULTIPLE_CRF_FANIN blk_t5:datain[1] <-- lab_b:dataout[0] lab_c:dataout[0] \n"
                                "FCD_CRF: blk_t5:datain[2] <-- lab_b:dataout[0] \n");
    EXPECT_EQ(f.dump("blk_e"), "CRF_DUMP for block_uid:blk_e\nFCD: blk_e:datain[0]\n");
    // A routing block of the block mapper: no CRF tie-offs, the first line.
    BSGI_CDB_BLOCK_MAPPER mapper;
    // The mapper is not handed to the dump, which still sees the uid added here.
    mapper.m_routing_uids.insert("blk_t5");
    EXPECT_EQ(f.dump("blk_t5"), "CRF_DUMP for block_uid:blk_t5\n");
    BSG_NODE *n = f.node("blk_t5", "unknown_type");
    BSG_RECIPE recipe("blk_t5");
    // The fixture started in "off" mode; its destructor clears the switch again.
    cfg_set_on(k_switch);
    BSGI_TIE_OFF_MANAGER manager;
    manager.tie_off_node(n, &recipe);
    // The same type on an unlisted uid gets three operations, so the zero comes from the routing
    // uid.
    EXPECT_EQ(recipe.get_num_operations(), 0u);
}
