// Row-clock regions of reconfigurable siblings on a large device: a 1000 by
// 1000 grid cut into 100 row-clock regions of 100 by 100, and 64 PR sibling
// partitions each with a Placebound region over one such block. Times the
// map build alone and the whole shared-region check, against setting every
// cell of an int array of the same size as the map build does.
//
//   khd_rowclk_bench [rounds]
// Prints the first round in the process and the repeated rounds after it:
// the times and the map's and the check's ratios to the fill.
#include "bench_clock.h"
#include "bench_design.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "areamanager/areamanager.h"
#include "eventhooks/eventhooks.h"
#include "khd_check_design_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "settingsbook/settingsbook.h"

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    constexpr int N = 1000;
    constexpr int BLOCK = 100;
    constexpr int SIBLINGS = 64;
    msg_set_echo(false);

    std::vector<kvtest::KSF_ASSIGNMENT> assignments = {{"FAMILY", "Drovenal"}};
    for (int i = 0; i < SIBLINGS; ++i)
    {
        const std::string path = "top|p" + std::to_string(i);
        assignments.emplace_back("PARTITION", "p" + std::to_string(i), path);
        assignments.emplace_back("PARTIAL_RECONFIGURATION_PARTITION", "ON", path);
    }
    kvtest::PROJECT_DIR dir("top", assignments);
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;
    if (!DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6))
        return 1;
    DYGR_PLACE_INFO &place = *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
    place.set_grid_size(N, N);
    for (int bx = 0; bx < N / BLOCK; ++bx)
    {
        for (int by = 0; by < N / BLOCK; ++by)
            place.get_clock_region_info()->add_clock_region(DYGR_CLOCK_REGION(
                3, {bx * BLOCK, by * BLOCK}, {bx * BLOCK + BLOCK - 1, by * BLOCK + BLOCK - 1}));
    }
    for (int i = 0; i < SIBLINGS; ++i)
    {
        LREGION::REGION &r = *LREGION::MANAGER::get().create_region("r" + std::to_string(i), true);
        r.add_member(design->get_partition("top|p" + std::to_string(i))->get_instance_name());
        r.set_reserved(true);
        const int bx = i % 10, by = i / 10;
        r.add_box(LREGION::POLYGON_TYPE_PLACE,
                  KTL::BBOX(bx * BLOCK, by * BLOCK, bx * BLOCK + BLOCK - 1, by * BLOCK + BLOCK - 1));
    }

    // The baseline does the map's own work on a plain array: every cell set
    // to -1, then read and written once with its block's number, column by
    // column. The array escapes to the compiler, so no write can be dropped.
    volatile long sink = 0;
    auto fill_rounds = [&](int n) {
        const auto start = CLOCK::now();
        for (int r = 0; r < n; ++r)
        {
            std::vector<int32_t> filled(static_cast<size_t>(N) * N, -1);
            for (int x = 0; x < N; ++x)
            {
                int32_t *column = filled.data() + static_cast<size_t>(x) * N;
                for (int y = 0; y < N; ++y)
                    column[y] = column[y] >= 0 ? -2 : (x / BLOCK) * (N / BLOCK) + y / BLOCK;
            }
            asm volatile("" : : "g"(filled.data()) : "memory");
            sink = sink + filled[static_cast<size_t>(r)];
        }
        return seconds_since(start);
    };
    auto map_rounds = [&](int n) {
        const auto start = CLOCK::now();
        for (int r = 0; r < n; ++r)
            sink = sink + KHD_CHECK_DESIGN::build_rowclk_region_map(place)[static_cast<size_t>(r)];
        return seconds_since(start);
    };
    bool ok = true;
    auto check_rounds = [&](int n) {
        const auto start = CLOCK::now();
        for (int r = 0; r < n; ++r)
            ok = KHD_CHECK_DESIGN::check_for_pr_shared_rowclk_regions(*design, nullptr) && ok;
        return seconds_since(start);
    };
    // The first round in the process, then the repeated rounds.
    const double fill_first = fill_rounds(1);
    const double map_first = map_rounds(1);
    const double check_first = check_rounds(1);
    const double fill = fill_rounds(rounds);
    const double map = map_rounds(rounds);
    const double check = check_rounds(rounds);

    std::printf("rounds %d, grid %dx%d, %d siblings, passed %s\n", rounds, N, N, SIBLINGS, ok ? "yes" : "no");
    std::printf("first round: fill %.4f s, map %.4f s (ratio %.2f), check %.4f s (ratio %.2f)\n", fill_first,
                map_first, map_first / fill_first, check_first, check_first / fill_first);
    std::printf("fill  %.4f s\nmap   %.4f s (ratio %.2f)\ncheck %.4f s (ratio %.2f)\n", fill, map, map / fill,
                check, check / fill);
    LREGION::MANAGER::get().reset();
    DMGR_UTILITY::destroy_device();
    close_bench_design();
    return ok ? 0 : 1;
}
