// The routing-element dump through its export: the file's name and place,
// the header, the records of routed, unrouted and pin terminals, labels in
// the three coordinate modes, bits and annotations, and the terminal ids.
#include <gtest/gtest.h>

#include <filesystem>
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
#include "elementnames/elementnames.h"
#include "graphemulator/graphemulator.h"
#include "graphlanguage/graphlanguage.h"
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
    // Does nothing: the answers below do not depend on a selected device.
    void select_device(DEV_DEVICE_ENUM, DEV_PART_ENUM) override {}
    // A bit reads 1 exactly when its flat address is in ones. The handle is noted on each call, so
    // a test can see that the dump's third word reached the accessor.
    bool get_bit_value(unsigned flat_address, int device_handle) override
    {
        last_handle = device_handle;
        return ones.count(flat_address) != 0;
    }
    // Answers the width for kind 2, plane 1 alone. A dump asking for any other combination gets 0
    // and runs into its "row_width != 0" check instead of printing wrong coordinates.
    unsigned get_row_width(int, int kind, int plane) override { return kind == 2 && plane == 1 ? width : 0; }
    // Empty by default, so each bit reads 0 until a test adds addresses.
    std::set<unsigned> ones;
    unsigned width = 100;
    // Starts at -2 because -1 is the handle the dump uses when no third word is given; -2
    // therefore means no bit was asked for.
    int last_handle = -2;
};

// A compiled Drovenal design on a small device: LABs a (1,1), b (3,1), c
// (5,1), d (7,1) with one output port and one input port each, wires w1 to
// w4 between them and an I/O block with a pad at (0,2). The atoms of the
// netlist sit on the LABs; their networks and port maps are the test's.
struct ASMRE_SCENE
{
    // Only describes the device in the DEVICE_FILE; nothing is installed until load. The ids of
    // the blocks and routing elements are kept here because the tests build their networks from
    // them.
    ASMRE_SCENE()
    {
        file.grid(10, 4);
        file.port_kind(KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
        file.port_kind(KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
        file.port_kind(KV_RE_IO_IN, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_OUTPUT, "padin");
        file.block_type("la_lab");
        // These port numbers are one above those port_value takes: 1 here is port 0 there
        // (datain[0]), and 2 is port 1 (dataout).
        file.ihc_port("la_lab", 1, "datain[0]");
        file.ihc_port("la_lab", 2, "dataout");
        file.block_type("io_block");
        file.ihc_port("io_block", 2, "padin");
        // The LAB instances are added in this order and before the I/O instance, which gives LAB i
        // the tree index i + 1 that port_value relies on.
        const char *names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
        {
            // LABs stand at the odd columns 1, 3, 5 and 7, so a label such as X7Y1 can be read
            // back as a port of d.
            const int x = 1 + 2 * i;
            lab[i] = file.block(DEV_ELEMENT_LAB, x, 1);
            out[i] = file.re(KV_RE_LAB_OUT, x, 1);
            in[i] = file.re(KV_RE_LAB_IN, x, 1);
            file.instance(std::string("lab_") + names[i], "la_lab", x, 1);
        }
        // Wires stand at the even columns 2, 4, 6 and 8. The array counts from 0, so w[0] is the
        // w1 of the comments.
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
        // The graph word of a hop in the dump follows these edges and not the network that holds
        // the node: w[0] to in[3] prints DYGR_SUBGRAPH_BLC even from a CRF tree. A hop between two
        // elements without an edge here, such as w[0] to w[3], prints DYGR_FULL_GRAPH.
        file.edge(w[0], in[3], DYGR_GRAPH_TYPE_BLC);
        file.edge(io_in, w[3], DYGR_GRAPH_TYPE_CRF);
    }

    // Installs the device and binds the compile to it.
    void load()
    {
        // A failed ASSERT leaves only this function, not the calling test, and chip may then still
        // be null; the destructor allows for that.
        part = DEV_PART_MANAGER::get().get_part_enum_by_string("DRV45F1152I5");
        ASSERT_FALSE(file.install(ddb.str(), part).empty());
        // The device of an earlier scene is dropped first, so that the current device is the one
        // created from the file installed just above.
        DMGR_UTILITY::destroy_device();
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        device = DMGR_UTILITY::get_current_device();
        DBCM_DEVICE *dbcm = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device();
        if (dbcm->get_config_model() == nullptr)
            dbcm->apply_config_model(dbcm_get_config_model(part));
        chip = CDB_CMP_ENTRY::get_db_entries(f.facade.get_revision_section())->get_chip_db_entry();
        // Kept so that the destructor can put it back; hdb_chip is a member of the scene and must
        // not stay set in the entry after the scene ends.
        old_hdb_chip = chip->get_chip();
        // This name becomes the stem of the dump's file, "die0.asmre", and the header's design
        // name.
        hdb_chip.set_name_and_type("die0", 1);
        chip->set_chip(&hdb_chip);
        // The networks belong to the chip entry and not to the scene, so they are emptied here; a
        // tree left over would show up as extra hops. Tests must therefore build their chains
        // after load.
        chip->get_crf_re_network()->clear();
        chip->get_blc_re_network()->clear();
        chip->get_fcd_re_network()->clear();
        netlist = make_partition_netlist(tree.top_ns());
        // The entry gets a plain pointer while the scene keeps the ownership, so the destructor
        // has to take it out again.
        chip->set_atom_netlist(netlist.get());
        KCU_FACADE_UTIL::get_instance()->set_facade(&f.facade);
        // The compile being dumped is the name manager's current one.
        HDB_NAME_MGR::get_current_manager()->open_cap_inst(f.facade.get_revision_section());
        gen_set_project_output_directory(outdir.str());
        u2b2_set_pdb_port_map(nullptr);
    }

    // Undoes the process-wide settings of load and of the tests. The body runs before the members
    // are destroyed, so the netlist and hdb_chip still exist while the chip entry lets go of them.
    ~ASMRE_SCENE()
    {
        // Null when load was not called or stopped early; there is then no pointer to take back
        // and no open instance to close.
        if (chip != nullptr)
        {
            chip->set_atom_netlist(nullptr);
            chip->set_chip(old_hdb_chip);
            HDB_NAME_MGR::get_current_manager()->close_cap_inst();
        }
        // Accessor, emulator and translator are installed by single tests. Left in place, they
        // would add bits or annotations to the dumps of later scenes.
        set_and_get_asm_kasm_accessor(nullptr, true);
        DYGR_KDL::EMULATOR::reset();
        DYGR_KDL_TRANSLATOR::reset();
        u2b2_set_pdb_port_map(nullptr);
        gen_set_project_output_directory(std::string());
        KCU_FACADE_UTIL::get_instance()->set_facade(nullptr);
        dev_set_ddb_root(std::string());
    }

    // An atom on LAB i (-1: unplaced) with one input and one output.
    CDB_ATOM_NODE *atom(const std::string &name, int lab_index, int type = CDB_ATOM_TYPE_LUT)
    {
        CDB_ATOM_NODE *a = add_atom(*netlist, name, type, 1, 1);
        // The LAB's global id serves as the atom's location, which is how the dump can find the
        // atom's routing element when the port map has no entry for its output.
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
    // Values add up: a second call for the same terminal gives it a second entry and does not
    // replace the first. Tests of several source ids, and of the refusal of two entries on an
    // input, depend on this.
    static void map_port(const CDB_ATOM_ITERM *iterm, int64_t value, U2B2_PORT_MAP_TYPE_ENUM type = U2B2_PORT_MAP_TYPE_TOP_LEVEL)
    {
        port_map().add_value(U2B2_LOGICAL_PORT_FACTORY::create(*iterm), type, value);
    }
    // Output terminals are mapped at the top level only; equivalent values of another type are
    // tested on inputs alone.
    static void map_port(const CDB_ATOM_OTERM *oterm, int64_t value)
    {
        port_map().add_value(U2B2_LOGICAL_PORT_FACTORY::create(*oterm), U2B2_PORT_MAP_TYPE_TOP_LEVEL, value);
    }

    // A port-map value naming a LAB instance's port (tree index i + 1).
    static int64_t port_value(int instance, int ihc_port) { return DBCM_DEVICE::make_port_id(instance + 1, ihc_port); }

    // Adds a chain of network nodes: the first a root (or child of parent).
    static std::vector<int> chain(CDB_RE_NETWORK &net, std::initializer_list<uint32_t> gids, int parent = -1)
    {
        // The returned node numbers let a later call hang a branch on an inner node. Three calls
        // with the same parent give three siblings in call order, which is the order the dump
        // writes them in.
        std::vector<int> nodes;
        for (uint32_t g : gids)
        {
            // Only the first node uses the given parent; each later one hangs on the node before
            // it. With -1 the first becomes a new root of the network.
            const int p = nodes.empty() ? parent : nodes.back();
            nodes.push_back(p == -1 ? net.add_root(static_cast<int>(g)) : net.add_child(p, static_cast<int>(g)));
        }
        return nodes;
    }

    // Answers the file's text without its header and keeps what was printed in stdout_text.
    std::string dump(std::list<const char *> words)
    {
        testing::internal::CaptureStdout();
        try
        {
            asm_dump_re_network(&words);
        }
        catch (...)
        {
            // The capture has to be ended before the exception goes on, since a capture left open
            // would swallow later output and clash with the next one.
            stdout_text = testing::internal::GetCapturedStdout();
            throw;
        }
        stdout_text = testing::internal::GetCapturedStdout();
        return body(file_text(words));
    }

    std::string file_text(const std::list<const char *> &words) const
    {
        // Works out the name from the second word alone. A dump that falls back to software
        // coordinates writes a plain .asmre file, so tests of that case read the file by its own
        // name.
        const std::string mode = words.size() >= 2 ? *std::next(words.begin()) : "";
        const std::string ext = mode == "sch" ? "sch.asmre" : mode == "mcfd" ? "mcfd.asmre" : "asmre";
        return kvtest::read_file(outdir.path() / (chip_name() + "." + ext));
    }

    // Gives tests the place to set names of the routing elements, which show up in brackets after
    // the software label.
    DYGR_ROUTE_INFO &route() { return *device->get_die_info()->get_dygr_die_info()->get_route_info(); }
    DEV_DIE_INFO &die() { return *device->get_die_info(); }
    // The source id's label: out[0] by the mode's names.
    std::string label_of_source(const std::string &mode) { return mode == "mcfs" ? "2002:X1Y1I0" : die().get_gid_ic_name(out[0], 1); }

    // The name is "die0" once load has run.
    std::string chip_name() const { return chip->get_chip()->get_name(); }

    // The text after the header's lines (and the empty line that may end it).
    static std::string body(const std::string &text)
    {
        // Each header line starts with "-- ", so the skipping stops at the first record.
        size_t pos = 0;
        while (text.compare(pos, 3, "-- ") == 0)
            pos = text.find('\n', pos) + 1;
        // Skips one empty line at most: the header ends with one in some modes and without in
        // others, and records compare equal either way.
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
    // Not owned: it is the device manager's current device and is replaced by the next scene's
    // load.
    DEV_DEVICE *device = nullptr;
    DEV_PART_ENUM part = DEV_PART_INVALID;
    // Index 0 to 3 stands for LABs a to d, in lab, out and in alike.
    uint32_t lab[4] = {};
    uint32_t out[4] = {};
    uint32_t in[4] = {};
    uint32_t w[4] = {};
    uint32_t io = 0;
    uint32_t io_in = 0;
    // Output of the last dump, also set when that dump threw.
    std::string stdout_text;
};


// The netlist most cases share: a drives b, c and d; the input terminals of
// b, c and d are mapped to their LABs' "datain[0]" ports.
struct FANOUT
{
    // Atoms of the scene's netlist, valid only as long as the scene.
    CDB_ATOM_NODE *a;
    CDB_ATOM_NODE *b;
    CDB_ATOM_NODE *c;
    CDB_ATOM_NODE *d;
};

// Needs load first, which makes the netlist. The output of a gets no port-map entry, so its source
// id is the element at its own location, out[0], until a test maps it.
FANOUT make_fanout(ASMRE_SCENE &s)
{
    FANOUT n{s.atom("a", 0), s.atom("b", 1), s.atom("c", 2), s.atom("d", 3)};
    // One output terminal drives the three loads, so a dump has one source with up to three sinks.
    // A load is named only at the hop that reaches its port.
    for (CDB_ATOM_NODE *load : {n.b, n.c, n.d})
        wire(n.a->get_first_valid_oterm(), load->get_first_valid_iterm());
    // Gives b the sink id in[1]; the next two lines do the same for c with in[2] and d with in[3].
    ASMRE_SCENE::map_port(n.b->get_first_valid_iterm(), ASMRE_SCENE::port_value(1, 0));
    ASMRE_SCENE::map_port(n.c->get_first_valid_iterm(), ASMRE_SCENE::port_value(2, 0));
    ASMRE_SCENE::map_port(n.d->get_first_valid_iterm(), ASMRE_SCENE::port_value(3, 0));
    return n;
}

using CHAIN = ASMRE_SCENE;

// A hop reads "number,kind:XxYyI0 graph", numbered from 1 after the source. The number is the
// depth below the source, so siblings share it: the three children of w1 are each hop 2, on the
// line or on a branch line.
TEST(AsmAsmreDump, TreesAreWrittenHopByHop)
{
    struct CASE
    {
        const char *name;
        // Builds the trees; it runs after load and make_fanout.
        std::function<void(ASMRE_SCENE &)> networks;
        std::string body;
    };
    const std::string src = "a --> DATAOUT : 2002:X1Y1I0";
    const std::vector<CASE> cases = {
        {"three children: the first continues the line, the others start branch lines",
         [](ASMRE_SCENE &s) {
             // n[1] is the node of w[0], so the three chains that follow are its children.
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
             // The last CRF node and the FCD root carry the same id, w[1]. It is written once, as
             // hop 2, and the FCD tree goes on with hop 3.
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.w[2], s.in[2]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF -> 3,1:X6Y1I0 DYGR_SUBGRAPH_FCD"
               " -> 4,2001:X5Y1I0 DYGR_SUBGRAPH_FCD c : DATAIN\n"},
        {"trees of two networks continue a leaf one after the other, by node index",
         [](ASMRE_SCENE &s) {
             // The unrelated root w[3] takes the first node of the BLC network and pushes the root
             // w[1] to a higher index than it has in the FCD network. That is why the FCD branch
             // comes first although BLC was filled earlier; both start again at hop 3.
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.w[3]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.w[1], s.in[1]});
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.w[2], s.in[2]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF -> 3,1:X6Y1I0 DYGR_SUBGRAPH_FCD"
               " -> 4,2001:X5Y1I0 DYGR_SUBGRAPH_FCD c : DATAIN -> 3,2001:X3Y1I0 DYGR_SUBGRAPH_BLC b : DATAIN\n"},
        {"a root of the source id in two networks at one node index is written once, CRF first",
         [](ASMRE_SCENE &s) {
             // The two roots are the first nodes of their networks and so share an index. The BLC
             // tree is left out, and with it the sink d.
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.out[0], s.in[3]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF\n"},
        {"a second root of the source id starts a new line with a tab",
         [](ASMRE_SCENE &s) {
             // Here w[3] takes the first BLC node, so the root of the source id has another index
             // than the CRF one. It counts as a second root and gets a line of its own, with hops
             // from 1.
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.w[3]});
             CHAIN::chain(*s.chip->get_blc_re_network(), {s.out[0], s.in[3]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF\n\t -> 1,2001:X7Y1I0 DYGR_FULL_GRAPH d : DATAIN\n"},
        {"a leaf leading back into a tree on the current path ends there",
         [](ASMRE_SCENE &s) {
             // The FCD tree ends in out[0], the root of the CRF tree already being written.
             // Following it again would never end, so the dump prints hop 3 and stops.
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.out[0]});
         },
         src + " -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,1:X4Y1I0 DYGR_SUBGRAPH_CRF -> 3,2002:X1Y1I0 DYGR_FULL_GRAPH\n"},
        {"a source id without trees writes nothing", [](ASMRE_SCENE &) {}, ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene per case, since the trees of one case would be added to those of the next.
        ASMRE_SCENE s;
        s.load();
        make_fanout(s);
        c.networks(s);
        EXPECT_EQ(s.dump({"pre_asm", "mcfs"}), c.body);
    }
}

// Expects one record per driver, in the order in which the atoms were added: u, x, p, a. The net
// from b to the pin has no record of its own but ends the line that reaches b.
TEST(AsmAsmreDump, UnroutedAndPinRecords)
{
    ASMRE_SCENE s;
    s.load();
    // Atoms on a wire's location have no block port: their source is none.
    const auto unplaced_pair = [&](const std::string &from, int out_type, const std::string &to, int in_type) {
        // Created without terminals, so that the pair gets just the port types asked for.
        CDB_ATOM_NODE *u = add_atom(*s.netlist, from, CDB_ATOM_TYPE_LUT, 0, 0);
        CDB_ATOM_NODE *v = add_atom(*s.netlist, to, CDB_ATOM_TYPE_LUT, 0, 0);
        // A wire's id as location gives the terminals no routing element. The carry pair (COUT to
        // CIN) is then written without a remark, while DATAOUT to CIN is marked as having no
        // routing.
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
    // Ties the pad to the I/O block's id, the location of both p and q, so the two atoms resolve
    // to the same pad.
    pad->set_int_data(0, static_cast<int>(s.io));
    // The 7 is the package pin, the same number under which the pin's name is stored below.
    // Together with the cell name it gives "io_cell_0 : USER_PIN_7".
    pad->set_int_data(1, 7);
    pad->set_string_data(14, "io_cell_0");
    s.device->get_pkg_info()->set_pin_string_data(7, 0, "USER_PIN_7");
    // No input and one output: p can only drive. Further down, q is the reverse and can only be
    // driven.
    CDB_ATOM_NODE *p = add_atom(*s.netlist, "p", CDB_ATOM_TYPE_IO_PAD, 0, 1);
    p->set_location_index(static_cast<int32_t>(s.io));
    CDB_ATOM_NODE *b = s.atom("b", 1);
    CDB_ATOM_NODE *q = add_atom(*s.netlist, "q", CDB_ATOM_TYPE_IO_PAD, 1, 0);
    q->set_location_index(static_cast<int32_t>(s.io));
    wire(p, b);
    wire(b, q);
    // Maps the input driven by p; the record of p names it as "b : DATAIN".
    ASMRE_SCENE::map_port(b->get_first_valid_iterm(), ASMRE_SCENE::port_value(1, 0));
    // A routed net from a into b shows b's pin tail.
    CDB_ATOM_NODE *a = s.atom("a", 0);
    // The first input of b is already driven by p, so b gets a second one at index 1, mapped to
    // the same LAB port in[1].
    wire(a->get_first_valid_oterm(), b->add_iterm(DB_INPUT_PORT_TYPE_DATAIN));
    ASMRE_SCENE::map_port(b->get_input_term(1), ASMRE_SCENE::port_value(1, 0));
    // There is no edge from w[0] to in[1] in the device, so the second hop prints DYGR_FULL_GRAPH.
    CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.in[1]});

    EXPECT_EQ(s.dump({"pre_asm", "mcfs"}),
              "u --> COUT v : CIN\n"
              "x --> DATAOUT y : CIN NO ROUTING BETWEEN TWO NODES<DEBUG>\n"
              "io_cell_0 : USER_PIN_7 --> b : DATAIN\n"
              "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,2001:X3Y1I0 DYGR_FULL_GRAPH b : DATAIN"
              " --> io_cell_0 : USER_PIN_7\n");
}

// One routed hop a.out -> w1 (CRF) -> in[3] (BLC) with d as its sink.
void one_route(ASMRE_SCENE &s)
{
    // Call after load. The tree ends at in[3], so d is the only load reached, and b and c do not
    // appear in the record.
    make_fanout(s);
    CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.in[3]});
}

// Returns the header with its date masked, so the rest can be compared as a whole.
std::string header_lines(const std::string &text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size() && text.compare(pos, 3, "-- ") == 0)
    {
        const size_t end = text.find('\n', pos) + 1;
        std::string line = text.substr(pos, end - pos);
        // The date differs from run to run, so only the presence and place of its line are
        // checked.
        if (line.rfind("-- Generated on ", 0) == 0)
            line = "-- Generated on <date>\n";
        out += line;
        pos = end;
    }
    // Keeps the closing empty line visible in the result: whether the header has one depends on
    // the mode and on the device's data.
    if (pos < text.size() && text[pos] == '\n')
        out += "\n";
    return out;
}

// The second word chooses coordinates, file extension and the design line together; the third is
// read as a number.
TEST(AsmAsmreDump, ArgumentWordsChooseModesFileAndHeader)
{
    struct CASE
    {
        std::list<const char *> words;
        // Sets the three file names in the device's basic data. Without datum 8, "mcfd" falls back
        // to software coordinates and the plain extension.
        bool mcfs_to_mcfd;
        // Number expected from the third word: -1 when it is missing, 12 for " +12abc" (a leading
        // blank and trailing letters are allowed), 0 for "x", and 2147483647 for 99999999999,
        // which does not fit an int.
        std::string handle_line;
        std::string file;
        // Complete header text, including the closing empty line where one is due.
        std::string header;
    };
    const std::string fixed = "-- Korvane Assembler Routing Information\n";
    const std::string tail = "-- 26.1.0 Build 100\n-- Generated on <date>\n";
    const std::vector<CASE> cases = {
        {{"pre_asm", "mcfs"}, false, "-1", "die0.asmre",
         fixed + "-- Based on SOFTWARE Coordinates\n" + tail + "-- Design \"die0\"\n-- Device: DRV45F1152I5\n\n"},
        {{"pre_asm_with_2d_bits", "sch", "3"}, true, "3", "die0.sch.asmre",
         fixed + "-- Based on IC DESIGN *Schematic* Coordinates\n" + tail +
             "-- Design \"die0.sch\"\n-- Device: DRV45F1152I5\n-- MCF File: m.mcf\n-- RBA File: r.rba\n"
             "-- MCFS_TO_MCFD File: s2d.map\n"},
        {{"pre_asm", "mcfd", " +12abc"}, true, "12", "die0.mcfd.asmre",
         fixed + "-- Based on IC DESIGN Coordinates\n" + tail +
             "-- Design \"die0.mcfd\"\n-- Device: DRV45F1152I5\n-- MCF File: m.mcf\n-- RBA File: r.rba\n"
             "-- MCFS_TO_MCFD File: s2d.map\n"},
        // Datum 8 in software coordinates: no file line and no empty line.
        {{"pre_asm", "mcfs", "99999999999"}, true, "2147483647", "die0.asmre",
         fixed + "-- Based on SOFTWARE Coordinates\n" + tail +
             "-- Design \"die0\"\n-- Device: DRV45F1152I5\n-- MCF File: m.mcf\n-- RBA File: r.rba\n"},
        // Without the datum IC design coordinates fall back to software ones.
        {{"pre_asm", "mcfd", "x"}, false, "0", "die0.asmre",
         fixed + "-- Based on SOFTWARE Coordinates\n" + tail + "-- Design \"die0\"\n-- Device: DRV45F1152I5\n\n"},
        // Words compare exactly, case included.
        {{"Pre_asm", "MCFS", "-7"}, true, "-7", "die0.asmre",
         fixed + "-- Based on SOFTWARE Coordinates\n" + tail +
             "-- Design \"die0\"\n-- Device: DRV45F1152I5\n-- MCF File: m.mcf\n-- RBA File: r.rba\n"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.file + " " + c.handle_line);
        ASMRE_SCENE s;
        s.load();
        if (c.mcfs_to_mcfd)
        {
            // Set after load, because the data belong to the device load has just created.
            DEV_BASIC_INFO *basic = s.device->get_basic_info();
            basic->set_string_data(4, "m.mcf");
            basic->set_string_data(6, "r.rba");
            basic->set_string_data(8, "s2d.map");
        }
        one_route(s);
        s.dump(c.words);
        // One search for the joined lines also checks their order. The printed path has no
        // extension, even when the file written is die0.sch.asmre.
        EXPECT_NE(s.stdout_text.find("_____DBG_____ Calling asm_dump_re_network()\n"
                                     "outside dump bits and device_handle from tcl is " +
                                     c.handle_line + "\nasmre dump directory is " + s.outdir.str() + "\n" +
                                     (s.outdir.path() / "die0").string() + "\n"),
                  std::string::npos)
            << s.stdout_text;
        // Read by the case's own file name, since file_text would look for die0.mcfd.asmre in the
        // fallback case.
        const std::string text = kvtest::read_file(s.outdir.path() / c.file);
        EXPECT_EQ(header_lines(text), c.header);
        // Only the chosen file is written.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.outdir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// Two behaviours at the edges: fewer than two words are an internal error, and an empty output
// folder sends the file to the compile's own folder.
TEST(AsmAsmreDump, ExportRefusesMissingWordsAndWritesBesideTheDesignWithoutOutputFolder)
{
    ASMRE_SCENE s;
    s.load();
    one_route(s);
    std::list<const char *> one{"pre_asm"};
    EXPECT_INTERNAL_ERROR(s.dump(one), "str_list->size() >=2");

    gen_set_project_output_directory(std::string());
    std::list<const char *> words{"pre_asm", "mcfs"};
    // The export is called directly because the scene's dump helper reads the result from outdir,
    // where no file is written this time.
    testing::internal::CaptureStdout();
    const bool dumped = asm_dump_re_network(&words);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dumped);
    const std::filesystem::path beside = s.f.dir.path() / "die0.asmre";
    EXPECT_NE(kvtest::read_file(beside).find("a --> DATAOUT : 2002:X1Y1I0"), std::string::npos);
    // Lies in the compile's folder and not in outdir, so it is removed by hand.
    std::filesystem::remove(beside);
}

// A dump that cannot be written is an error naming the file and a failed
// call, not the end of the process; the earlier file stays whole and no
// temporary file is left.
TEST(AsmAsmreDump, AFileThatCannotBeWrittenIsNamedAndTheOldOneStays)
{
    // The first dump succeeds and leaves the file that both failing dumps must not touch.
    ASMRE_SCENE s;
    s.load();
    one_route(s);
    const std::string old_text = s.dump({"pre_asm", "mcfs"});
    ASSERT_FALSE(old_text.empty());
    const std::string file = (s.outdir.path() / (s.chip_name() + ".asmre")).string();
    // The whole text, header included, so that even a rewritten header would be noticed.
    const std::string old_file = kvtest::read_file(file);
    // A file where the output folder should be.
    kvtest::write_file(s.outdir.path() / "not_a_folder", "x");
    struct CASE
    {
        const char *name;
        // Output folder for the case; the first one names a plain file.
        std::string folder;
        // Largest file size in bytes, 0 for no limit. The header's first two lines alone take 41 +
        // 33 = 74 bytes, so 64 stops the dump whatever its records are.
        unsigned long long limit;
        std::string error;
    };
    const std::vector<CASE> cases = {
        {"output folder is a file", s.outdir.str() + "/not_a_folder", 0,
         "Error (115041): Cannot write the file \"" + s.outdir.str() + "/not_a_folder/" + s.chip_name() +
             ".asmre\": Not a directory"},
        {"full disk", s.outdir.str(), 64,
         "Error (115041): Cannot write the file \"" + file + "\": File too large"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Messages of the case before are dropped, so the comparison below also shows that exactly
        // one was posted.
        msg_clear_recorded();
        gen_set_project_output_directory(c.folder);
        std::list<const char *> words{"pre_asm", "mcfs"};
        testing::internal::CaptureStdout();
        // Starts as true, so the expectation of false is met only by the call's answer.
        bool dumped = true;
        {
            // Created only when the case has a limit, and gone at the end of the block, before the
            // test captures, reads or writes anything else.
            std::unique_ptr<kvtest::SCOPED_FILE_SIZE_LIMIT> limit;
            if (c.limit != 0)
                limit = std::make_unique<kvtest::SCOPED_FILE_SIZE_LIMIT>(c.limit);
            dumped = asm_dump_re_network(&words);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(dumped);
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{c.error});
        EXPECT_EQ(kvtest::read_file(file), old_file);
        // The listing would show a temporary file left behind by a failed dump; only the old dump
        // and the dummy file may be there.
        EXPECT_EQ(kvtest::folder_entries(s.outdir.path()),
                  (std::vector<std::string>{s.chip_name() + ".asmre", "not_a_folder"}));
    }
    gen_set_project_output_directory(s.outdir.str());
}

// Modes, handle and file belong to one call: nothing chosen for the first may leak into the
// second.
TEST(AsmAsmreDump, EachCallWritesItsOwnFileWithItsOwnModes)
{
    ASMRE_SCENE s;
    s.load();
    // Lets the "sch" call below use schematic names; without this datum it would fall back.
    s.device->get_basic_info()->set_string_data(8, "s2d.map");
    one_route(s);
    // Name 2 is the schematic one. Only w1 gets it, so the source and the port print empty labels
    // in the second dump.
    s.device->get_die_info()->set_gid_ic_name(s.w[0], 2, "sw1");
    BITS_ACCESSOR *acc = new BITS_ACCESSOR;
    set_and_get_asm_kasm_accessor(acc, true);
    s.device->get_die_info()->get_dygr_die_info()->get_route_asm_info()->add_edge_bits(s.out[0], s.w[0], {77});

    const std::string first = s.dump({"pre_asm_with_bits", "mcfs", "5"});
    EXPECT_EQ(first, "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF (b: 77:0)"
                     " -> 2,2001:X7Y1I0 DYGR_SUBGRAPH_BLC d : DATAIN\n");
    // Checks that the third word went through to the bit lookup and not just to the printed text.
    EXPECT_EQ(acc->last_handle, 5);
    // Taken before the second call, to show that the call leaves the first file as it was.
    const std::string first_file = s.file_text({"pre_asm", "mcfs"});
    // The second call: other modes, another file, no bits, its own handle.
    const std::string second = s.dump({"pre_asm", "sch", "6"});
    // No bits here, although the accessor and the edge bits are still in place: the first word
    // alone switches them on.
    EXPECT_EQ(second, "a --> DATAOUT :  -> 1,SCH:sw1 DYGR_SUBGRAPH_CRF -> 2, DYGR_SUBGRAPH_BLC d : DATAIN\n");
    const std::string second_file = s.file_text({"pre_asm", "sch"});
    // First and last occurrence coincide, so the header was written once.
    EXPECT_EQ(second_file.find("-- Korvane Assembler Routing Information"),
              second_file.rfind("-- Korvane Assembler Routing Information"));
    EXPECT_EQ(s.file_text({"pre_asm", "mcfs"}), first_file);
    // A third call dumps the current compile's networks (here emptied).
    s.chip->get_crf_re_network()->clear();
    // Same modes and file as the first dump: the earlier content is replaced, and a source without
    // trees writes no record.
    EXPECT_EQ(s.dump({"pre_asm", "mcfs"}), "");
}

TEST(AsmAsmreDump, LabelsInTheThreeCoordinateModes)
{
    struct CASE
    {
        const char *name;
        const char *mode;
        // Sets the names of the case, after the route has been built and before the dump.
        std::function<void(ASMRE_SCENE &)> names;
        // Expected label of the first hop, without its hop number.
        std::string w1_label;
        // Expected label of the second hop, the input port of d.
        std::string port_label;
    };
    // Asked from the library because this element is written in its own way, with blanks inside
    // the bracket.
    const int generic = dsym_get_generic_dev_element_enum();
    // A software label gains a bracket with the element's name and the IC name when one is set;
    // for a BLC port the bracket also names the block's instance, as in "lab_d:din[0]". Name 1 is
    // the IC design name and name 2 the schematic one. In "sch" mode an element with only name 1
    // prints that, without the "SCH:" prefix.
    const std::vector<CASE> cases = {
        {"software names without IC names", "mcfs", [](ASMRE_SCENE &) {}, "1:X2Y1I0", "2001:X7Y1I0"},
        {"IC name with an index", "mcfs",
         [](ASMRE_SCENE &s) { s.route().set_icname(KV_RE_WIRE, 2, 279, "w", "ab[12]"); }, "1:X2Y1I0 (LAB_LINE_RE:ab[12])",
         "2001:X7Y1I0"},
        {"IC name without an index", "mcfs", [](ASMRE_SCENE &s) { s.route().set_icname(KV_RE_WIRE, 2, 279, "w", "ab"); },
         "1:X2Y1I0 (LAB_LINE_RE:ab)", "2001:X7Y1I0"},
        {"the generic element", "mcfs",
         [generic](ASMRE_SCENE &s) { s.route().set_icname(KV_RE_WIRE, 2, generic, "w", "g[3]"); },
         "1:X2Y1I0 ( DEV_ELEMENT_GENERIC :g[3])", "2001:X7Y1I0"},
        {"a BLC port names its block's instance", "mcfs",
         [](ASMRE_SCENE &s) { s.route().set_icname(KV_RE_LAB_IN, 7, 279, "p", "din[0]"); }, "1:X2Y1I0",
         "2001:X7Y1I0 (LAB_LINE_RE:lab_d:din[0])"},
        {"IC design names", "mcfd",
         [](ASMRE_SCENE &s) {
             s.die().set_gid_ic_name(s.w[0], 1, "icw1");
             s.die().set_gid_ic_name(s.in[3], 1, "icd");
         },
         "icw1", "icd"},
        {"schematic names, and the IC design name without one", "sch",
         [](ASMRE_SCENE &s) {
             s.die().set_gid_ic_name(s.w[0], 2, "schw1");
             s.die().set_gid_ic_name(s.in[3], 1, "icd");
         },
         "SCH:schw1", "icd"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASMRE_SCENE s;
        s.load();
        // Set for each case, since "mcfd" and "sch" need it; the expected "mcfs" labels do not
        // depend on it.
        s.device->get_basic_info()->set_string_data(8, "s2d.map");
        one_route(s);
        c.names(s);
        EXPECT_EQ(s.dump({"pre_asm", c.mode}), "a --> DATAOUT : " + s.label_of_source(c.mode) + " -> 1," + c.w1_label +
                                                    " DYGR_SUBGRAPH_CRF -> 2," + c.port_label +
                                                    " DYGR_SUBGRAPH_BLC d : DATAIN\n");
    }
}

// An element that belongs to a pad is labelled by the pad's own name in the IC design modes, and a
// pad without that name is refused rather than printed blank.
TEST(AsmAsmreDump, PadsAreLabelledByTheirIcDesignName)
{
    ASMRE_SCENE s;
    s.load();
    s.device->get_basic_info()->set_string_data(8, "s2d.map");
    DEV_PAD_INFO *pads = s.device->get_pad_info();
    DEV_PAD *pad = pads->get_pad(pads->get_pad_id_by_global_id(static_cast<int32_t>(s.io)));
    // Moves the pad from the I/O block to w[0], so the first hop of the route counts as a pad.
    pad->set_int_data(0, static_cast<int>(s.w[0]));
    make_fanout(s);
    CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]});
    EXPECT_INTERNAL_ERROR(s.dump({"pre_asm", "sch"}), "dev_pad->is_valid_string_enum(DEV_PAD_STRING_IC_DESIGN_NAME)");
    // The name whose absence caused the error above; the same route can now be dumped.
    pad->set_string_data(6, "PAD_IC_0");
    EXPECT_EQ(s.dump({"pre_asm", "mcfd"}), "a --> DATAOUT :  -> 1,PAD_IC_0 DYGR_SUBGRAPH_CRF\n");
}

// Each bit prints its address and the value the accessor reads. In two dimensions the flat address
// is split by the row width: with 100, 250 becomes (2,50) and 1234 becomes (12,34). Only 1234 is
// in ones, so it alone prints 1.
TEST(AsmAsmreDump, HopBits)
{
    struct CASE
    {
        const char *name;
        const char *bits_word;
        // Bits of the hop from the source to w1.
        std::vector<int> crf_bits;
        // Bits of the hop from w1 to the port of d. The expected text has no place for them, so
        // any output for this hop fails the case.
        std::vector<int> blc_bits;
        unsigned width;
        // Starts with a blank for flat addresses but not for two-dimensional ones, just as the
        // dump writes them.
        std::string crf_text;
    };
    const std::vector<CASE> cases = {
        {"flat address and value", "pre_asm_with_bits", {77, 1234}, {}, 100, " (b: 77:0) (b: 1234:1)"},
        {"two-dimensional addresses", "pre_asm_with_2d_bits", {250, 1234}, {}, 100, "(b: (2,50):0)(b: (12,34):1)"},
        {"addresses that name no bit are skipped", "pre_asm_with_bits", {-6, 268435450}, {}, 100, ""},
        {"a BLC hop has no bits", "pre_asm_with_bits", {}, {77}, 100, ""},
        {"no bits without a bits mode", "pre_asm", {77}, {77}, 100, ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASMRE_SCENE s;
        s.load();
        one_route(s);
        BITS_ACCESSOR *acc = new BITS_ACCESSOR;
        acc->ones = {1234};
        acc->width = c.width;
        set_and_get_asm_kasm_accessor(acc, true);
        // Edge bits are stored in the device's routing data, so they can be set only after load.
        DYGR_ROUTE_ASM_INFO *asm_info = s.device->get_die_info()->get_dygr_die_info()->get_route_asm_info();
        asm_info->add_edge_bits(s.out[0], s.w[0], c.crf_bits);
        asm_info->add_edge_bits(s.w[0], s.in[3], c.blc_bits);
        EXPECT_EQ(s.dump({c.bits_word, "mcfs"}), "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF" +
                                                     c.crf_text +
                                                     " -> 2,2001:X7Y1I0 DYGR_SUBGRAPH_BLC d : DATAIN\n");
    }
}

// Two failures stop the dump: a row width of 0, by which no address could be divided, and edge
// bits that cannot be loaded.
TEST(AsmAsmreDump, BitsFailuresAreInternalErrors)
{
    ASMRE_SCENE s;
    s.load();
    one_route(s);
    BITS_ACCESSOR *acc = new BITS_ACCESSOR;
    acc->width = 0;
    set_and_get_asm_kasm_accessor(acc, true);
    DYGR_ROUTE_ASM_INFO *asm_info = s.device->get_die_info()->get_dygr_die_info()->get_route_asm_info();
    // At least one bit is needed, as the row width matters only when an address is split.
    asm_info->add_edge_bits(s.out[0], s.w[0], {250});
    EXPECT_INTERNAL_ERROR(s.dump({"pre_asm_with_2d_bits", "mcfs"}), "row_width != 0");
    // The flat mode is enough here, because the bits have to be loaded for either form.
    asm_info->set_load_failure(true);
    EXPECT_INTERNAL_ERROR(s.dump({"pre_asm_with_bits", "mcfs"}), "Unable to load dygr_route_asm_info\n");
    // The flag sits in the device's data, so it is cleared when the test is done with it.
    asm_info->set_load_failure(false);
}

// The same emulator is installed for both families, but only family 28 gets annotations. The run
// with 15 shows that the family decides, not the presence of an emulator.
TEST(AsmAsmreDump, HopAnnotationsFromTheEmulator)
{
    for (int family : {28, 15})
    {
        SCOPED_TRACE(family);
        ASMRE_SCENE s;
        s.load();
        s.device->get_basic_info()->set_family_enum(static_cast<DEV_FAMILY_ENUM>(family));
        one_route(s);
        auto emulator = std::make_shared<DYGR_KDL::EMULATOR>();
        const int in_port = emulator->add_port("mux_w1", "i3");
        const int out_port = emulator->add_port("mux_w1", "o");
        // Both ports are given, so the hop shows the edge name, then the input and the output
        // port.
        emulator->add_edge(s.out[0], s.w[0], "E17", in_port, out_port);
        // With -1 for both ports the hop shows the edge name alone.
        emulator->add_edge(s.w[0], s.in[3], "E18", -1, -1);
        DYGR_KDL::EMULATOR::install(s.device, emulator);
        const std::string annotated = family == 28 ? " : E17 : input = i3 : output = o" : "";
        const std::string second = family == 28 ? " : E18" : "";
        EXPECT_EQ(s.dump({"pre_asm", "mcfs"}), "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF" + annotated +
                                                   " -> 2,2001:X7Y1I0 DYGR_SUBGRAPH_BLC" + second + " d : DATAIN\n");
    }
}

// Which source annotates a hop depends on the emulator's mode and on whether a translator is
// installed; the cases cover mode 0 with and without one, and mode 1 with one.
TEST(AsmAsmreDump, HopAnnotationsInTheGraphLanguage)
{
    struct CASE
    {
        const char *name;
        int emulator_mode;
        bool translator;
        std::string first;
        // Empty where the emulator annotates, since it knows only the first hop's edge.
        std::string second;
    };
    const std::vector<CASE> cases = {
        {"mode 0 with a translator: its edges and single names", 0, true, " : mux_a : input = in0", " : wire_b : output = o2"},
        {"mode 0 without a translator: the emulator's edges", 0, false, " : E17 : input = i3 : output = o", ""},
        {"mode 1: the emulator's edges even with a translator", 1, true, " : E17 : input = i3 : output = o", ""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASMRE_SCENE s;
        s.load();
        // Family 28 is needed in each case, as the test above shows no annotations for family 15.
        s.device->get_basic_info()->set_family_enum(static_cast<DEV_FAMILY_ENUM>(28));
        one_route(s);
        auto emulator = std::make_shared<DYGR_KDL::EMULATOR>();
        emulator->set_mode(c.emulator_mode);
        emulator->add_edge(s.out[0], s.w[0], "E17", emulator->add_port("mux_w1", "i3"), emulator->add_port("mux_w1", "o"));
        DYGR_KDL::EMULATOR::install(s.device, emulator);
        if (c.translator)
        {
            auto translator = std::make_shared<DYGR_KDL_TRANSLATOR>();
            // The translator's edges are stored under the mapped numbers: out[0], w[0] and in[3]
            // become 100, 101 and 102, the ids used in the add_edge calls below.
            translator->map_gid(s.out[0], 100);
            translator->map_gid(s.w[0], 101);
            translator->map_gid(s.in[3], 102);
            KDL::ITRANSLATE &kdl = *translator->get_kdl_translator();
            // Port numbers are looked up in this module, so number 0 gives in0 and not the m4_in0
            // of module 4.
            kdl.set_current_module(3);
            for (int index : {0, 1})
            {
                kdl.symbol_tables().add_input(3, index, "in" + std::to_string(index));
                kdl.symbol_tables().add_output(3, index, "o" + std::to_string(index));
            }
            kdl.symbol_tables().add_output(3, 2, "o2");
            // Names of another module are not the current module's.
            kdl.symbol_tables().add_input(4, 0, "m4_in0");
            // Two outputs: no output piece; two inputs: no input piece.
            kdl.edge_query().add_edge(100, 101, {NS_SYMBOL::SYM("mux_a"), {0}, {0, 1}});
            // A side is printed only when it has exactly one port. Inputs 0 and 1 are left out
            // here and output 2 gives "output = o2"; the edge above is the reverse, with input 0
            // printed as in0.
            kdl.edge_query().add_edge(101, 102, {NS_SYMBOL::SYM("wire_b"), {0, 1}, {2}});
            DYGR_KDL_TRANSLATOR::install(s.device, translator);
        }
        EXPECT_EQ(s.dump({"pre_asm", "mcfs"}), "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF" + c.first +
                                                   " -> 2,2001:X7Y1I0 DYGR_SUBGRAPH_BLC" + c.second + " d : DATAIN\n");
    }
}

// The same trees can start at a different id, depending on the port-map entries of the terminal
// and on the family. port_value(1, 1) is the output of LAB b, so a source label at X3 shows that
// the entry was used, and one at X1 that the atom's own id was.
TEST(AsmAsmreDump, TerminalIds)
{
    struct CASE
    {
        const char *name;
        // Family set in the device's data for the case.
        int family;
        std::function<void(ASMRE_SCENE &, FANOUT &)> setup;
        std::string body;
    };
    const std::vector<CASE> cases = {
        {"family 15: one entry, own id an FCD root only: the own id", 15,
         [](ASMRE_SCENE &s, FANOUT &n) {
             // The entry points at out[1], while the atom itself sits at out[0]. Both ids get a
             // tree below, so the printed one tells which id won.
             ASMRE_SCENE::map_port(n.a->get_first_valid_oterm(), ASMRE_SCENE::port_value(1, 1));
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.out[0], s.in[2]});
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[1], s.w[1]});
         },
         "a --> DATAOUT : 2002:X1Y1I0 -> 1,2001:X5Y1I0 DYGR_FULL_GRAPH c : DATAIN\n"},
        {"family 28 with the same data: the entry's id", 28,
         [](ASMRE_SCENE &s, FANOUT &n) {
             ASMRE_SCENE::map_port(n.a->get_first_valid_oterm(), ASMRE_SCENE::port_value(1, 1));
             CHAIN::chain(*s.chip->get_fcd_re_network(), {s.out[0], s.in[2]});
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[1], s.w[1]});
         },
         "a --> DATAOUT : 2002:X3Y1I0 -> 1,1:X4Y1I0 DYGR_FULL_GRAPH\n"},
        {"two entries: two source ids in entry order, a missing one unrouted", 15,
         [](ASMRE_SCENE &s, FANOUT &n) {
             // The order of these two calls is the order of the records: out[1] first, then the
             // value that finds no element.
             ASMRE_SCENE::map_port(n.a->get_first_valid_oterm(), ASMRE_SCENE::port_value(1, 1));
             // An input port asked for as an output: no block has it.
             ASMRE_SCENE::map_port(n.a->get_first_valid_oterm(), ASMRE_SCENE::port_value(1, 0));
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[1], s.w[1]});
         },
         "a --> DATAOUT : 2002:X3Y1I0 -> 1,1:X4Y1I0 DYGR_FULL_GRAPH\n"
         "a --> DATAOUT b : DATAIN NO ROUTING BETWEEN TWO NODES<DEBUG>\n"},
        {"equivalent values of an input terminal add sink ids", 15,
         [](ASMRE_SCENE &s, FANOUT &n) {
             // Of the two timing values, port_value(3, 0) gives b the sink id in[3] that d already
             // has. The hop reaching in[3] therefore names both, b before d.
             const CDB_ATOM_ITERM *t = n.b->get_first_valid_iterm();
             ASMRE_SCENE::map_port(t, ASMRE_SCENE::port_value(1, 0), U2B2_PORT_MAP_TYPE_TIMING);
             ASMRE_SCENE::map_port(t, ASMRE_SCENE::port_value(3, 0), U2B2_PORT_MAP_TYPE_TIMING);
             CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.in[3]});
         },
         "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF -> 2,2001:X7Y1I0 DYGR_SUBGRAPH_BLC b : DATAIN d : "
         "DATAIN\n"},
        {"without a port-map entry the own id is the source", 15,
         [](ASMRE_SCENE &s, FANOUT &) { CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]}); },
         "a --> DATAOUT : 2002:X1Y1I0 -> 1,1:X2Y1I0 DYGR_SUBGRAPH_CRF\n"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASMRE_SCENE s;
        s.load();
        s.device->get_basic_info()->set_family_enum(static_cast<DEV_FAMILY_ENUM>(c.family));
        // The fan-out comes before setup, so the entries of setup are added to those make_fanout
        // has made for b, c and d.
        FANOUT n = make_fanout(s);
        c.setup(s, n);
        EXPECT_EQ(s.dump({"pre_asm", "mcfs"}), c.body);
    }
}

TEST(AsmAsmreDump, TwoPortMapEntriesOnAnInputTerminalAreAnInternalError)
{
    ASMRE_SCENE s;
    s.load();
    FANOUT n = make_fanout(s);
    // c already has a top-level entry from make_fanout, and this adds a second of the same type.
    // An output may have several, but an input has to be unambiguous, so the dump is refused.
    ASMRE_SCENE::map_port(n.c->get_first_valid_iterm(), ASMRE_SCENE::port_value(3, 0));
    CHAIN::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0]});
    EXPECT_INTERNAL_ERROR(s.dump({"pre_asm", "mcfs"}),
                          "port_vector.empty() || std::next(port_vector.begin()) == port_vector.end()");
}
} // namespace
