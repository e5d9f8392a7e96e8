// The block import's route-element networks on generated devices of N and 4N
// blocks, with networks made from the device's own edges (BLC: each LAB's
// output over its wire to its inputs; FCD: each LAB's output to the next
// LAB's first input; CRF: each wire to the next): the network index, an FCD
// trace from every LAB port, and both block-set builds over one atom per
// LAB chained to the next; against a plain pre-order walk of the three
// forests. Prints per size the times (first run in the process and the best
// repeated one) with their ratios to the walk, then the growth from N to 4N.
//
//   bsgi_re_network_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_bsgi.h"
#include "bench_bsgi_lab_chain.h"
#include "bench_clock.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_re_network_proxy.h"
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

struct TIMES
{
    double index = 0;
    double traces = 0;
    double block_sets = 0;
    double walk = 0;
};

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

bool run(const CDB_CHIP_DB_ENTRY &chip, const std::vector<LAB> &all, TIMES &t)
{
    CLOCK::time_point start = CLOCK::now();
    BSGI_RE_NETWORK_PROXY::reset_instance();
    BSGI_RE_NETWORK_PROXY::get_instance();
    t.index = seconds_since(start);

    start = CLOCK::now();
    size_t reached = 0;
    for (const LAB &lab : all)
    {
        for (int i = 0; i < k_lab_inputs; ++i)
            reached += BSGI_FCD_RE_NETWORK_TRACER(
                           BSGI_ICD_INSTANCE_PORT(lab.uid + ":datain[" + std::to_string(i) + "]"))
                           .m_reached_blocks.size();
        reached += BSGI_FCD_RE_NETWORK_TRACER(BSGI_ICD_INSTANCE_PORT(lab.uid + ":dataout")).m_reached_blocks.size();
    }
    t.traces = seconds_since(start);

    start = CLOCK::now();
    size_t blocks = 0;
    {
        BSGI_CDB_BLOCK_MAPPER bits;
        bits.build_block_set();
        blocks += bits.m_blocks.size();
    }
    {
        BSGI_CDB_BLOCK_MAPPER routing;
        routing.build_block_set_routing();
        blocks += routing.m_blocks.size();
    }
    t.block_sets = seconds_since(start);

    start = CLOCK::now();
    const size_t sum = walk(chip);
    t.walk = seconds_since(start);
    return reached > 0 && blocks == 2 * all.size() && sum > 0;
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_bsgi_network_bench_" + std::to_string(::getpid()));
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
        // A routing model without edges: the routing build asks it for every
        // CRF edge.
        DYGR_KDL::EMULATOR::install(BSGI_DEV_PROXY::get_instance().get_dev_device(),
                                    std::make_shared<DYGR_KDL::EMULATOR>());
        const std::vector<LAB> all = labs();
        U2B2_PORT_MAP_DB db;
        std::unique_ptr<CDB_ATOM_NETLIST> nl = make_design(all, db);
        u2b2_set_pdb_port_map(&db);
        CDB_CHIP_DB_ENTRY chip;
        chip.set_base_family_enum(DEV_FAMILY_DROVENAL);
        chip.get_internal_family_view()->set_internal_family_enum(DEV_FAMILY_DROVENAL);
        chip.set_atom_netlist(nl.get());
        make_networks(chip, all);
        {
            BENCH_BSGI_PROXY proxy(&chip);
            TIMES first;
            if (all.empty() || !run(chip, all, first))
            {
                std::fprintf(stderr, "the traces, the block sets and the walk disagree\n");
                return 1;
            }
            TIMES best = first;
            for (int r = 1; r < rounds; ++r)
            {
                TIMES t;
                if (!run(chip, all, t))
                    return 1;
                best.index = std::min(best.index, t.index);
                best.traces = std::min(best.traces, t.traces);
                best.block_sets = std::min(best.block_sets, t.block_sets);
                best.walk = std::min(best.walk, t.walk);
            }
            best_of[size] = best;
            auto ratio = [&](double a) { return a / std::max(best.walk, 1e-9); };
            std::printf("%zu LABs: first index %.4f s, traces %.4f s, block sets %.4f s; repeated index %.4f s, "
                        "traces %.4f s, block sets %.4f s (forest walk %.5f s, ratios %.2f, %.2f and %.2f)\n",
                        all.size(), first.index, first.traces, first.block_sets, best.index, best.traces,
                        best.block_sets, best.walk, ratio(best.index), ratio(best.traces), ratio(best.block_sets));
        }
    }
    auto growth = [&](double TIMES::*field) {
        return best_of[1].*field / std::max(best_of[0].*field, 1e-9);
    };
    std::printf("growth from N to 4N blocks: index ratio %.2f, traces ratio %.2f, block sets ratio %.2f, walk "
                "ratio %.2f\n",
                growth(&TIMES::index), growth(&TIMES::traces), growth(&TIMES::block_sets), growth(&TIMES::walk));
    u2b2_set_pdb_port_map(nullptr);
    BSGI_ROUTING_PROCESSOR::reset_instance();
    DYGR_KDL::EMULATOR::reset();
    bench_bsgi_drop_device(root);
    return 0;
}
