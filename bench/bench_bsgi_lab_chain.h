#pragma once
// The chained-LAB design of the block-import routing benchmarks on the grid
// device: each LAB's output drives the next LAB's atom, and the three
// route-element networks follow the device's own edges (BLC: each LAB's
// output over its wire to its inputs; FCD: each output to the next LAB's
// first input; CRF: each wire to the next).
#include <memory>
#include <string>
#include <vector>

#include "blocksettings/blocksettings.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_u2b2_portmap.h"
#include "chipstate/chipstate.h"
#include "kvdevice_file.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/routinggraph.h"

namespace bench_lab_chain
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr const char *k_part_name = "DRV16F672C6";
constexpr int k_lab_inputs = 4;

struct LAB
{
    std::string uid;
    int x, y;
};

// The LABs with a configuration instance, in place-block order.
inline std::vector<LAB> labs()
{
    std::vector<LAB> out;
    BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    const DYGR_DIE_INFO *dygr = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
    for (const DYGR_PLACE_BLOCK &block : dygr->get_place_info()->get_place_blocks())
    {
        if (block.get_parent_gid() != DEV_ILLEGAL_GLOBAL_ID || block.get_element_enum() != DEV_ELEMENT_LAB ||
            !proxy.get_placement_proxy()->has_intent_instance(block.get_gid()))
            continue;
        out.push_back({proxy.get_placement_proxy()->get_uid(block.get_gid()), block.get_x(), block.get_y()});
    }
    return out;
}

inline int re_at(const DYGR_ROUTE_INFO &route, int type, int x, int y, int index = 0)
{
    const uint32_t gid = route.find_element_at(type, x, y, 0, index);
    return gid == DEV_ILLEGAL_GLOBAL_ID ? -1 : route.get_node_id(gid);
}

inline void make_networks(CDB_CHIP_DB_ENTRY &chip, const std::vector<LAB> &all)
{
    const DYGR_ROUTE_INFO &route = *bsgi_get_route_info();
    CDB_RE_NETWORK &blc = *chip.get_blc_re_network();
    CDB_RE_NETWORK &fcd = *chip.get_fcd_re_network();
    CDB_RE_NETWORK &crf = *chip.get_crf_re_network();
    for (const LAB &lab : all)
    {
        const int out = re_at(route, kvfixtures::KV_RE_LAB_OUT, lab.x, lab.y);
        const int wire = re_at(route, kvfixtures::KV_RE_WIRE, lab.x, lab.y);
        const int w = blc.add_child(blc.add_root(out), wire);
        for (int i = 0; i < k_lab_inputs; ++i)
            blc.add_child(w, re_at(route, kvfixtures::KV_RE_LAB_IN, lab.x, lab.y, i));
        const int next_in = re_at(route, kvfixtures::KV_RE_LAB_IN, lab.x + 1, lab.y, 0);
        if (next_in != -1)
            fcd.add_child(fcd.add_root(out), next_in);
        const int next_wire = re_at(route, kvfixtures::KV_RE_WIRE, lab.x + 1, lab.y);
        if (next_wire != -1)
            crf.add_child(crf.add_root(wire), next_wire);
    }
}

// One atom per LAB, its output driving the next LAB's atom; the top-level
// entries of both terminals are the LAB's datain[0] and dataout.
inline std::unique_ptr<CDB_ATOM_NETLIST> make_design(const std::vector<LAB> &all, U2B2_PORT_MAP_DB &db)
{
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    const DBCM_DEVICE *device = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device();
    BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    CDB_ATOM_OTERM *previous = nullptr;
    for (const LAB &lab : all)
    {
        CDB_ATOM_NODE *atom = nl->add_node("a_" + lab.uid, CDB_ATOM_TYPE_LUT);
        atom->set_location_index(static_cast<int32_t>(proxy.get_placement_proxy()->get_block_gid(lab.uid)));
        CDB_ATOM_ITERM *in = atom->add_iterm(0);
        if (previous != nullptr)
            nl->connect(previous, in);
        previous = atom->add_oterm(0);
        const DBCM_INSTANCE *instance = device->get_instance(lab.uid);
        const auto id = [&](const char *port) {
            return DBCM_DEVICE::make_port_id(instance->get_tree_index(), instance->get_ihc_block()->find_port(port)->get_id());
        };
        db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*in), U2B2_PORT_MAP_TYPE_TOP_LEVEL, id("datain[0]"));
        db.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*previous), U2B2_PORT_MAP_TYPE_TOP_LEVEL, id("dataout"));
    }
    return nl;
}
} // namespace bench_lab_chain
