// The tools' resource usage summary of a large netlist: 500,000 atoms in
// nested black boxes (look-up tables with two used data inputs, registers,
// RAM blocks), against one plain walk over the same atoms that reads each
// atom's kind, terminals and fan-out and counts them.
//
//   kcu_resource_summary_bench [atoms]
// Prints the first run and a repeated one, each against the walk.
#include "bench_clock.h"
#include "bench_netlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_resource_usage_sys.h"
#include "kcu_utility_sys.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"

namespace
{
constexpr int LUT_DATA = 12;
constexpr int LUT_OUT = 1;

// Two levels of black boxes: four outer ones holding three inner ones each;
// atoms go round-robin into the twelve leaves: 6 in 10 look-up tables fed by
// two of 64 drivers and feeding a register, 3 registers, 1 RAM block.
void fill(CDB_ATOM_NETLIST &top, int atoms)
{
    std::vector<CDB_ATOM_NETLIST *> leaves;
    for (int i = 0; i < 4; ++i)
    {
        CDB_ATOM_NETLIST *outer =
            top.add_blackbox("bb" + std::to_string(i))->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
        for (int j = 0; j < 3; ++j)
            leaves.push_back(outer->add_blackbox("inner" + std::to_string(j))
                                 ->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>()));
    }
    const std::vector<std::vector<CDB_ATOM_OTERM *>> drivers = add_bench_drivers(leaves, 64);
    for (int i = 0; i < atoms; ++i)
    {
        const size_t l = static_cast<size_t>(i) % leaves.size();
        CDB_ATOM_NETLIST &netlist = *leaves[l];
        const std::string name = "a" + std::to_string(i);
        const int kind = i % 10;
        if (kind < 6)
        {
            CDB_ATOM_NODE *lut = netlist.add_node(name, CDB_ATOM_TYPE_LUT);
            netlist.connect(drivers[l][static_cast<size_t>(i) % 64], lut->add_iterm(LUT_DATA));
            netlist.connect(drivers[l][static_cast<size_t>(i / 3) % 64], lut->add_iterm(LUT_DATA + 1));
            lut->set_lut_mask(0x8888888888888888ull);
            CDB_ATOM_NODE *reg = netlist.add_node(name + "_q", CDB_ATOM_TYPE_FF);
            netlist.connect(lut->add_oterm(LUT_OUT), reg->add_iterm());
            ++i;
        }
        else if (kind < 9)
        {
            netlist.add_node(name, CDB_ATOM_TYPE_FF)->add_oterm()->set_registered(true);
        }
        else
        {
            netlist.add_node(name, CDB_ATOM_TYPE_RAM)->set_trait_text("bits", "4096");
        }
    }
}

size_t summary(CMP_FACADE *facade)
{
    std::unique_ptr<RDB_OBJECT> table(
        kcu_collect_resource_usage_summary(facade, DMGR_UTILITY::get_current_device(), false, "Bench", ""));
    return static_cast<size_t>(dynamic_cast<RDB_TABLE_OBJECT *>(table.get())->get_number_of_rows());
}

// One walk reading what the summary reads of each atom: its kind, its
// terminals and its fan-out, counting atoms by kind.
size_t plain_walk(const CDB_ATOM_NETLIST &netlist)
{
    size_t sum = 0;
    const RPT_ATOM_ITERATOR end = netlist.end_node_list(CDB_TRAVERSE::FLATTEN);
    for (RPT_ATOM_ITERATOR it = netlist.begin_node_list(CDB_TRAVERSE::FLATTEN); it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        sum += static_cast<size_t>(atom->get_atom_type());
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
            sum += iterm->get_flags() + static_cast<size_t>(iterm->get_port_type());
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
            sum += oterm->fanout(CDB_TRAVERSE::FLATTEN).size() + (oterm->is_registered() ? 1 : 0);
    }
    return sum;
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 500000;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("kcu_resource_summary_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    CMP_FACADE *facade = kcu_create_fake_fitter_environment("DRE25F256C8");
    CDB_ATOM_NETLIST *netlist = kcu_get_chip_entry(facade)->get_atom_netlist();
    fill(*netlist, atoms);

    // The first run in the process, then the best of three repeated ones.
    size_t rows = 0;
    size_t walked = 0;
    time_first_and_repeated(
        "summary", "one plain walk", [&] { rows = summary(facade); }, [&] { walked = plain_walk(*netlist); });
    std::printf("atoms %d, summary rows %zu, walk sum %zu\n", atoms, rows, walked);
    kcu_destroy_fake_fitter_environment();
    kcu_get_fake_fitter_env_framework().set_facade(nullptr);
    DMGR_UTILITY::destroy_device();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work);
    return rows > 0 && walked > 0 ? 0 : 1;
}
