// Route-mask generation on growing grids: every location holds a core block
// (a core element and two local wires), a wire to the next column and, on
// every other location, a location-owned element; four PR regions with one
// nested region each cover the grid. Generation (families with splitter
// data, no shared FXPI elements) is timed against one plain pass over the
// same route graph that reads every element's fanins and fanouts.
//
//   kpr_route_mask_bench [largest grid side]
// Prints both times and their ratio per grid; the ratio should stay flat.
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "areamanager/areamanager.h"
#include "chipstate/chipstate.h"
#include "kpr_interface.h"
#include "routinggraph/routinggraph.h"

namespace
{
class NO_SHARED_ELEMENTS : public KPR::SPLITTER_DATA
{
public:
    int get_shared_fxpi_region(uint32_t) const override { return -1; }
    bool is_routed_through(uint32_t) const override { return false; }
};

void build_grid(DYGR_DIE_INFO &die, int n)
{
    DYGR_ROUTE_INFO &rt = *die.get_route_info();
    std::vector<uint32_t> wire_of(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int x = 0; x < n; ++x)
    {
        for (int y = 0; y < n; ++y)
        {
            die.get_place_info()->add_location(226, x, y);
            const uint32_t core = rt.add_element(282, x, y);
            const uint32_t l1 = rt.add_element(500, x, y);
            const uint32_t l2 = rt.add_element(501, x, y);
            const uint32_t wire = rt.add_element(288, x, y);
            rt.add_edge(core, l1);
            rt.add_edge(l1, l2);
            rt.add_edge(l2, wire);
            if ((x + y) % 2 == 0)
                rt.add_edge(rt.add_element(275, x, y), l1);
            if (x > 0)
                rt.add_edge(wire_of[static_cast<size_t>((x - 1) * n + y)], core);
            wire_of[static_cast<size_t>(x * n + y)] = wire;
        }
    }
}

void build_regions(int n)
{
    LREGION::MANAGER &m = LREGION::MANAGER::get();
    m.reset();
    const int h = n / 2;
    int q = 0;
    for (int qx = 0; qx < 2; ++qx)
    {
        for (int qy = 0; qy < 2; ++qy)
        {
            const KTL::BBOX box(qx * h, qy * h, qx * h + h - 1, qy * h + h - 1);
            const KTL::BBOX inner(qx * h + h / 4, qy * h + h / 4, qx * h + h / 2, qy * h + h / 2);
            LREGION::REGION *outer = m.create_region("q" + std::to_string(q), true);
            outer->add_box(LREGION::POLYGON_TYPE_PLACE, box);
            outer->add_box(LREGION::POLYGON_TYPE_ROUTE, box);
            LREGION::REGION *nested = m.create_region("q" + std::to_string(q) + "_in", true, outer->get_id());
            nested->add_box(LREGION::POLYGON_TYPE_PLACE, inner);
            nested->add_box(LREGION::POLYGON_TYPE_ROUTE, inner);
            ++q;
        }
    }
}

double plain_pass(const DYGR_ROUTE_INFO &rt, long long &sum)
{
    const auto start = CLOCK::now();
    for (int i = 0; i < rt.get_num_route_nodes(); ++i)
    {
        const uint32_t gid = rt.get_global_id(i);
        sum += rt.get_route_element(gid)->get_x();
        for (int f : rt.get_fanins(gid))
            sum += f;
        for (int f : rt.get_fanouts(gid))
            sum += f;
    }
    return seconds_since(start);
}
} // namespace

int main(int argc, char **argv)
{
    const int largest = argc > 1 ? std::atoi(argv[1]) : 256;
    const DEV_BASIC_INFO basic(DEV_PART_PLH040F1152C1);
    const NO_SHARED_ELEMENTS splitter;
    std::printf("%8s %10s %12s %12s %8s\n", "grid", "elements", "generate_s", "plain_s", "ratio");
    for (int n = 32; n <= largest; n *= 2)
    {
        DYGR_DIE_INFO die(n, n);
        build_grid(die, n);
        build_regions(n);
        CDB_CHIP_DB_ENTRY chip;
        CDB_RE_STITCHED_NETWORK stitched;
        double best_gen = 1e30;
        double best_plain = 1e30;
        long long sum = 0;
        size_t attributed = 0;
        for (int round = 0; round < 3; ++round)
        {
            const auto start = CLOCK::now();
            const KPR::MASK::DYGR_ROUTE_MASK mask = KPR::MASK::generate_route_mask(
                DEV_FAMILY_PELLISH, nullptr, &basic, die, chip, &stitched, &splitter);
            best_gen = std::min(best_gen, seconds_since(start));
            attributed = 0;
            for (int r : mask.regions())
                attributed += r != -1;
            best_plain = std::min(best_plain, plain_pass(*die.get_route_info(), sum));
        }
        std::printf("%8d %10d %12.6f %12.6f %8.1f   (%zu attributed, check %lld)\n", n,
                    die.get_route_info()->get_num_route_nodes(), best_gen, best_plain, best_gen / best_plain,
                    attributed, sum % 10);
    }
    LREGION::MANAGER::get().reset();
    return 0;
}
