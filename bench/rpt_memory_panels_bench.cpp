// The fitter report's memory panels over a design of many initialised RAM
// atoms (512 words by 40 bits each, four of them side by side making one
// logical RAM of 160 bits, each placed in a block of its own): the logical
// memories, the physical memories and the memory contents collected through
// the report manager and written as a report; against writing the same
// bytes the same way (a temporary file renamed into place).
//
//   rpt_memory_panels_bench [atoms]
// Prints the first run and the best repeated run with their ratios.
#include "bench_clock.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "atomutils/atomutils_names.h"
#include "chipstate/chipstate.h"
#include "kvdevice.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_ram.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_report_gen.h"
#include "rpt_collector.h"
#include "rpt_manager.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int k_depth = 512;
constexpr int k_width = 40;
constexpr int k_atoms_per_ram = 4;

void build(CDB_ATOM_NETLIST &nl, HDB_NAMESPACE &ns, DEV_DEVICE &device, int atoms)
{
    HDB_INSTANCE_NAME *logical = nullptr;
    std::string logical_name;
    uint32_t seed = 12345;
    for (int i = 0; i < atoms; ++i)
    {
        const int part = i % k_atoms_per_ram;
        if (part == 0)
        {
            logical_name = "mem" + std::to_string(i / k_atoms_per_ram);
            logical = ns.get_root()->create_child(logical_name);
        }
        const int32_t gid = 100000 + i;
        device.get_die_info()->set_location(gid, "R20K_X" + std::to_string(i) + "_Y1",
                                            static_cast<DEV_ELEMENT_ENUM>(261),
                                            DEV_LOCATION({{DEV_LOCATION_X, i}, {DEV_LOCATION_Y, 1}}));
        CDB_ATOM_NODE *ram = kvfixtures::add_atom(nl, "ram" + std::to_string(i), CDB_ATOM_TYPE_RAM, 0, 0);
        ram->set_location_index(gid);
        ram->set_location_element(261);
        std::vector<bool> content(static_cast<size_t>(k_depth) * k_width);
        for (size_t k = 0; k < content.size(); ++k)
        {
            seed = seed * 1103515245u + 12345u;
            content[k] = (seed >> 16 & 1u) != 0;
        }
        for (int b = 0; b < k_width; ++b)
        {
            CDB_ATOM_OTERM *out = ram->add_oterm(CDB_RAM_PORT_A_DATAOUT);
            CDB_RAM_SLICE_INFO slice(logical_name, k_depth, k_width * k_atoms_per_ram, "init.mif");
            slice.set_logical_name(logical);
            slice.set_bit_number(static_cast<uint32_t>(part * k_width + b));
            slice.set_address_range(0, k_depth - 1);
            CUT_RAM_UTIL::set_slice_info(out, slice);
            CDB_ATOM_NODE *q = nl.add_node("q" + std::to_string(i) + "_" + std::to_string(b), CDB_ATOM_TYPE_REGISTER);
            nl.connect(out, q->add_iterm());
        }
        CUT_RAM_UTIL::set_port_shape(ram, CDB_RAM_PORT_A, k_width, 0, k_depth - 1);
        CUT_RAM_UTIL::set_content(ram, content, {CDB_RAM_PORT_A, 0, k_depth - 1, k_width});
        CUT_RAM_UTIL::set_ram_mode(ram, CDB_RAM_PORT_A, CDB_RAM_FLAG_INITIALIZED);
        CUT_RAM_UTIL::set_ram_mode(ram, CDB_RAM_PORT_A, CDB_RAM_FLAG_SINGLE_PORT);
    }
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (atoms <= 0)
    {
        std::fprintf(stderr, "usage: rpt_memory_panels_bench [atoms]\n");
        return 1;
    }
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    cfg_set_value("enable_display_memory_content_report_for_DVL_PLH", "on");
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    build(*netlist, tree.top_ns(), *device, atoms);
    std::unique_ptr<HDB_NAMESPACE> section(HDB_NAMESPACE::create("bench", ""));
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(netlist.get());
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_SETTABLE facade;
    facade.set_action_pt_instance(section.get());
    facade.set_families(50, 50);

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string report_path = (folder / "rpt_memory_bench.rpt").string();
    const std::filesystem::path plain_path = folder / "rpt_memory_bench_plain.rpt";
    std::string bytes;
    size_t objects = 0;
    // A manager per report, as each report step makes its own.
    const auto report = [&]() {
        RDB_FOLDER_OBJECT results("Fitter");
        {
            RPT_MANAGER manager(&facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
            for (RPT_COLLECTOR_PANEL_ENUM panel :
                 {RPT_PANEL_LOGICAL_MEMORIES, RPT_PANEL_PHYSICAL_MEMORIES, RPT_PANEL_MEMORY_CONTENT})
                manager.collect_report_panel(panel, true, nullptr);
        }
        RDB_REPORT_GEN gen(&results, "Fitter Report for bench");
        if (!gen.write_report_files(report_path, false))
        {
            std::fprintf(stderr, "cannot write %s\n", report_path.c_str());
            std::exit(1);
        }
        if (bytes.empty())
        {
            bytes = gen.render(false);
            objects = results.get_objects().size();
        }
    };
    // The same bytes, written as the report writer writes: to a temporary
    // name, then renamed into place.
    const auto plain = [&]() {
        std::filesystem::path temp = plain_path;
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::rename(temp, plain_path);
    };
    // The first run in the process gives the bytes; then the best of three
    // repeated runs, each beside its baseline.
    CLOCK::time_point start = CLOCK::now();
    report();
    const double first = seconds_since(start);
    start = CLOCK::now();
    plain();
    const double plain_first = seconds_since(start);
    double best = 1e9;
    double plain_best = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        start = CLOCK::now();
        report();
        best = std::min(best, seconds_since(start));
        start = CLOCK::now();
        plain();
        plain_best = std::min(plain_best, seconds_since(start));
    }
    std::printf("first run: memory panels collected and written %.4f s, same bytes written %.4f s, ratio %.2f\n",
                first, plain_first, first / plain_first);
    std::printf("repeated (best of 3): memory panels collected and written %.4f s, same bytes written %.4f s, "
                "ratio %.2f\n",
                best, plain_best, best / plain_best);
    std::filesystem::remove(report_path);
    std::filesystem::remove(plain_path);
    std::printf("RAM atoms %d (%d x %d bits each), report bytes %zu, filed sections %zu\n", atoms, k_depth, k_width,
                bytes.size(), objects);
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    CUT_RAM_UTIL::clear_slice_info();
    DMGR_UTILITY::destroy_device();
    return bytes.empty() ? 1 : 0;
}
