// The control-signal and high fan-out panels over a netlist of many atoms
// whose drivers each feed a large net (clock and enable inputs of
// registers), against one plain walk of the same fan-out: every driver's
// flattened fan-out read once and its loads' port types touched.
//
//   rpt_signal_tables_bench [atoms] [fanout]
// Prints both times and their ratio.
#include "bench_clock.h"
#include "bench_report.h"
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_regs.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"

namespace
{
// Drivers each feeding fanout registers on their clock (even drivers) or
// enable (odd ones) input; the registers' outputs feed nothing.
std::vector<CDB_ATOM_NODE *> build(CDB_ATOM_NETLIST &nl, int atoms, int fanout)
{
    std::vector<CDB_ATOM_NODE *> drivers;
    const int nets = atoms / (fanout + 1) > 0 ? atoms / (fanout + 1) : 1;
    for (int n = 0; n < nets; ++n)
    {
        CDB_ATOM_NODE *drv = nl.add_node("drv" + std::to_string(n), CDB_ATOM_TYPE_LUT);
        CDB_ATOM_OTERM *out = drv->add_oterm();
        out->set_instance_name(nl.get_instance_name());
        drivers.push_back(drv);
        const int port = n % 2 == 0 ? CDB_REGISTER_PORT_CLK : CDB_REGISTER_PORT_ENA;
        for (int k = 0; k < fanout; ++k)
        {
            CDB_ATOM_NODE *reg = nl.add_node("r" + std::to_string(n) + "_" + std::to_string(k), CDB_ATOM_TYPE_REGISTER);
            reg->add_oterm();
            nl.connect(out, reg->add_iterm(port));
        }
    }
    return drivers;
}

// The baseline: each driver's flattened fan-out read once, every load's
// atom and port type touched.
long walk(const std::vector<CDB_ATOM_NODE *> &drivers)
{
    long sum = 0;
    for (const CDB_ATOM_NODE *drv : drivers)
    {
        for (const CDB_ATOM_ITERM *iterm : drv->get_output_term(0)->fanout(CDB_TRAVERSE::FLATTEN))
            sum += iterm->get_port_type() + iterm->get_atom()->get_atom_type();
    }
    return sum;
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int fanout = argc > 2 ? std::atoi(argv[2]) : 10000;
    DMGR_UTILITY::destroy_device();
    if (!DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6))
    {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    const std::vector<CDB_ATOM_NODE *> drivers = build(*netlist, atoms, fanout);
    BENCH_REPORT_COLLECTOR report(*netlist);
    RPT_COLLECTOR &collector = *report.collector;

    size_t rows = 0;
    auto panels = [&]() {
        std::unique_ptr<RDB_OBJECT> control(collector.collect_control_signals());
        std::unique_ptr<RDB_OBJECT> fanouts(collector.collect_non_global_high_fanout_signals());
        rows = static_cast<size_t>(static_cast<RDB_TABLE_OBJECT *>(control.get())->get_number_of_rows() +
                                   static_cast<RDB_TABLE_OBJECT *>(fanouts.get())->get_number_of_rows());
    };
    // The first run in the process, then the best of three repeated ones.
    CLOCK::time_point start = CLOCK::now();
    panels();
    const double first = seconds_since(start);
    double best = 1e9;
    double plain_best = 1e9;
    long checksum = 0;
    for (int round = 0; round < 3; ++round)
    {
        start = CLOCK::now();
        panels();
        best = std::min(best, seconds_since(start));
        start = CLOCK::now();
        checksum += walk(drivers);
        plain_best = std::min(plain_best, seconds_since(start));
    }
    DMGR_UTILITY::destroy_device();
    std::printf("atoms %zu, nets %zu of fan-out %d, rows %zu (checksum %ld)\n", netlist->size(), drivers.size(), fanout,
                rows, checksum);
    std::printf("control signals and high fan-out, first run: %.4f s, repeated: %.4f s\n", first, best);
    std::printf("one walk of the fan-out:                      %.4f s\n", plain_best);
    std::printf("ratio %.2f; first run ratio %.2f\n", best / plain_best, first / plain_best);
    return 0;
}
