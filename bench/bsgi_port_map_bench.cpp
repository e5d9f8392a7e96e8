// The block import's block and port lookup on generated devices of N and 4N
// blocks: the coordinate map of the device proxy and every block's port map
// (uid -> block gid -> port names and route-element gids), built from a
// fresh device proxy, against a plain walk over the same place blocks that
// asks the routing graph for every port of each block's description. Prints
// per size both times (first run in the process and the best repeated one)
// and the ratio, then the growth of the maps from N to 4N blocks.
//
//   bsgi_port_map_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "bench_bsgi.h"
#include "bench_clock.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "kvdevice_file.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"

namespace
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr const char *k_part_name = "DRV16F672C6";

struct TIMES
{
    double maps = 0;
    double walk = 0;
    size_t ports = 0;
};

// The uids of the configured device, in order.
std::set<std::string> uids()
{
    std::set<std::string> out;
    const DBCM_TREE *tree = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device()->get_tree();
    for (int child : tree->get_children(0))
        out.insert(tree->get_name(child).name());
    return out;
}

// The maps: a new device proxy (its coordinate map), then each block's port
// map. Answers the number of port gids the maps hold.
size_t build_maps(const std::set<std::string> &names)
{
    BSGI_DEV_PROXY::reset_instance();
    BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    size_t ports = 0;
    std::vector<uint32_t> gids;
    for (const std::string &uid : names)
    {
        const uint32_t gid = proxy.get_placement_proxy()->get_block_gid(uid);
        if (gid == DEV_ILLEGAL_GLOBAL_ID)
            continue;
        proxy.get_re_portmap_cache()->get_port_map(gid).get_port_gids(gids);
        ports += gids.size();
    }
    return ports;
}

// The baseline: every top-level place block, its intent instance and the
// route-element gid of each port of its description, in one walk.
size_t walk(const DBCM_CHIP &chip)
{
    const DYGR_DIE_INFO *dygr = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
    const DYGR_ROUTE_INFO *route = dygr->get_route_info();
    const DBCM_DEVICE *device = chip.get_device();
    size_t ports = 0;
    for (const DYGR_PLACE_BLOCK &block : dygr->get_place_info()->get_place_blocks())
    {
        if (block.get_parent_gid() != DEV_ILLEGAL_GLOBAL_ID)
            continue;
        const DBCM_INTENT_INSTANCE *instance =
            device->get_intent_instance(block.get_x(), block.get_y(), block.get_z(), 0);
        const DBCM_INSTANCE *configured = instance != nullptr ? chip.get_instance(instance->name) : nullptr;
        const IHC_BLOCK *ihc = configured != nullptr ? configured->get_ihc_block() : nullptr;
        if (ihc == nullptr)
            continue;
        for (IHC_PORT_TYPE type : {IHC_PORT_TYPE_INPUT, IHC_PORT_TYPE_OUTPUT, IHC_PORT_TYPE_BIDIR})
            for (auto id = ihc->begin_port_id(type); id != ihc->end_port_id(type); ++id)
                ports += route->get_block_icd_port_gid(block.get_gid(), type, ihc->get_port_from_id(*id)->get_name()) !=
                         DEV_ILLEGAL_GLOBAL_ID;
    }
    return ports;
}

bool run(const std::set<std::string> &names, TIMES &t)
{
    CLOCK::time_point start = CLOCK::now();
    t.ports = build_maps(names);
    t.maps = seconds_since(start);
    start = CLOCK::now();
    const size_t walked = walk(*BSGI_DBCM_PROXY::get_instance().m_dbcm_chip);
    t.walk = seconds_since(start);
    return walked == t.ports && t.ports > 0;
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_bsgi_bench_" + std::to_string(::getpid()));
    double best_maps[2] = {0, 0};
    for (int size = 0; size < 2; ++size)
    {
        // 4N blocks: twice the columns and rows.
        const int c = columns * (size == 0 ? 1 : 2);
        if (!bench_bsgi_fresh_grid_device(root, k_part, c))
            return 1;
        bsgi_load_device(k_part_name);
        const std::set<std::string> names = uids();
        TIMES first;
        if (!run(names, first))
        {
            std::fprintf(stderr, "the maps and the walk disagree\n");
            return 1;
        }
        TIMES best = first;
        for (int r = 1; r < rounds; ++r)
        {
            TIMES t;
            if (!run(names, t))
                return 1;
            best.maps = std::min(best.maps, t.maps);
            best.walk = std::min(best.walk, t.walk);
        }
        best_maps[size] = best.maps;
        std::printf("%zu blocks, %zu port gids: first maps %.4f s (walk %.4f s, ratio %.2f); repeated maps %.4f s "
                    "(walk %.4f s, ratio %.2f)\n",
                    names.size(), first.ports, first.maps, first.walk, first.maps / std::max(first.walk, 1e-9),
                    best.maps, best.walk, best.maps / std::max(best.walk, 1e-9));
    }
    std::printf("growth from N to 4N blocks: ratio %.2f\n", best_maps[1] / std::max(best_maps[0], 1e-9));
    bench_bsgi_drop_device(root);
    return 0;
}
