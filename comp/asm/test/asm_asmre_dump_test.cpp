// The routing-element dump through its export: the file's name and place,
// the header, the records of routed, unrouted and pin terminals, labels in
// the three coordinate modes, bits and annotations, and the terminal ids.
#include <gtest/gtest.h>

#include <list>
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

    // The text after the header's device line (and its file lines).
    static std::string body(const std::string &text)
    {
        size_t pos = 0;
        for (;;)
        {
            if (text.compare(pos, 3, "-- ") != 0)
                break;
            pos = text.find('\n', pos) + 1;
        }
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

TEST(AsmAsmreDump, Probe)
{
    ASMRE_SCENE s;
    s.load();
    CDB_ATOM_NODE *a = s.atom("a", 0);
    CDB_ATOM_NODE *b = s.atom("b", 1);
    CDB_ATOM_NODE *c = s.atom("c", 2);
    CDB_ATOM_NODE *d = s.atom("d", 3);
    wire(a, b);
    wire(a->get_first_valid_oterm(), c->get_first_valid_iterm());
    wire(a->get_first_valid_oterm(), d->get_first_valid_iterm());
    ASMRE_SCENE::map_port(b->get_first_valid_iterm(), ASMRE_SCENE::port_value(1, 0));
    ASMRE_SCENE::map_port(c->get_first_valid_iterm(), ASMRE_SCENE::port_value(2, 0));
    ASMRE_SCENE::map_port(d->get_first_valid_iterm(), ASMRE_SCENE::port_value(3, 0));
    std::vector<int> crf = ASMRE_SCENE::chain(*s.chip->get_crf_re_network(), {s.out[0], s.w[0], s.w[1]});
    ASMRE_SCENE::chain(*s.chip->get_blc_re_network(), {s.in[3]}, -1);
    ASMRE_SCENE::chain(*s.chip->get_blc_re_network(), {s.w[1], s.in[1]});
    ASMRE_SCENE::chain(*s.chip->get_fcd_re_network(), {s.w[1], s.w[2], s.in[2]});
    const std::string text = s.dump({"pre_asm", "mcfs"});
    const DBCM_DEVICE *dbcm = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device();
    std::cout << "port text " << dbcm->get_port_text(ASMRE_SCENE::port_value(2, 0)) << " owner "
              << dbcm->get_port_owner_index(ASMRE_SCENE::port_value(2, 0)) << " nodes " << dbcm->get_tree()->get_num_nodes()
              << " model " << (dbcm->get_config_model() ? dbcm->get_config_model()->instances.size() : 99) << "\n";
    std::cout << s.stdout_text << "----\n" << s.file_text({"pre_asm", "mcfs"}) << "----\n";
}
} // namespace
