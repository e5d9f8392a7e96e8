// The synthesis tables of a large netlist: the logical-memory table, the
// WYSIWYG cell table and the register control-signal table with the
// inverted-register table, over a netlist of 500,000 atoms in nested black
// boxes (look-up tables, registers with driven control signals, slices of
// RAM blocks); against one plain walk over the same atoms that reads each
// atom's flags and terminals.
//
//   kcu_synthesis_tables_bench [atoms]
// Prints the first run and a repeated one, each against the walk.
#include "bench_clock.h"
#include "bench_netlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "atomutils/atomutils_names.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "cmp_facade.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_framework.h"
#include "kcu_ram_utility_sys.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"
#include "rpt_atom_iterator_sys.h"

namespace
{
constexpr int SYNC_CLEAR = 30;
constexpr int CLOCK_ENABLE = 8;
constexpr int PORT_A = 41;
constexpr int PORT_B = 42;

// Ten black boxes with a child netlist each; atoms go round-robin into them
// by kind: 6 in 10 look-up tables (every other one taken over unchanged), 3
// registers (clock enables from 64 drivers, every fifth with a synchronous
// clear, every twentieth inverted), 1 slice of a RAM block (four slices a
// logical memory).
void fill(CDB_ATOM_NETLIST &top, int atoms)
{
    std::vector<CDB_ATOM_NETLIST *> leaves;
    for (int i = 0; i < 10; ++i)
        leaves.push_back(top.add_blackbox("bb" + std::to_string(i))->set_child_netlist(
            std::make_unique<CDB_ATOM_NETLIST>()));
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
            lut->set_flag_byte(static_cast<uint8_t>(i % 2));
            lut->add_oterm();
        }
        else if (kind < 9)
        {
            CDB_ATOM_NODE *reg = netlist.add_node(name, CDB_ATOM_TYPE_REGISTER);
            CDB_ATOM_OTERM *q = reg->add_oterm();
            q->set_registered(true);
            q->set_flag(CDB_ATOM_OTERM::FLAG_INVERTED, i % 20 == 7);
            netlist.connect(q, drivers[l][0]->get_atom()->add_iterm());
            netlist.connect(drivers[l][static_cast<size_t>(i) % 64], reg->add_iterm(CLOCK_ENABLE));
            if (i % 5 == 0)
                netlist.connect(drivers[l][static_cast<size_t>(i / 5) % 64], reg->add_iterm(SYNC_CLEAR));
        }
        else
        {
            CDB_ATOM_NODE *ram = netlist.add_node(name, CDB_ATOM_TYPE_RAM);
            const std::string logical = "mem" + std::to_string(i / 40);
            CUT_RAM_UTIL::set_slice_info(ram->add_oterm(PORT_A), CDB_RAM_SLICE_INFO(logical, 512, 8));
            CUT_RAM_UTIL::set_slice_info(ram->add_oterm(PORT_B), CDB_RAM_SLICE_INFO(logical, 512, 8));
            CUT_RAM_UTIL::set_ram_mode(ram, 0, CDB_RAM_FLAG_SIMPLE_DUAL_PORT);
            CUT_RAM_UTIL::set_block_type(ram, CDB_RAM_BLOCK_TYPE_SMALL);
        }
    }
}

// The tables, built and freed; answers the rows made, so that the work shows.
size_t tables(CMP_FACADE *facade, KCU_FRAMEWORK &frame)
{
    RDB_OBJECT *memories = kcu_collect_logical_memories(facade, DMGR_UTILITY::get_current_device(), "Bench", "");
    size_t rows = static_cast<size_t>(dynamic_cast<RDB_TABLE_OBJECT *>(memories)->get_number_of_rows());
    delete memories;
    RDB_FOLDER_OBJECT folder("Bench");
    kcu_add_wysiwyg_cells_panel(&frame, &folder);
    kcu_add_register_statistics_panel(&frame, &folder);
    for (const RDB_OBJECT *table : folder.get_objects())
        rows += static_cast<size_t>(dynamic_cast<const RDB_TABLE_OBJECT *>(table)->get_number_of_rows());
    return rows;
}

// One walk reading what the tables read of each atom: its kind and flags and
// each terminal's marks and fan-out.
size_t plain_walk(const CDB_ATOM_NETLIST &netlist)
{
    size_t sum = 0;
    const RPT_ATOM_ITERATOR end = netlist.end_node_list(CDB_TRAVERSE::FLATTEN);
    for (RPT_ATOM_ITERATOR it = netlist.begin_node_list(CDB_TRAVERSE::FLATTEN); it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        sum += static_cast<size_t>(atom->get_atom_type()) + atom->get_flag_byte();
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
            sum += iterm->get_flags() + static_cast<size_t>(iterm->get_port_type());
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
            sum += oterm->get_flags() + oterm->get_number_of_local_fanouts() + (oterm->is_registered() ? 1 : 0);
    }
    return sum;
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 500000;
    const std::filesystem::path work = std::filesystem::temp_directory_path() / ("kcu_synthesis_tables_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    CMP_FACADE *facade = kcu_create_fake_fitter_environment("DRE25F256C8");
    CDB_ATOM_NETLIST *netlist = kcu_get_chip_entry(facade)->get_atom_netlist();
    // The revision's synthesis settings, which the inverted-register table reads.
    facade->get_revision_section()->get_or_create_section(12, "");
    fill(*netlist, atoms);
    KCU_FRAMEWORK &frame = kcu_get_fake_fitter_env_framework();

    // The first run in the process, then the best of three repeated ones.
    size_t rows = 0;
    size_t walked = 0;
    time_first_and_repeated(
        "tables", "one plain walk", [&] { rows = tables(facade, frame); }, [&] { walked = plain_walk(*netlist); });
    std::printf("atoms %d, table rows %zu, walk sum %zu\n", atoms, rows, walked);
    CUT_RAM_UTIL::clear_slice_info();
    kcu_destroy_fake_fitter_environment();
    frame.set_facade(nullptr);
    DMGR_UTILITY::destroy_device();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work);
    return rows > 0 && walked > 0 ? 0 : 1;
}
