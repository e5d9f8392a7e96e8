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
#include "bench_bsgi_lab_chain.h"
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
using namespace bench_lab_chain;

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
        if (!bench_bsgi_fresh_grid_device(root, k_part, c))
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
    bench_bsgi_drop_device(root);
    return 0;
}
