#pragma once
// A device of five LABs joined by wires in each of the three graphs, an I/O
// block and a second one that the configuration model does not place, and a
// design whose route-element networks the test fills: for the network index,
// the tracers and what is built on them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "blocksettings/blocksettings.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_import_fixture.h"
#include "bsgi_re_network_proxy.h"
#include "bsgi_test_device.h"

namespace bsgitest
{
// The uids of a block set, for comparing sets in one line.
inline std::set<std::string> block_uids(const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks)
{
    std::set<std::string> out;
    for (const BSGI_ICD_BLOCK_INSTANCE &b : blocks)
        out.insert(b.get_uid());
    return out;
}

struct LAB_GIDS
{
    uint32_t block = 0;
    uint32_t in0 = 0; // datain[0]
    uint32_t in1 = 0; // datain[1]
    uint32_t out = 0; // dataout
    uint32_t aux = 0; // auxout
};

struct NETWORK_DEVICE
{
    LAB_GIDS a, b, c, d, e; // "lab_a" (2, 1), "lab_b" (3, 1), "lab_c" (4, 1), "lab_d" (2, 2), "lab_e" (3, 2)
    uint32_t io = 0, io_in = 0;   // I/O block at (0, 1), no intent instance
    uint32_t io2 = 0, io2_in = 0; // I/O block at (0, 2), no intent instance
    uint32_t w1 = 0, w2 = 0, w3 = 0, w4 = 0;
    uint32_t chain = 0, chain_src = 0; // a.in1 <- chain (kind 266) <- chain_src
    kvfixtures::DEVICE_FILE file;
};

// Edges, in the order added (fan-in and fan-out lists keep it):
//   a.out -> w1 (BLC), w1 -> b.in0 (BLC), w1 -> c.in0 (BLC), w1 -> w2 (BLC),
//   w2 -> w1 (BLC, a loop of wires), io_in -> w2 (BLC), io2_in -> w2 (BLC),
//   w2 -> d.in1 (CRF), c.in0 -> w3 (CRF), w3 -> b.in0 (CRF),
//   b.in0 -> w4 (BLC), w4 -> d.in0 (BLC), d.out -> b.in1 (FCD).
// lab_d may be given a block type of its own (same ports).
inline NETWORK_DEVICE make_network_device(const std::string &lab_d_type = "la_lab")
{
    NETWORK_DEVICE d;
    kvfixtures::DEVICE_FILE &f = d.file;
    f.grid(6, 4);
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[1]");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "auxout");
    f.port_kind(kvfixtures::KV_RE_IO_IN, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_OUTPUT, "padin");
    const auto lab = [&f](LAB_GIDS &g, int x, int y) {
        g.block = f.block(DEV_ELEMENT_LAB, x, y);
        g.in0 = f.re(kvfixtures::KV_RE_LAB_IN, x, y, 0, 0);
        g.in1 = f.re(kvfixtures::KV_RE_LAB_IN, x, y, 0, 1);
        g.out = f.re(kvfixtures::KV_RE_LAB_OUT, x, y);
        g.aux = f.re(kvfixtures::KV_RE_LAB_OUT, x, y, 0, 1);
    };
    lab(d.a, 2, 1);
    lab(d.b, 3, 1);
    lab(d.c, 4, 1);
    lab(d.d, 2, 2);
    lab(d.e, 3, 2);
    d.io = f.block(DEV_ELEMENT_IO, 0, 1);
    d.io_in = f.re(kvfixtures::KV_RE_IO_IN, 0, 1);
    d.io2 = f.block(DEV_ELEMENT_IO, 0, 2);
    d.io2_in = f.re(kvfixtures::KV_RE_IO_IN, 0, 2);
    d.w1 = f.re(kvfixtures::KV_RE_WIRE, 2, 1);
    d.w2 = f.re(kvfixtures::KV_RE_WIRE, 3, 1);
    d.w3 = f.re(kvfixtures::KV_RE_WIRE, 4, 1);
    d.w4 = f.re(kvfixtures::KV_RE_WIRE, 2, 2);
    f.edge(d.a.out, d.w1, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.w1, d.b.in0, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.w1, d.c.in0, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.w1, d.w2, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.w2, d.w1, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.io_in, d.w2, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.io2_in, d.w2, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.w2, d.d.in1, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.c.in0, d.w3, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.w3, d.b.in0, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.b.in0, d.w4, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.w4, d.d.in0, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.d.out, d.b.in1, DYGR_GRAPH_TYPE_FCD);
    // A chain of single fan-ins through the element kind the block mapper's
    // chain trace looks for.
    d.chain = f.re(266, 1, 1);
    d.chain_src = f.re(kvfixtures::KV_RE_WIRE, 1, 1);
    f.edge(d.chain, d.a.in1, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.chain_src, d.chain, DYGR_GRAPH_TYPE_BLC);
    // The first I/O block's pad names the block port "datain" itself.
    const int pad = f.pad(d.io, 1, "PIN_IO");
    f.pad_str(pad, 14, "io_48_lvds_tile");
    f.pad_str(pad, 7, "datain");
    const auto block_type = [&f](const std::string &type) {
        f.block_type(type);
        f.ihc_port(type, IHC_PORT_TYPE_INPUT, "datain[0]");
        f.ihc_port(type, IHC_PORT_TYPE_INPUT, "datain[1]");
        f.ihc_port(type, IHC_PORT_TYPE_OUTPUT, "dataout");
        f.ihc_port(type, IHC_PORT_TYPE_OUTPUT, "auxout");
    };
    block_type("la_lab");
    if (lab_d_type != "la_lab")
        block_type(lab_d_type);
    f.instance("lab_a", "la_lab", 2, 1);
    f.instance("lab_b", "la_lab", 3, 1);
    f.instance("lab_c", "la_lab", 4, 1);
    f.instance("lab_d", lab_d_type, 2, 2);
    f.instance("lab_e", "la_lab", 3, 2);
    return d;
}

// The network device current and a design registered over it; the design's
// networks are empty until the test fills them.
struct NETWORK_FIXTURE
{
    explicit NETWORK_FIXTURE(const std::string &lab_d_type = "la_lab") : d(make_network_device(lab_d_type))
    {
        BSGI_FLOW_TRACKER::get_instance().reset();
        scope.install(d.file);
        bsgi_load_device(k_part_name);
        design = std::make_unique<IMPORT_DESIGN>();
    }
    ~NETWORK_FIXTURE()
    {
        mapper.reset();
        design.reset();
        BSGI_FLOW_TRACKER::get_instance().reset();
    }
    CDB_RE_NETWORK &network(DYGR_GRAPH_TYPE type)
    {
        CDB_CHIP_DB_ENTRY &chip = design->chip;
        return type == DYGR_GRAPH_TYPE_BLC   ? *chip.get_blc_re_network()
               : type == DYGR_GRAPH_TYPE_CRF ? *chip.get_crf_re_network()
                                             : *chip.get_fcd_re_network();
    }
    // A block mapper whose block set is the uids given.
    BSGI_CDB_BLOCK_MAPPER &make_mapper(std::initializer_list<const char *> uids)
    {
        mapper = std::make_unique<BSGI_CDB_BLOCK_MAPPER>();
        for (const char *uid : uids)
            mapper->m_blocks.insert(BSGI_ICD_BLOCK_INSTANCE(uid));
        return *mapper;
    }

    DEVICE_SCOPE scope;
    NETWORK_DEVICE d;
    std::unique_ptr<IMPORT_DESIGN> design;
    std::unique_ptr<BSGI_CDB_BLOCK_MAPPER> mapper;
};

inline int value_of(uint32_t gid) { return static_cast<int>(gid); }

// The block-configuration port id of a port of an instance.
inline int64_t port_id(const std::string &uid, const std::string &port)
{
    const DBCM_DEVICE *device = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device();
    const DBCM_INSTANCE *instance = device->get_instance(uid);
    EXPECT_NE(instance, nullptr) << uid;
    const IHC_PORT *ihc = instance != nullptr ? instance->get_ihc_block()->find_port(port) : nullptr;
    EXPECT_NE(ihc, nullptr) << uid << ":" << port;
    return instance != nullptr && ihc != nullptr ? DBCM_DEVICE::make_port_id(instance->get_tree_index(), ihc->get_id())
                                                 : -1;
}
} // namespace bsgitest
