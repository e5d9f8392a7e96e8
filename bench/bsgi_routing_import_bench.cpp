// The routing pass of the block import on generated devices of N and 4N
// blocks, with networks made from the device's own edges (BLC: each LAB's
// output over its wire to its inputs; FCD: each LAB's output to the next
// LAB's first input; CRF: each wire to the next) and one atom per LAB
// chained to the next: every LAB enabled, the importer's index, its trace
// of every network from each LAB output with its account written to a
// file, and its nets; against a plain pre-order walk of the same three
// forests. Prints per size the first run in the process and the best
// repeated one with their ratios to the walk, then the growth from N to 4N.
//
//   bsgi_routing_import_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_bsgi.h"
#include "bench_clock.h"
#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_routing_importer.h"
#include "bsgi_routing_processor.h"
#include "bsgi_u2b2_portmap.h"
#include "chipstate/chipstate.h"
#include "graphemulator/graphemulator.h"
#include "kvdevice_file.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/routinggraph.h"

namespace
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
std::vector<LAB> labs()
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

int re_at(const DYGR_ROUTE_INFO &route, int type, int x, int y, int index = 0)
{
    const uint32_t gid = route.find_element_at(type, x, y, 0, index);
    return gid == DEV_ILLEGAL_GLOBAL_ID ? -1 : route.get_node_id(gid);
}

void make_networks(CDB_CHIP_DB_ENTRY &chip, const std::vector<LAB> &all)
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
std::unique_ptr<CDB_ATOM_NETLIST> make_design(const std::vector<LAB> &all, U2B2_PORT_MAP_DB &db)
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

// Block nodes of every LAB with the ports the networks reach.
void make_block_nodes(BSG_NETLIST &netlist, const std::vector<LAB> &all)
{
    for (const LAB &lab : all)
    {
        BSG_NODE *node = netlist.create_node_if_needed(lab.uid).first;
        for (int i = 0; i < k_lab_inputs; ++i)
            node->add_port(new BSG_PORT(node, "datain", BSG_END_POINT::INPUT, {i}));
        node->add_port(new BSG_PORT(node, "dataout", BSG_END_POINT::OUTPUT, {0}));
    }
}

// The baseline: every node of the three forests in pre-order, its value
// read.
size_t walk(const CDB_CHIP_DB_ENTRY &chip)
{
    size_t sum = 0;
    for (const CDB_RE_NETWORK *network :
         {chip.get_blc_re_network(), chip.get_fcd_re_network(), chip.get_crf_re_network()})
    {
        for (int root : network->roots())
            for (int node : network->preorder(root))
                sum += static_cast<size_t>(network->value(node)) + 1;
    }
    return sum;
}

struct TIMES
{
    double import = 0;
    double walk = 0;
};

// One routing pass over a fresh netlist, its account going to the file;
// answers the operations of its recipe.
size_t run_import(const std::vector<LAB> &all, const std::filesystem::path &account)
{
    BSG_NETLIST netlist;
    make_block_nodes(netlist, all);
    BSG_RECIPE recipe;
    std::ofstream out(account, std::ios::binary | std::ios::trunc);
    std::streambuf *saved = std::cout.rdbuf(out.rdbuf());
    {
        BSGI_ROUTING_IMPORTER importer(&netlist, &recipe);
        importer.run();
    }
    std::cout.rdbuf(saved);
    out.close();
    return recipe.get_num_operations();
}

bool run(const CDB_CHIP_DB_ENTRY &chip, const std::vector<LAB> &all, const std::filesystem::path &account,
         TIMES &t)
{
    CLOCK::time_point start = CLOCK::now();
    const size_t nets = run_import(all, account);
    t.import = seconds_since(start);
    start = CLOCK::now();
    const size_t sum = walk(chip);
    t.walk = seconds_since(start);
    // One net per FCD edge: each LAB output to the next LAB's input.
    return nets > 0 && sum > 0;
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_bsgi_routing_bench_" + std::to_string(::getpid()));
    const std::filesystem::path account = root / "account.txt";
    TIMES best_of[2];
    BSGI_FLOW_TRACKER::get_instance().reset();
    BSGI_FLOW_TRACKER::get_instance().add_flow("la_lab");
    for (int size = 0; size < 2; ++size)
    {
        // 4N blocks: twice the columns and rows.
        const int c = columns * (size == 0 ? 1 : 2);
        BSGI_ROUTING_PROCESSOR::reset_instance();
        DMGR_UTILITY::destroy_device();
        BSGI_DEV_PROXY::reset_instance();
        BSGI_DBCM_PROXY::reset_instance();
        DBCM_DB_MANAGER::delete_instance();
        if (kvfixtures::make_grid_device(c, c).install(root.string(), k_part).empty())
            return 1;
        bsgi_load_device(k_part_name);
        // A routing model without edges: every CRF edge is offered to it.
        DYGR_KDL::EMULATOR::install(BSGI_DEV_PROXY::get_instance().get_dev_device(),
                                    std::make_shared<DYGR_KDL::EMULATOR>());
        const std::vector<LAB> all = labs();
        U2B2_PORT_MAP_DB db;
        std::unique_ptr<CDB_ATOM_NETLIST> nl = make_design(all, db);
        u2b2_set_pdb_port_map(&db);
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
        CDB_CHIP_DB_ENTRY chip;
        chip.set_base_family_enum(DEV_FAMILY_DROVENAL);
        chip.get_internal_family_view()->set_internal_family_enum(DEV_FAMILY_DROVENAL);
        chip.set_atom_netlist(nl.get());
        make_networks(chip, all);
        {
            BENCH_BSGI_PROXY proxy(&chip);
            BSGI_CDB_BLOCK_MAPPER mapper;
            for (const LAB &lab : all)
                mapper.m_blocks.insert(BSGI_ICD_BLOCK_INSTANCE(lab.uid));
            TIMES first;
            if (all.empty() || !run(chip, all, account, first))
            {
                std::fprintf(stderr, "the routing pass made no nets\n");
                return 1;
            }
            TIMES best = first;
            for (int r = 1; r < rounds; ++r)
            {
                TIMES t;
                if (!run(chip, all, account, t))
                    return 1;
                best.import = std::min(best.import, t.import);
                best.walk = std::min(best.walk, t.walk);
            }
            best_of[size] = best;
            const double walk_time = std::max(best.walk, 1e-9);
            std::printf("%zu LABs: first routing pass %.4f s (ratio %.2f), repeated %.4f s (ratio %.2f); forest "
                        "walk %.5f s; account %.1f kB\n",
                        all.size(), first.import, first.import / std::max(first.walk, 1e-9), best.import,
                        best.import / walk_time, best.walk,
                        static_cast<double>(std::filesystem::file_size(account)) / 1024.0);
        }
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
    }
    std::printf("growth from N to 4N blocks: routing pass ratio %.2f, walk ratio %.2f\n",
                best_of[1].import / std::max(best_of[0].import, 1e-9),
                best_of[1].walk / std::max(best_of[0].walk, 1e-9));
    u2b2_set_pdb_port_map(nullptr);
    BSGI_ROUTING_PROCESSOR::reset_instance();
    DYGR_KDL::EMULATOR::reset();
    BSGI_DEV_PROXY::reset_instance();
    BSGI_DBCM_PROXY::reset_instance();
    DMGR_UTILITY::destroy_device();
    dev_set_ddb_root("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
