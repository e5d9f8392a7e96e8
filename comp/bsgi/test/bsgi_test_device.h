#pragma once
// A small device made current through bsgi_load_device, for the import's
// tests: the device file is written under a temporary data root, and every
// process-wide object of the import that holds device data is dropped at
// scope end.
#include <gtest/gtest.h>

#include <string>

#include "bitmodelreg/bitmodelreg.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_asm_bits_proxy.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "kvdevice_file.h"
#include "kvtest.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"

namespace bsgitest
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr const char *k_part_name = "DRV16F672C6";
constexpr DEV_PART_ENUM k_other_part = DEV_PART_DRV45F1152I5;
constexpr const char *k_other_part_name = "DRV45F1152I5";

// Element kinds of the small device's ports (beside the generated devices').
constexpr int k_re_clk = 3001;
constexpr int k_re_bus = 3002;

// The gids of the small device, in the order the file adds them.
struct SMALL_DEVICE
{
    uint32_t lab_a = 0;       // LAB at (2, 1), instance "lab_a"
    uint32_t lab_b = 0;       // LAB at (3, 1), instance "lab_b"
    uint32_t io = 0;          // I/O block at (0, 1) without intent instance
    uint32_t a_in0 = 0;       // lab_a datain[0]
    uint32_t a_in1 = 0;       // lab_a datain[1]
    uint32_t a_out = 0;       // lab_a dataout
    uint32_t a_clk = 0;       // lab_a clk (its description names it bare)
    uint32_t a_bus = 0;       // lab_a m[4][7]
    uint32_t b_in0 = 0;       // lab_b datain[0]
    uint32_t b_out = 0;       // lab_b dataout
    uint32_t io_in = 0;       // io padin
    uint32_t wire_a = 0;      // wire at (2, 1)
    uint32_t wire_b = 0;      // wire at (3, 1)
    kvfixtures::DEVICE_FILE file;
};

// Two LABs of type "la_lab" (and an instance "lab_ghost" where no block is) (ports datain[0], datain[1], dataout, clk, m[4][7]
// and "ghost", which no route element stands for), an I/O block the
// configuration model does not place, two wires, and edges of every graph:
// wire_a -> a_in0 (BLC), wire_b -> wire_a (CRF), a_out -> b_in0 (FCD),
// wire_a -> a_in1 (BLC), a_out -> wire_a (BLC).
inline SMALL_DEVICE make_small_device()
{
    SMALL_DEVICE d;
    kvfixtures::DEVICE_FILE &f = d.file;
    f.grid(6, 4);
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[0]");
    f.port_kind(kvfixtures::KV_RE_LAB_IN, 1, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[1]");
    f.port_kind(kvfixtures::KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
    // The clock is listed as bidirectional by the device, as an input by the
    // description: the port map tries the other port types.
    f.port_kind(k_re_clk, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_BIDIR, "clk");
    f.port_kind(k_re_bus, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "m[4][7]");
    f.port_kind(kvfixtures::KV_RE_IO_IN, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_OUTPUT, "padin");
    d.lab_a = f.block(DEV_ELEMENT_LAB, 2, 1);
    d.lab_b = f.block(DEV_ELEMENT_LAB, 3, 1);
    d.io = f.block(DEV_ELEMENT_IO, 0, 1);
    d.a_in0 = f.re(kvfixtures::KV_RE_LAB_IN, 2, 1, 0, 0);
    d.a_in1 = f.re(kvfixtures::KV_RE_LAB_IN, 2, 1, 0, 1);
    d.a_out = f.re(kvfixtures::KV_RE_LAB_OUT, 2, 1);
    d.a_clk = f.re(k_re_clk, 2, 1);
    d.a_bus = f.re(k_re_bus, 2, 1);
    d.b_in0 = f.re(kvfixtures::KV_RE_LAB_IN, 3, 1, 0, 0);
    d.b_out = f.re(kvfixtures::KV_RE_LAB_OUT, 3, 1);
    d.io_in = f.re(kvfixtures::KV_RE_IO_IN, 0, 1);
    d.wire_a = f.re(kvfixtures::KV_RE_WIRE, 2, 1);
    d.wire_b = f.re(kvfixtures::KV_RE_WIRE, 3, 1);
    f.edge(d.wire_a, d.a_in0, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.wire_b, d.wire_a, DYGR_GRAPH_TYPE_CRF);
    f.edge(d.a_out, d.b_in0, DYGR_GRAPH_TYPE_FCD);
    f.edge(d.wire_a, d.a_in1, DYGR_GRAPH_TYPE_BLC);
    f.edge(d.a_out, d.wire_a, DYGR_GRAPH_TYPE_BLC);
    f.block_type("la_lab");
    for (const char *port : {"datain[0]", "datain[1]", "clk", "m[4][7]", "ghost"})
        f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, port);
    f.ihc_port("la_lab", IHC_PORT_TYPE_OUTPUT, "dataout");
    f.block_type("io48tilelvds_2");
    f.block_type("a_io48tilelvds_2");
    f.instance("lab_a", "la_lab", 2, 1);
    f.instance("lab_b", "la_lab", 3, 1);
    // Placed by the model where the device has no block.
    f.instance("lab_ghost", "la_lab", 4, 3);
    return d;
}

// Installs device files and drops, at scope end, the device, the import's
// proxies, the configuration models and the process's block-configuration
// manager.
class DEVICE_SCOPE
{
public:
    DEVICE_SCOPE() { clear(); }
    ~DEVICE_SCOPE()
    {
        clear();
        dev_set_ddb_root("");
        msg_clear_recorded();
    }
    DEVICE_SCOPE(const DEVICE_SCOPE &) = delete;
    DEVICE_SCOPE &operator=(const DEVICE_SCOPE &) = delete;

    void install(const kvfixtures::DEVICE_FILE &file, DEV_PART_ENUM part = k_part)
    {
        EXPECT_FALSE(file.install(m_root.str(), part).empty());
    }
    const std::string &root() const { return m_root_text; }

private:
    static void clear()
    {
        DMGR_UTILITY::destroy_device();
        BSGI_DEV_PROXY::reset_instance();
        BSGI_DBCM_PROXY::reset_instance();
        BSGI_ASM_BITS_PROXY::reset_instance();
        asmmdb_clear_device_bit_models();
        DBCM_DB_MANAGER::delete_instance();
        dbcm_set_config_model(k_part, nullptr);
        dbcm_set_config_model(k_other_part, nullptr);
    }
    kvtest::TEMP_DIR m_root;
    std::string m_root_text = m_root.str();
};

// The small device, current.
struct SMALL_DEVICE_FIXTURE
{
    SMALL_DEVICE_FIXTURE() : d(make_small_device())
    {
        scope.install(d.file);
        bsgi_load_device(k_part_name);
    }
    DEVICE_SCOPE scope;
    SMALL_DEVICE d;
};
} // namespace bsgitest
