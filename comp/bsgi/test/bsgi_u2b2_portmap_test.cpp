// Port-map recipes: atom terminals onto block ports, the logical/physical
// record and the gid-to-terminal map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_network_device.h"
#include "bsgi_u2b2_portmap.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "portmapstore/u2b2_timing_util.h"

using namespace bsgitest;

namespace
{
// The network device with a port-map database of the test's, block nodes
// for every LAB and one node per atom mirrored from the design netlist.
struct PORTMAP_FIXTURE : NETWORK_FIXTURE
{
    PORTMAP_FIXTURE()
    {
        for (const char *uid : {"lab_a", "lab_b", "lab_c", "lab_d", "lab_e"})
        {
            BSG_NODE *node = netlist.create_node_if_needed(uid).first;
            for (const char *port : {"datain[0]", "datain[1]", "dataout", "auxout"})
            {
                std::string name;
                std::vector<int> bus;
                bsgi_parse_port_name(port, name, bus);
                node->add_port(new BSG_PORT(node, name, BSG_END_POINT::INPUT, bus));
            }
        }
        timing.reset(U2B2_TIMING_UTIL::create_util(&design->chip));
    }
    ~PORTMAP_FIXTURE() { u2b2_set_pdb_port_map(nullptr); }

    // An atom with its node in the block netlist ("in"/"out" ports carrying
    // the terminal's type and index).
    CDB_ATOM_NODE *atom(const std::string &name, int inputs, int outputs)
    {
        CDB_ATOM_NODE *a = kvfixtures::add_atom(*design->nl, name, CDB_ATOM_TYPE_OTHER, inputs, outputs);
        mirror(a);
        return a;
    }
    void mirror(const CDB_ATOM_NODE *a)
    {
        BSG_NODE *node = netlist.create_node_if_needed(a->get_hpath()).first;
        for (const CDB_ATOM_ITERM *t : a->iterms())
        {
            BSG_PORT *p = node->add_port(new BSG_PORT(node, "in", BSG_END_POINT::INPUT, {t->get_port_index()}));
            p->get_properties().set_int("db_input_port_type", t->get_port_type());
        }
        for (const CDB_ATOM_OTERM *t : a->oterms())
        {
            BSG_PORT *p = node->add_port(new BSG_PORT(node, "out", BSG_END_POINT::OUTPUT, {t->get_port_index()}));
            p->get_properties().set_int("db_output_port_type", t->get_port_type());
        }
    }
    void top(const CDB_ATOM_ITERM *t, std::initializer_list<const char *> ports)
    {
        for (const char *p : ports)
            db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*t), U2B2_PORT_MAP_TYPE_TOP_LEVEL, id(p));
    }
    void top(const CDB_ATOM_OTERM *t, std::initializer_list<const char *> ports)
    {
        for (const char *p : ports)
            db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*t), U2B2_PORT_MAP_TYPE_TOP_LEVEL, id(p));
    }
    void timing_ids(const CDB_ATOM_ITERM *t, std::initializer_list<const char *> ports)
    {
        for (const char *p : ports)
            db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*t), U2B2_PORT_MAP_TYPE_TIMING, id(p));
    }
    static int64_t id(const std::string &full)
    {
        const size_t colon = full.find(':');
        return port_id(full.substr(0, colon), full.substr(colon + 1));
    }
    // The generator for the block, once the database is complete.
    std::string run(const std::string &uid, const std::function<void(BSGI_U2B2_PORTMAP_RECIPE_GEN &)> &step)
    {
        use_db();
        BSG_RECIPE recipe("portmap " + uid);
        BSGI_U2B2_PORTMAP_RECIPE_GEN gen(netlist.lookup_node(uid), &recipe, timing.get());
        step(gen);
        return recipe.to_string();
    }

    // The stored port map is read once per design: read it anew.
    void use_db()
    {
        u2b2_set_pdb_port_map(&db);
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
    }

    BSG_NETLIST netlist;
    U2B2_PORT_MAP_DB db;
    std::unique_ptr<U2B2_TIMING_UTIL> timing;
};
} // namespace

TEST(BsgiU2b2Portmap, InputTerminalsOntoBlockPorts)
{
    PORTMAP_FIXTURE f;
    f.make_mapper({"lab_a", "lab_b", "lab_c", "lab_d", "lab_e"});
    const BSGI_LOGICAL_PHYSICAL_MAP lpm_owner;
    CDB_ATOM_NODE *drv = f.atom("u|drv", 0, 1);
    CDB_ATOM_NODE *lut = f.atom("u|lut", 3, 0);
    for (CDB_ATOM_ITERM *t : lut->iterms())
        kvfixtures::wire(drv->oterms().front(), t);
    const std::vector<CDB_ATOM_ITERM *> in = lut->iterms();
    // One entry and one timing id: a simple map. Three timing ids headed by
    // the entry: a net of three headed by the mapped port.
    f.top(in[0], {"lab_b:datain[1]"});
    f.timing_ids(in[0], {"lab_b:datain[1]"});
    f.top(in[1], {"lab_b:datain[0]"});
    f.timing_ids(in[1], {"lab_b:datain[0]", "lab_b:dataout", "lab_b:auxout"});
    // No entry and no pad: disconnected.
    const std::string text = f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(lut); });
    EXPECT_EQ(text, "RECIPE portmap lab_b\n"
                    "  SIMPLE_PORT_MAP u|lut:in[0] -> lab_b:datain[1]\n"
                    "  SIMPLE_PORT_MAP u|lut:in[1] -> lab_b:datain[0]\n"
                    "  CREATE_NET lab_b:datain[0] lab_b:dataout[0] lab_b:auxout[0]\n"
                    "  DISCONNECT_END_POINT u|lut:in[2]\n"
                    "  DELETE_NODE u|lut\n");
    // The first pair of an atom port stays.
    BSGI_LOGICAL_PHYSICAL_MAP &lpm = *BSGI_LOGICAL_PHYSICAL_MAP::get_instance();
    const BSG_PORT *atom_in1 = f.netlist.lookup_node("u|lut")->lookup_port("in", {1});
    ASSERT_NE(lpm.get_physical_port(atom_in1->debug_str()), nullptr);
    EXPECT_EQ(lpm.get_physical_port(atom_in1->debug_str())->get_path(), "lab_b:datain[0]");
    const BSG_PORT *aux = f.netlist.lookup_node("lab_b")->lookup_port("auxout", {0});
    EXPECT_EQ(lpm.get_logical_port(aux->debug_str()), atom_in1);
    EXPECT_EQ(lpm.get_logical_port("nothing"), nullptr);

    // An I/O pad atom is left alone.
    const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*f.design->nl, "p", CDB_PORT_DIRECTION_INPUT);
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(pin.pad); }),
              "RECIPE portmap lab_b\n");

    // Two entries for an input terminal.
    f.top(in[2], {"lab_b:datain[0]", "lab_b:datain[1]"});
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(lut); }),
                          "BSG does not support iterms with multiple top level port mappings");
    EXPECT_INTERNAL_ERROR(BSGI_LOGICAL_PHYSICAL_MAP second, "s_instance==NULL");
    // A block port that the block's node lacks is named, never mapped as a
    // null port.
    BSG_NODE *block = f.netlist.lookup_node("lab_b");
    block->delete_port(block->lookup_port("datain", {1}));
    EXPECT_INTERNAL_ERROR(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(lut); }),
                          "Block port lab_b:datain[1] is not a port of node lab_b");
}

TEST(BsgiU2b2Portmap, CrfEndsTakeThePlaceOfTheEntry)
{
    PORTMAP_FIXTURE f;
    // FCD: b.in1 -> b.in0, and b.in0 has a CRF node; c.in1 -> d.in1 with
    // lab_d outside the mapper.
    CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
    fcd.add_child(fcd.add_root(value_of(f.d.b.in1)), value_of(f.d.b.in0));
    fcd.add_child(fcd.add_root(value_of(f.d.c.in1)), value_of(f.d.d.in1));
    f.network(DYGR_GRAPH_TYPE_CRF).add_root(value_of(f.d.b.in0));
    f.network(DYGR_GRAPH_TYPE_CRF).add_root(value_of(f.d.d.in1));
    f.make_mapper({"lab_b", "lab_c"});
    const BSGI_LOGICAL_PHYSICAL_MAP lpm;
    CDB_ATOM_NODE *drv = f.atom("u|drv", 0, 1);
    CDB_ATOM_NODE *lut = f.atom("u|lut", 2, 0);
    for (CDB_ATOM_ITERM *t : lut->iterms())
        kvfixtures::wire(drv->oterms().front(), t);
    f.top(lut->iterms()[0], {"lab_b:datain[1]"});
    // A traced block outside the mapper: the entry's own port, kept alone
    // although two blocks were reached.
    f.top(lut->iterms()[1], {"lab_c:datain[1]"});
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(lut); }),
              "RECIPE portmap lab_b\n"
              "  SIMPLE_PORT_MAP u|lut:in[0] -> lab_b:datain[0]\n"
              "  SIMPLE_PORT_MAP u|lut:in[1] -> lab_c:datain[1]\n"
              "  DELETE_NODE u|lut\n");
    f.use_db();
    BSG_RECIPE recipe;
    BSGI_U2B2_PORTMAP_RECIPE_GEN gen(f.netlist.lookup_node("lab_b"), &recipe, f.timing.get());
    EXPECT_EQ(gen.collect_block_ports(U2B2_LOGICAL_PORT_FACTORY::create(*lut->iterms()[0])), 1);
    // With lab_d mapped too, the CRF end d.in1 stands for the entry.
    f.mapper->m_blocks.insert(BSGI_ICD_BLOCK_INSTANCE("lab_d"));
    EXPECT_EQ(gen.collect_block_ports(U2B2_LOGICAL_PORT_FACTORY::create(*lut->iterms()[1])), 1);
    EXPECT_EQ(gen.m_block_ports.size(), 1u) << "the CRF end d.in1 stands for the entry";
    EXPECT_EQ(gen.m_block_ports.begin()->get_full_name(), "lab_d:datain[1]");
}

TEST(BsgiU2b2Portmap, OutputOntoSeveralBlockOutputs)
{
    PORTMAP_FIXTURE f;
    const NETWORK_DEVICE &d = f.d;
    // BLC: b.out -> w1 -> c.in0; b.aux -> w2 -> d.in0.
    CDB_RE_NETWORK &blc = f.network(DYGR_GRAPH_TYPE_BLC);
    blc.add_child(blc.add_child(blc.add_root(value_of(d.b.out)), value_of(d.w1)), value_of(d.c.in0));
    blc.add_child(blc.add_child(blc.add_root(value_of(d.b.aux)), value_of(d.w2)), value_of(d.d.in0));
    f.make_mapper({"lab_b", "lab_c", "lab_d", "lab_e"});
    const BSGI_LOGICAL_PHYSICAL_MAP lpm;
    CDB_ATOM_NODE *src = f.atom("u|src", 0, 1);
    CDB_ATOM_NODE *c_load = f.atom("u|c_load", 1, 0);
    CDB_ATOM_NODE *d_load = f.atom("u|d_load", 1, 0);
    CDB_ATOM_NODE *e_load = f.atom("u|e_load", 1, 0);
    CDB_ATOM_OTERM *out = src->oterms().front();
    for (CDB_ATOM_NODE *load : {c_load, d_load, e_load})
        kvfixtures::wire(out, load->iterms().front());
    f.top(out, {"lab_b:dataout", "lab_b:auxout"});
    f.top(c_load->iterms().front(), {"lab_c:datain[0]"});
    f.top(d_load->iterms().front(), {"lab_d:datain[0]"});
    // Reached from neither output.
    f.top(e_load->iterms().front(), {"lab_e:datain[0]"});
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(src); }),
              "RECIPE portmap lab_b\n"
              "  EDGE_PORT_MAP u|src:out[0] u|d_load:in[0] -> lab_b:auxout[0]\n"
              "  EDGE_PORT_MAP u|src:out[0] u|c_load:in[0] -> lab_b:dataout[0]\n"
              "  DISCONNECT_END_POINT u|src:out[0]\n"
              "  DELETE_NODE u|src\n");

    // Networks stitched into a loop: c.in0 is also an FCD root whose leaf
    // is b.out, the BLC root. The walk ends.
    CDB_RE_NETWORK &fcd = f.network(DYGR_GRAPH_TYPE_FCD);
    fcd.add_child(fcd.add_root(value_of(d.c.in0)), value_of(d.b.out));
    BSGI_RE_NETWORK_PROXY::reset_instance();
    f.use_db();
    BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN multi(out, f.netlist.lookup_node("lab_b"));
    multi.add_output_port(BSGI_ICD_INSTANCE_PORT("lab_b:dataout"));
    ASSERT_EQ(multi.m_output_port_fanouts.size(), 1u);
    EXPECT_EQ(multi.m_output_port_fanouts.begin()->second.size(), 1u);

    MSG_INTERNAL_ERROR_TRAP trap;
    CDB_ATOM_NODE *idle = f.atom("u|idle", 0, 1);
    EXPECT_INTERNAL_ERROR(BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN(idle->oterms().front(), f.netlist.lookup_node("lab_b")),
                          "oterm->has_fanout()");
}

TEST(BsgiU2b2Portmap, RoutingFlowMapsOnlyPadTerminals)
{
    PORTMAP_FIXTURE f;
    f.make_mapper({"lab_b"});
    const BSGI_LOGICAL_PHYSICAL_MAP lpm;
    // An atom the netlist lacks.
    CDB_ATOM_NODE *ghost = kvfixtures::add_atom(*f.design->nl, "u|ghost", CDB_ATOM_TYPE_OTHER, 0, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_unmapped_atom_ports(ghost); }),
              "RECIPE portmap lab_b\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: atom u|ghost is not converted to BSG node\n");
    // Terminals with entries are the routing importer's; one without entry
    // and without pad is disconnected, and the node stays.
    CDB_ATOM_NODE *drv = f.atom("u|drv", 0, 1);
    CDB_ATOM_NODE *lut = f.atom("u|lut", 2, 0);
    for (CDB_ATOM_ITERM *t : lut->iterms())
        kvfixtures::wire(drv->oterms().front(), t);
    f.top(lut->iterms()[0], {"lab_b:datain[0]"});
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_unmapped_atom_ports(lut); }),
              "RECIPE portmap lab_b\n"
              "  DISCONNECT_END_POINT u|lut:in[1]\n");
}

TEST(BsgiU2b2Portmap, PadTerminalsOntoThePadsPort)
{
    PORTMAP_FIXTURE f;
    f.make_mapper({"lab_b"});
    const BSGI_LOGICAL_PHYSICAL_MAP lpm;
    // An input pad on the first I/O block: its buffer's pad input has no
    // top-level entry and lands on the port the pad names.
    const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*f.design->nl, "p", CDB_PORT_DIRECTION_INPUT);
    pin.pad->set_location_index(static_cast<int32_t>(f.d.io));
    CDB_ATOM_NODE *load = f.atom("u|load", 1, 0);
    kvfixtures::wire(pin.core_in(), load->iterms().front());
    f.mirror(pin.ibuf);
    const std::string ibuf = pin.ibuf->get_hpath();
    // Routing flow: the pad's port mapped, every other port of the buffer
    // disconnected (its output twice: once as a terminal without pad), the
    // buffer deleted.
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_unmapped_atom_ports(pin.ibuf); }),
              "RECIPE portmap lab_b\n"
              "  PIN_PORT_MAP " + ibuf + ":in[0] -> lab_b:datain[0]\n"
              "  DISCONNECT_END_POINT " + ibuf + ":out[0]\n"
              "  DISCONNECT_END_POINT " + ibuf + ":out[0]\n"
              "  DELETE_NODE " + ibuf + "\n");
    // Bits flow: the same pad map, then the buffer deleted.
    EXPECT_EQ(f.run("lab_b", [&](BSGI_U2B2_PORTMAP_RECIPE_GEN &g) { g.map_atom(pin.ibuf); }),
              "RECIPE portmap lab_b\n"
              "  PIN_PORT_MAP " + ibuf + ":in[0] -> lab_b:datain[0]\n"
              "  DISCONNECT_END_POINT " + ibuf + ":out[0]\n"
              "  DELETE_NODE " + ibuf + "\n");
}

TEST(BsgiU2b2Portmap, DumpOfTheTopLevelView)
{
    PORTMAP_FIXTURE f;
    CDB_ATOM_NODE *lut = f.atom("u|lut", 1, 0);
    f.top(lut->iterms().front(), {"lab_b:datain[1]", "lab_c:datain[0]"});
    f.use_db();
    kvtest::TEMP_DIR dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.str());
    bsgi_dump_u2b2_port_mapping();
    std::ifstream in("u2b2_top_level_port_map.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::current_path(before);
    const int part = static_cast<int>(BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device()->get_part());
    EXPECT_EQ(text.str(), "view top_level part " + std::to_string(part) + "\n" + std::to_string(lut->get_id()) +
                              " in 0 0: " + std::to_string(f.id("lab_b:datain[1]")) + " " +
                              std::to_string(f.id("lab_c:datain[0]")) + "\n");
}

// A dump that cannot be written says which file and why on standard error
// (a full disk would take standard error's capture too: the two others).
TEST(BsgiU2b2Portmap, ADumpThatCannotBeWrittenSaysWhy)
{
    PORTMAP_FIXTURE f;
    f.use_db();
    for (const kvtest::WRITE_FAILURE_KIND kind : {kvtest::WRITE_FAILURE_KIND::OTHERS_LINK, kvtest::WRITE_FAILURE_KIND::FOLDER})
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(kind));
        if (!kvtest::FAILED_WRITE::possible(kind))
            continue;
        kvtest::IN_TEMP_DIR dir;
        kvtest::FAILED_WRITE failure(kind, dir.path() / "u2b2_top_level_port_map.txt");
        testing::internal::CaptureStderr();
        bsgi_dump_u2b2_port_mapping();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error: cannot write u2b2_top_level_port_map.txt: " + failure.reason() + "\n");
    }
}

TEST(BsgiU2b2Portmap, GidsOfTerminals)
{
    PORTMAP_FIXTURE f;
    CDB_ATOM_NODE *drv = f.atom("u|drv", 0, 1);
    CDB_ATOM_NODE *lut = f.atom("u|lut", 2, 1);
    CDB_ATOM_NODE *load = f.atom("u|load", 1, 0);
    for (CDB_ATOM_ITERM *t : lut->iterms())
        kvfixtures::wire(drv->oterms().front(), t);
    kvfixtures::wire(lut->oterms().front(), load->iterms().front());
    f.top(lut->iterms()[0], {"lab_b:datain[0]", "lab_b:datain[1]"});
    f.top(lut->oterms().front(), {"lab_b:dataout"});
    f.top(drv->oterms().front(), {"lab_a:dataout"});
    // An input pad's terminals are never entered.
    const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*f.design->nl, "p", CDB_PORT_DIRECTION_INPUT);
    kvfixtures::wire(pin.core_in(), lut->add_iterm());
    f.top(pin.pad->oterms().front(), {"lab_e:dataout"});
    f.use_db();

    const BSGI_RE_GID_PORT_MAP map;
    const int32_t b_in0 = static_cast<int32_t>(f.d.b.in0);
    const int32_t b_in1 = static_cast<int32_t>(f.d.b.in1);
    EXPECT_EQ(BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(lut->iterms()[0]), (std::vector<int32_t>{b_in0, b_in1}));
    EXPECT_EQ(BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(lut->iterms()[1]), (std::vector<int32_t>{-1}));
    EXPECT_EQ(map.get_iterms_of_re_gid(f.d.b.in1), (std::vector<const CDB_ATOM_ITERM *>{lut->iterms()[0]}));
    EXPECT_TRUE(map.get_iterms_of_re_gid(f.d.c.in0).empty());
    EXPECT_EQ(map.get_oterm_of_re_gid(f.d.b.out), lut->oterms().front());
    EXPECT_EQ(map.get_oterm_of_re_gid(f.d.a.out), drv->oterms().front());
    EXPECT_EQ(map.get_oterm_of_re_gid(f.d.e.out), nullptr);
    EXPECT_EQ(map.m_gid_iterms_map.count(static_cast<uint32_t>(-1)), 0u);
    EXPECT_EQ(BSGI_RE_GID_PORT_MAP::get_instance(), &map);
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_RE_GID_PORT_MAP second, "s_instance == NULL");
}
