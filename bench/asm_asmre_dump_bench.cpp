// The routing-element dump of a routed design of N nets: each net runs from
// its driver's block output port over two CRF wires to its load's block
// input port, one tree per net in the CRF network, the loads without port
// maps (so each leaf also runs the sink search). The dump is timed against
// writing the same lines (the dump file's bytes, line by line) with a plain
// stream. First run and a repeated one.
//
//   asm_asmre_dump_bench [nets]   (default 100000)
#include "bench_clock.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_asmre_dumper.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "routinggraph/routinggraph.h"

namespace
{
// The two port kinds are registered in main as ports of k_lab; k_wire is only ever used for plain
// wire elements.
constexpr int k_lab = 12;
constexpr int k_lab_in = 2001;
constexpr int k_lab_out = 2002;
constexpr int k_wire = 1;

// Splits the text into lines before the clock starts, so only the stream writes are timed and not
// the splitting.
double timed_plain_write(const std::string &text, const std::filesystem::path &path)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const CLOCK::time_point start = CLOCK::now();
    std::ofstream out(path, std::ios::trunc);
    for (const std::string &line : lines)
        out << line << '\n';
    // Closing flushes the stream's buffer, so it has to happen before the clock is read or the
    // last bytes would go uncounted.
    out.close();
    return seconds_since(start);
}
} // namespace

int main(int argc, char **argv)
{
    // atoi answers 0 for text that is no number, so such an argument ends in exit code 2 just as a
    // negative count does.
    const int nets = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (nets <= 0)
        return 2;
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get().get_part_enum_by_string("DRV45F1152I5");
    if (!DMGR_UTILITY::create_device(part))
        return 1;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DYGR_DIE_INFO &dygr = *device->get_die_info()->get_dygr_die_info();
    DYGR_ROUTE_INFO &route = *dygr.get_route_info();
    // Both port kinds are registered once, before the loop adds elements of these kinds.
    route.add_blc_port_kind(k_lab_out, 0, k_lab, BLC_PORT_TYPE_OUTPUT, "dataout");
    route.add_blc_port_kind(k_lab_in, 0, k_lab, BLC_PORT_TYPE_INPUT, "datain[0]");
    DBCM_DB_MANAGER *dbcm = DBCM_DB_MANAGER::get_or_create_instance();
    if (dbcm->get_chip(0) == nullptr)
        dbcm->create_chip(part);

    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\n");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(netlist.get());
    CDB_RE_NETWORK &crf = *chip.get_crf_re_network();
    for (int i = 0; i < nets; ++i)
    {
        // A thousand nets share a row and each takes two neighbouring columns, so no two nets
        // share a position: net 1234 has its driver at x = 468, y = 1 and its load at x = 469.
        const int x = 2 * (i % 1000);
        const int y = i / 1000;
        const uint32_t from_block = dygr.add_place_block(k_lab, x, y, 0);
        const uint32_t to_block = dygr.add_place_block(k_lab, x + 1, y, 0);
        // add_element's result goes through get_global_id because the edges and the tree nodes
        // below are given global ids.
        const uint32_t out = route.get_global_id(route.add_element(k_lab_out, x, y));
        const uint32_t w1 = route.get_global_id(route.add_element(k_wire, x, y));
        const uint32_t w2 = route.get_global_id(route.add_element(k_wire, x + 1, y));
        const uint32_t in = route.get_global_id(route.add_element(k_lab_in, x + 1, y));
        route.add_edge(out, w1, DYGR_GRAPH_TYPE_CRF);
        route.add_edge(w1, w2, DYGR_GRAPH_TYPE_CRF);
        // Only this last hop onto the input port is a BLC edge; the tree below still holds all
        // four elements in the CRF network.
        route.add_edge(w2, in, DYGR_GRAPH_TYPE_BLC);
        const int root = crf.add_root(static_cast<int>(out));
        // The innermost call runs first and each result is the parent of the next, giving the
        // single chain out, w1, w2, in.
        crf.add_child(crf.add_child(crf.add_child(root, static_cast<int>(w1)), static_cast<int>(w2)), static_cast<int>(in));
        CDB_ATOM_NODE *driver = kvfixtures::add_atom(*netlist, "d" + std::to_string(i), 202, 0, 1);
        CDB_ATOM_NODE *load = kvfixtures::add_atom(*netlist, "l" + std::to_string(i), 202, 1, 0);
        // The location index ties each atom to its place block, the driver to the block at x and
        // the load to the one at x + 1.
        driver->set_location_index(static_cast<int32_t>(from_block));
        load->set_location_index(static_cast<int32_t>(to_block));
        kvfixtures::wire(driver, load);
    }

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "asmre_bench";
    std::filesystem::create_directories(dir);
    int handle = -1;
    ASM_IASMRE_DUMPER &dumper = get_dumper_instance(&chip, handle);
    std::printf("%8s %12s %12s %8s\n", "nets", "dump s", "plain s", "ratio");
    for (const char *run : {"first", "repeated"})
    {
        dumper.set_paths(FIO_PATH((dir / "die0").string()), FIO_PATH(std::string()));
        dumper.set_mode(0, 0);
        const CLOCK::time_point start = CLOCK::now();
        dumper.dump(netlist.get());
        const double dump_seconds = seconds_since(start);
        // The dump is read back after its time was taken. The path set above has no extension,
        // while the file to read is die0.asmre.
        std::ifstream in(dir / "die0.asmre");
        std::stringstream text;
        text << in.rdbuf();
        const double plain_seconds = timed_plain_write(text.str(), dir / "plain.txt");
        std::printf("%8d %12.4f %12.4f ratio %8.2f (%s run, %zu bytes)\n", nets, dump_seconds, plain_seconds,
                    plain_seconds > 0 ? dump_seconds / plain_seconds : 0.0, run, text.str().size());
    }
    // The netlist stays owned by the unique_ptr here. The chip is declared later and so destroyed
    // first, and by then it no longer points to the netlist.
    chip.set_atom_netlist(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
