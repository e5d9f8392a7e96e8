// The routing-element dump through its export: the file's name and place,
// the header, the records of routed, unrouted and pin terminals, labels in
// the three coordinate modes, bits and annotations, and the terminal ids.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "asm_asmre_dumper.h"
#include "asm_compile_fixture.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "debugnames/debugnames.h"
#include "graphemulator/graphemulator.h"
#include "instancetree/hdb_name_mgr.h"
#include "kcu_facade_util.h"
#include "kvdevice_file.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_io.h"
#include "partcatalog/dev_device.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/dygr_route_asm.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"

namespace
{
using namespace kvfixtures;

// A device accessor with bit values and a row width.
class BITS_ACCESSOR final : public KASM_ACCESSOR_PROXY
{
public:
    void select_device(DEV_DEVICE_ENUM, DEV_PART_ENUM) override {}
    bool get_bit_value(unsigned flat_address, int device_handle) override
    {
        last_handle = device_handle;
        return ones.count(flat_address) != 0;
    }
    unsigned get_row_width(int, int kind, int plane) override { return kind == 2 && plane == 1 ? width : 0; }
    std::set<unsigned> ones;
    unsigned width = 100;
    int last_handle = -2;
};

// A compiled Drovenal design on a small device: LABs a (1,1), b (3,1), c
// (5,1), d (7,1) with one output port and one input port each, wires w1 to
// w4 between them and an I/O block with a pad at (0,2). The atoms of the
// netlist sit on the LABs; their networks and port maps are the test's.
struct ASMRE_SCENE
{
    ASMRE_SCENE()
    {
        file.grid(10, 4);
        file.port_kind(KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
        file.port_kind(KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
        file.port_kind(KV_RE_IO_IN, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_OUTPUT, "padin");
        file.block_type("la_lab");
        file.ihc_port("la_lab", 1, "datain[0]");
        file.ihc_port("la_lab", 2, "dataout");
        file.block_type("io_block");
        file.ihc_port("io_block", 2, "padin");
        const char *names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
        {
            const int x = 1 + 2 * i;
            lab[i] = file.block(DEV_ELEMENT_LAB, x, 1);
            out[i] = file.re(KV_RE_LAB_OUT, x, 1);
            in[i] = file.re(KV_RE_LAB_IN, x, 1);
            file.instance(std::string("lab_") + names[i], "la_lab", x, 1);
        }
        for (int i = 0; i < 4; ++i)
            w[i] = file.re(KV_RE_WIRE, 2 + 2 * i, 1);
        io = file.block(DEV_ELEMENT_IO, 0, 2);
        io_in = file.re(KV_RE_IO_IN, 0, 2);
        file.instance("io_0", "io_block", 0, 2);
        file.pad(io, 1, "PIN_X");
        // a -> w1 -> w2 -> b (CRF, CRF, BLC); w2 -> w3 (FCD); w3 -> c.
        file.edge(out[0], w[0], DYGR_GRAPH_TYPE_CRF);
        file.edge(w[0], w[1], DYGR_GRAPH_TYPE_CRF);
        file.edge(w[1], in[1], DYGR_GRAPH_TYPE_BLC);
        file.edge(w[1], w[2], DYGR_GRAPH_TYPE_FCD);
        file.edge(w[2], in[2], DYGR_GRAPH_TYPE_FCD);
        file.edge(w[0], in[3], DYGR_GRAPH_TYPE_BLC);
        file.edge(io_in, w[3], DYGR_GRAPH_TYPE_CRF);
    }

    // Installs the device and binds the compile to it.
    void load()
    {
        part = DEV_PART_MANAGER::get().get_part_enum_by_string("DRV45F1152I5");
        ASSERT_FALSE(file.install(ddb.str(), part).empty());
        DMGR_UTILITY::destroy_device();
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        device = DMGR_UTILITY::get_current_device();
        DBCM_DEVICE *dbcm = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device();
        if (dbcm->get_config_model() == nullptr)
            dbcm->apply_config_model(dbcm_get_config_model(part));
        chip = CDB_CMP_ENTRY::get_db_entries(f.facade.get_revision_section())->get_chip_db_entry();
        old_hdb_chip = chip->get_chip();
        hdb_chip.set_name_and_type("die0", 1);
        chip->set_chip(&hdb_chip);
        chip->get_crf_re_network()->clear();
        chip->get_blc_re_network()->clear();
        chip->get_fcd_re_network()->clear();
        netlist = make_partition_netlist(tree.top_ns());
        chip->set_atom_netlist(netlist.get());
        KCU_FACADE_UTIL::get_instance()->set_facade(&f.facade);
        // The compile being dumped is the name manager's current one.
        HDB_NAME_MGR::get_current_manager()->open_cap_inst(f.facade.get_revision_section());
        gen_set_project_output_directory(outdir.str());
        u2b2_set_pdb_port_map(nullptr);
    }

    ~ASMRE_SCENE()
    {
        if (chip != nullptr)
        {
            chip->set_atom_netlist(nullptr);
            chip->set_chip(old_hdb_chip);
            HDB_NAME_MGR::get_current_manager()->close_cap_inst();
        }
        set_and_get_asm_kasm_accessor(nullptr, true);
        DYGR_KDL::EMULATOR::reset();
        u2b2_set_pdb_port_map(nullptr);
        gen_set_project_output_directory(std::string());
        KCU_FACADE_UTIL::get_instance()->set_facade(nullptr);
        dev_set_ddb_root(std::string());
    }

    // An atom on LAB i (-1: unplaced) with one input and one output.
    CDB_ATOM_NODE *atom(const std::string &name, int lab_index, int type = CDB_ATOM_TYPE_LUT)
    {
        CDB_ATOM_NODE *a = add_atom(*netlist, name, type, 1, 1);
        a->set_location_index(lab_index < 0 ? -1 : static_cast<int32_t>(lab[lab_index]));
        return a;
    }

    // The compile's port map (the block-configuration bundle's).
    static U2B2_PORT_MAP_DB &port_map()
    {
        DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
        EXPECT_TRUE(bundle != nullptr && bundle->get_port_map_db() != nullptr);
        return *bundle->get_port_map_db();
    }
    static void map_port(const CDB_ATOM_ITERM *iterm, int64_t value, U2B2_PORT_MAP_TYPE_ENUM type = U2B2_PORT_MAP_TYPE_TOP_LEVEL)
    {
        port_map().add_value(U2B2_LOGICAL_PORT_FACTORY::create(*iterm), type, value);
    }
    static void map_port(const CDB_ATOM_OTERM *oterm, int64_t value)
    {
        port_map().add_value(U2B2_LOGICAL_PORT_FACTORY::create(*oterm), U2B2_PORT_MAP_TYPE_TOP_LEVEL, value);
    }

    // A port-map value naming a LAB instance's port (tree index i + 1).
    static int64_t port_value(int instance, int ihc_port) { return DBCM_DEVICE::make_port_id(instance + 1, ihc_port); }

    // Adds a chain of network nodes: the first a root (or child of parent).
    static std::vector<int> chain(CDB_RE_NETWORK &net, std::initializer_list<uint32_t> gids, int parent = -1)
    {
        std::vector<int> nodes;
        for (uint32_t g : gids)
        {
            const int p = nodes.empty() ? parent : nodes.back();
            nodes.push_back(p == -1 ? net.add_root(static_cast<int>(g)) : net.add_child(p, static_cast<int>(g)));
        }
        return nodes;
    }

    std::string dump(std::list<const char *> words)
    {
        testing::internal::CaptureStdout();
        asm_dump_re_network(&words);
        stdout_text = testing::internal::GetCapturedStdout();
        return body(file_text(words));
    }

    std::string file_text(const std::list<const char *> &words) const
    {
        const std::string mode = words.size() >= 2 ? *std::next(words.begin()) : "";
        const std::string ext = mode == "sch" ? "sch.asmre" : mode == "mcfd" ? "mcfd.asmre" : "asmre";
        return kvtest::read_file(outdir.path() / (chip_name() + "." + ext));
    }

    std::string chip_name() const { return chip->get_chip()->get_name(); }

    // The text after the header's lines (and the empty line that may end it).
    static std::string body(const std::string &text)
    {
        size_t pos = 0;
        while (text.compare(pos, 3, "-- ") == 0)
            pos = text.find('\n', pos) + 1;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
        return text.substr(pos);
    }

    ASM_COMPILE_FIXTURE f{"Drovenal"};
    kvtest::TEMP_DIR ddb;
    kvtest::TEMP_DIR outdir;
    DEVICE_FILE file;
    INSTANCE_TREE tree = build_instance_tree("top\n");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist;
    CDB_CHIP_DB_ENTRY *chip = nullptr;
    HDB_CHIP hdb_chip;
    HDB_CHIP *old_hdb_chip = nullptr;
    DEV_DEVICE *device = nullptr;
    DEV_PART_ENUM part = DEV_PART_INVALID;
    uint32_t lab[4] = {};
    uint32_t out[4] = {};
    uint32_t in[4] = {};
    uint32_t w[4] = {};
    uint32_t io = 0;
    uint32_t io_in = 0;
    std::string stdout_text;
};


// The netlist most cases share: a drives b, c and d; the input terminals of
// b, c and d are mapped to their LABs' "datain[0]" ports.
struct FANOUT
{
    CDB_ATOM_NODE *a;
    CDB_ATOM_NODE *b;
    CDB_ATOM_NODE *c;
    CDB_ATOM_NODE *d;
};

FANOUT make_fanout(ASMRE_SCENE &s)
{
    FANOUT n{s.atom("a", 0), s.atom("b", 1), s.atom("c", 2), s.atom("d", 3)};
    for (CDB_ATOM_NODE *load : {n.b, n.c, n.d})
        wire(n.a->get_first_valid_oterm(), load->get_first_valid_iterm());
    ASMRE_SCENE::map_port(n.b->get_first_valid_iterm(), ASMRE_SCENE::port_value(1, 0));
    ASMRE_SCENE::map_port(n.c->get_first_valid_iterm(), ASMRE_SCENE::port_value(2, 0));
    ASMRE_SCENE::map_port(n.d->get_first_valid_iterm(), ASMRE_SCENE::port_value(3, 0));
    return n;
}

using CHAIN = ASMRE_SCENE;

TEST(AsmAsmreDump, TreesAreWrittenHopByHop)
{
    struct CASE
    {
        const char *name;
        std::function<void(ASMRE_SCENE &)> networks;
        std::string body;
    };
    const std::string src = "a --> DATAOUT : 2002:X1Y1I0";
    const std::vector<CASE> cases = {
        {"three children: the first continues the line, the others start branch lines",
         [](ASMRE_SCENE &s) {
             CDB_RE_NETWORK &crf = *s.chip->get_crf_re_network();
             const std::vector<int> n = CHAIN::chain(crf, {s.out[0], s.w[0]});
             CHAIN::chain(crf, {s.w[1]}, n[1]);
             CHAIN::chain(crf, {s.in[3]}, n[1]);
             CHAIN::chain(crf, {s.w[3]}, n[1]);
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF\n"
               "             -> 2,2001:X7Y1I0 DYGR_SUBGRAPH_BLC d : DATAIN\n"
               "             -> 2,1:X8Y1I0 DYGR_FULL_GRAPH\n"},
        {"a CRF leaf that is an FCD root goes on in the line, hop numbers running on",
         [](ASMRE_SCENE &s) {
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.w[2], s.in[2]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF -> 3,1:X6Y1I0 DYGR_SUBGRAPH_FCD"
               " -> 4,2001:X5Y1I0 DYGR_SUBGRAPH_FCD c : DATAIN\n"},
        {"trees of two networks continue a leaf one after the other, by node index",
         [](ASMRE_SCENE &s) {
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.w[3]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.w[1], s.in[1]});
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.w[2], s.in[2]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF -> 3,1:X6Y1I0 DYGR_SUBGRAPH_FCD"
               " -> 4,2001:X5Y1I0 DYGR_SUBGRAPH_FCD c : DATAIN -> 3,2001:X3Y1I0 DYGR_SUBGRAPH_BLC b : DATAIN\n"},
        {"a root of the source id in two networks at one node index is written once, CRF first",
         [](ASMRE_SCENE &s) {
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.out[0], s.in[3]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF\n"},
        {"a second root of the source id starts a new line with a tab",
         [](ASMRE_SCENE &s) {
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.w[3]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.out[0], s.in[3]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF\n\t -> 1,2001:X7Y1I0 DYGR_FULL_GRAPH d : DATAIN\n"},
        {"a leaf leading back into a tree on the current path ends there",
         [](ASMRE_SCENE &s) {
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.out[0]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF -> 3,2002:X1Y1I0 DYGR_FULL_GRAPH\n"},
        {"a source id without trees writes nothing", [](ASMRE_SCENE &) {}, ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASMRE_SCENE s;
        s.load();
        make_fanout(s);
        c.networks(s);
        EXPECT_EQ(s.dump({"pre_asm", "mcfs"}), c.body);
    }
}

TEST(AsmAsmreDump, UnroutedAndPinRecords)
{
    ASMRE_SCENE s;
    s.load();
    // Atoms on a wire's location have no block port: their source is none.
    const auto unplaced_pair = [&](const std::string &from, int out_type, const std::string &to, int in_type) {
        CDB_ATOM_NODE *u = add_atom(*s.netlist, from, CDB_ATOM_TYPE_LUT, 0, 0);
        CDB_ATOM_NODE *v = add_atom(*s.netlist, to, CDB_ATOM_TYPE_LUT, 0, 0);
        u->set_location_index(static_cast<int32_t>(s.w[3]));
        v->set_location_index(static_cast<int32_t>(s.w[2]));
        wire(u->add_oterm(out_type), v->add_iterm(in_type));
    };
    unplaced_pair("u", DBS_OUTPUT_PORT_TYPE_COUT, "v", DBS_INPUT_PORT_TYPE_CIN);
    unplaced_pair("x", DB_OUTPUT_PORT_TYPE_DATAOUT, "y", DBS_INPUT_PORT_TYPE_CIN);
    // An input pin on the pad drives b; b drives an output pin on the same pad.
    DEV_PAD_INFO *pads = s.device->get_pad_info();
    DEV_PAD *pad = pads->get_pad(pads->get_pad_id_by_global_id(static_cast<int32_t>(s.io)));
    ASSERT_NE(pad, nullptr);
    pad->set_int_data(0, static_cast<int>(s.io));
    pad->set_int_data(1, 7);
    pad->set_string_data(14, "io_cell_0");
    s.device->get_pkg_info()->set_pin_string_data(7, 0, "USER_PIN_7");
    CDB_ATOM_NODE *p = add_atom(*s.netlist, "p", CDB_ATOM_TYPE_IO_PAD, 0, 1);
    p->set_location_index(static_cast<int32_t>(s.io));
    CDB_ATOM_NODE *b = s.atom("b", 1);
    CDB_ATOM_NODE *q = add_atom(*s.netlist, "q", CDB_ATOM_TYPE_IO_PAD, 1, 0);
    q->set_location_index(static_cast<int32_t>(s.io));
    wire(p, b);
    wire(b, q);
    ASMRE_SCENE::map_port(b->get_first_valid_iterm(), ASMRE_SCENE::port_value(1, 0));
    // A routed net from a into b shows b's pin tail.
    CDB_ATOM_NODE *a = s.atom("a", 0);
    wire(a->get_first_valid_oterm(), b->add_iterm(DB_INPUT_PORT_TYPE_DATAIN));
    ASMRE_SCENE::map_port(b->get_input_term(1), ASMRE_SCENE::port_value(1, 0));
    CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.in[1]});

    EXPECT_EQ(s.dump({"pre_asm", "mcfs"}),
              "u --> COUT v : CIN\n"
              "x --> DATAOUT y : CIN NO ROUTING BETWEEN TWO NODES<DEBUG>\n"
              "io_cell_0 : USER_PIN_7 --> b : DATAIN\n"
              "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,2001:X3Y1I0 DYGR_FULL_GRAPH b : DATAIN"
              " --> io_cell_0 : USER_PIN_7\n");
}
} // namespace
