// Route-mask generation on growing grids: every location holds a core block
// (a core element and two local wires), a wire to the next column and, on
// every other location, a location-owned element; four PR regions with one
// nested region each cover the grid. The device has the networks every pass
// works on: a global clock whose row clocks (one per row and quadrant) feed a
// clock tap at each location, some taps FXPI elements with partners; FXPI
// elements paired with location-owned ones; one routing network per row and
// quadrant along its wires; and the clock's routing down to a sink atom in
// each quadrant. Generation (families with splitter data, no shared FXPI
// elements) is timed against one plain pass that reads every element's
// fanins and fanouts and every node of the networks and the routing.
//
//   kpr_route_mask_bench [largest grid side]
// Prints both times and their ratio per grid; the ratio should stay flat.
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "areamanager/areamanager.h"
#include "chipstate/chipstate.h"
#include "kpr_interface.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "routinggraph/routinggraph.h"

namespace
{
class NO_SHARED_ELEMENTS : public KPR::SPLITTER_DATA
{
public:
    int get_shared_fxpi_region(uint32_t) const override { return -1; }
    bool is_routed_through(uint32_t) const override { return false; }
};

int el(uint32_t gid) { return static_cast<int>(gid | DYGR_NODE_ID_BIT); }

// The grid with its clock and FXPI elements, its networks and its routing.
struct DEVICE_DESIGN
{
    DEVICE_DESIGN(DYGR_DIE_INFO &die, int n) : tree(kvfixtures::build_instance_tree("top|q0\ntop|q1\ntop|q2\ntop|q3\n"))
    {
        netlist = kvfixtures::make_partition_netlist(tree.top_ns());
        chip.set_atom_netlist(netlist.get());
        build_grid(die, n);
    }

    void build_grid(DYGR_DIE_INFO &die, int n)
    {
        DYGR_ROUTE_INFO &rt = *die.get_route_info();
        const int h = n / 2;
        std::vector<uint32_t> wire_of(static_cast<size_t>(n) * static_cast<size_t>(n));
        std::vector<uint32_t> core_of(wire_of.size());
        std::vector<uint32_t> tap_of(wire_of.size());
        const uint32_t clock = static_cast<uint32_t>(rt.add_element(318, 0, 0));
        for (int x = 0; x < n; ++x)
        {
            for (int y = 0; y < n; ++y)
            {
                const size_t at = static_cast<size_t>(x * n + y);
                die.get_place_info()->add_location(226, x, y);
                const uint32_t core = rt.add_element(282, x, y);
                const uint32_t l1 = rt.add_element(500, x, y);
                const uint32_t l2 = rt.add_element(501, x, y);
                const uint32_t wire = rt.add_element(288, x, y);
                rt.add_edge(core, l1);
                rt.add_edge(l1, l2);
                rt.add_edge(l2, wire);
                if ((x + y) % 2 == 0)
                {
                    const uint32_t owned = rt.add_element(275, x, y);
                    rt.add_edge(owned, l1);
                    // Its FXPI partner takes the owned element's region.
                    if ((x + y) % 4 == 0)
                        rt.add_fxpi_pair(owned, rt.add_element(1929, x, y));
                }
                if (x > 0)
                    rt.add_edge(wire_of[static_cast<size_t>((x - 1) * n + y)], core);
                wire_of[at] = wire;
                core_of[at] = core;
                // The clock tap; every third one an FXPI element with a partner.
                const bool fxpi = (x + 2 * y) % 3 == 0;
                tap_of[at] = rt.add_element(fxpi ? 1929 : 500, x, y);
                if (fxpi)
                    rt.add_fxpi_pair(tap_of[at], rt.add_element(1929, x, y));
            }
        }
        // Pass 2: the clock's routing down to one sink atom per quadrant.
        CDB_RE_ROUTING &routing = *chip.get_routing();
        const int clock_node = routing.tree().add_root(el(clock));
        chip.get_blc_re_network()->add_root(rt.get_node_id(clock));
        std::vector<int> sink_of;
        std::vector<CDB_ATOM_NODE *> driver_of;
        for (int q = 0; q < 4; ++q)
        {
            const std::string quadrant = "top|q" + std::to_string(q);
            CDB_ATOM_NODE *sink = kvfixtures::add_atom(*netlist, "sink" + std::to_string(q), CDB_ATOM_TYPE_REGISTER);
            CDB_ATOM_NODE *driver = kvfixtures::add_atom(*netlist, "drv" + std::to_string(q), CDB_ATOM_TYPE_REGISTER);
            members.push_back({q, sink});
            members.push_back({q, driver});
            sink_of.push_back(sink->get_id());
            driver_of.push_back(driver);
        }
        for (int y = 0; y < n; ++y)
        {
            for (int half = 0; half < 2; ++half)
            {
                const int x0 = half * h;
                const int q = half * 2 + (y < h ? 0 : 1);
                // A row clock over the half row, claimed by the region below it.
                const uint32_t row = rt.add_element(311, x0, y);
                rt.add_edge(clock, row);
                rt.set_clock_region(row, rt.add_clock_region(x0, y, x0 + h - 1, y));
                const int row_node = routing.tree().add_child(clock_node, el(row));
                for (int x = x0; x < x0 + h; ++x)
                {
                    const uint32_t tap = tap_of[static_cast<size_t>(x * n + y)];
                    rt.add_edge(row, tap);
                    routing.tree().add_child(routing.tree().add_child(row_node, el(tap)),
                                             routing.add_port(sink_of[static_cast<size_t>(q)], 0));
                }
                // Pass 1: a routing network along the wires of the half row.
                int s = stitched.add_root({driver_of[static_cast<size_t>(q)]->get_id(), DB_INPUT_PORT_TYPE_COUNT});
                int c = -1;
                for (int x = x0; x < x0 + h; ++x)
                {
                    const size_t at = static_cast<size_t>(x * n + y);
                    for (uint32_t gid : x + 1 < x0 + h ? std::vector<uint32_t>{wire_of[at], core_of[at + static_cast<size_t>(n)]}
                                                       : std::vector<uint32_t>{wire_of[at]})
                    {
                        s = stitched.add_child(s, {static_cast<int>(gid), -1});
                        c = c == -1 ? chip.get_crf_re_network()->add_root(rt.get_node_id(gid))
                                    : chip.get_crf_re_network()->add_child(c, rt.get_node_id(gid));
                    }
                }
            }
        }
    }

    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> netlist;
    CDB_CHIP_DB_ENTRY chip;
    CDB_RE_STITCHED_NETWORK stitched;
    // Atoms by quadrant, made members of its region once the regions exist.
    std::vector<std::pair<int, CDB_ATOM_NODE *>> members;
};

std::vector<LREGION::REGION *> build_regions(int n)
{
    LREGION::MANAGER &m = LREGION::MANAGER::get();
    m.reset();
    const int h = n / 2;
    std::vector<LREGION::REGION *> quadrants;
    for (int qx = 0; qx < 2; ++qx)
    {
        for (int qy = 0; qy < 2; ++qy)
        {
            const int q = qx * 2 + qy;
            const KTL::BBOX box(qx * h, qy * h, qx * h + h - 1, qy * h + h - 1);
            const KTL::BBOX inner(qx * h + h / 4, qy * h + h / 4, qx * h + h / 2, qy * h + h / 2);
            LREGION::REGION *outer = m.create_region("q" + std::to_string(q), true);
            outer->add_box(LREGION::POLYGON_TYPE_PLACE, box);
            outer->add_box(LREGION::POLYGON_TYPE_ROUTE, box);
            LREGION::REGION *nested = m.create_region("q" + std::to_string(q) + "_in", true, outer->get_id());
            nested->add_box(LREGION::POLYGON_TYPE_PLACE, inner);
            nested->add_box(LREGION::POLYGON_TYPE_ROUTE, inner);
            quadrants.push_back(outer);
        }
    }
    return quadrants;
}

// Reads what generation reads: every element with its fanins and fanouts,
// and every node of the networks and of the routing.
double plain_pass(const DYGR_ROUTE_INFO &rt, const DEVICE_DESIGN &design, long long &sum)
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
    const CDB_RE_ROUTING::TREE &tree = const_cast<CDB_CHIP_DB_ENTRY &>(design.chip).get_routing()->tree();
    for (int i = 0; i < tree.size(); ++i)
        sum += tree.value(i) + static_cast<long long>(tree.children(i).size());
    const CDB_RE_NETWORK &crf = *const_cast<CDB_CHIP_DB_ENTRY &>(design.chip).get_crf_re_network();
    for (int i = 0; i < crf.size(); ++i)
        sum += crf.value(i);
    for (int i = 0; i < design.stitched.size(); ++i)
        sum += design.stitched.value(i).value;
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
        DEVICE_DESIGN design(die, n);
        const std::vector<LREGION::REGION *> quadrants = build_regions(n);
        for (const auto &[q, atom] : design.members)
            quadrants[static_cast<size_t>(q)]->add_member(atom->get_instance_name());
        double best_gen = 1e30;
        double best_plain = 1e30;
        long long sum = 0;
        size_t attributed = 0;
        for (int round = 0; round < 3; ++round)
        {
            const auto start = CLOCK::now();
            const KPR::MASK::DYGR_ROUTE_MASK mask = KPR::MASK::generate_route_mask(
                DEV_FAMILY_PELLISH, nullptr, &basic, die, design.chip, &design.stitched, &splitter);
            best_gen = std::min(best_gen, seconds_since(start));
            attributed = 0;
            for (int r : mask.regions())
                attributed += r != -1;
            best_plain = std::min(best_plain, plain_pass(*die.get_route_info(), design, sum));
        }
        std::printf("%8d %10d %12.6f %12.6f %8.1f   (%zu attributed, check %lld)\n", n,
                    die.get_route_info()->get_num_route_nodes(), best_gen, best_plain, best_gen / best_plain,
                    attributed, sum % 10);
    }
    LREGION::MANAGER::get().reset();
    return 0;
}
