// The bits flow of a block import on generated devices of N and 4N blocks:
// every configured block enabled, each a "bits" block with assembler bits
// (a segment field and a row field), its node pass, port-map pass and FCD
// nets, the trace written to a file as the flow prints it; against writing
// the same trace bytes to a file. Prints per size the first run in the
// process and the best repeated one with their ratios, then the growth from
// N to 4N blocks.
//
//   bsgi_bits_flow_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "bench_bsgi.h"
#include "bench_clock.h"
#include "bitmodelreg/bitmodelreg.h"
#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_asm_bits_proxy.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_ip_flow_manager.h"
#include "chipstate/chipstate.h"
#include "kvdevice.h"
#include "kvdevice_file.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"

namespace
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;
constexpr const char *k_part_name = "DRV16F672C6";

// Every type of the grid device has 24 segment bits and 4 rows of 8 bits.
std::vector<ASMMDB_TYPE_MODEL> bit_model()
{
    std::vector<ASMMDB_TYPE_MODEL> types;
    for (const char *name : {"la_lab", "dsp_block", "io_block"})
    {
        ASMMDB_TYPE_MODEL type;
        type.name = name;
        type.fields = {kvfixtures::asm_segment_field(3, {8, 8, 8}), kvfixtures::asm_row_field(2, 4, 8)};
        types.push_back(std::move(type));
    }
    return types;
}

// One flow over a fresh netlist with the trace going to the file; answers
// the recipes made.
size_t run_flow(const std::filesystem::path &trace)
{
    std::ofstream out(trace, std::ios::binary | std::ios::trunc);
    std::streambuf *old = std::cout.rdbuf(out.rdbuf());
    BSG_NETLIST netlist;
    bsgi_run_listed_flows(&netlist);
    std::cout.flush();
    std::cout.rdbuf(old);
    return netlist.get_recipes().size();
}

double write_bytes(const std::filesystem::path &file, const std::string &bytes)
{
    const CLOCK::time_point start = CLOCK::now();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    return seconds_since(start);
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 30;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_bsgi_bits_flow_" + std::to_string(::getpid()));
    double best[2] = {0, 0};
    size_t checksum = 0;
    for (int size = 0; size < 2; ++size)
    {
        const int c = columns * (size == 0 ? 1 : 2);
        BSGI_ASM_BITS_PROXY::reset_instance();
        if (!bench_bsgi_fresh_grid_device(root, k_part, c))
            return 1;
        kvfixtures::set_asm_bit_model(k_part, bit_model());
        bsgi_load_device(k_part_name);
        CDB_ATOM_NETLIST atoms;
        CDB_CHIP_DB_ENTRY chip;
        chip.set_atom_netlist(&atoms);
        BENCH_BSGI_PROXY proxy(&chip, true, true);
        BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
        tracker.reset();
        tracker.force_all_flows_to_bits();
        const DBCM_TREE *tree = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_device()->get_tree();
        size_t blocks = 0;
        for (int child : tree->get_children(0))
        {
            const std::string uid = tree->get_name(child).name();
            if (BSGI_DEV_PROXY::get_instance().get_placement_proxy()->get_block_gid(uid) == DEV_ILLEGAL_GLOBAL_ID)
                continue;
            tracker.add_flow("instance:" + uid);
            ++blocks;
        }
        const std::filesystem::path trace = root / "trace.txt";
        const std::filesystem::path copy = root / "copy.txt";
        double work[2] = {0, 1e9};
        double base[2] = {0, 1e9};
        for (int r = 0; r < rounds + 1; ++r)
        {
            const int slot = r == 0 ? 0 : 1;
            CLOCK::time_point start = CLOCK::now();
            checksum += run_flow(trace);
            const double w = seconds_since(start);
            std::ifstream in(trace, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            checksum += bytes.str().size();
            const double b = write_bytes(copy, bytes.str());
            work[slot] = slot == 0 ? w : std::min(work[slot], w);
            base[slot] = slot == 0 ? b : std::min(base[slot], b);
        }
        best[size] = work[1];
        std::printf("%zu blocks: first run %.4f s (writing the trace %.4f s, ratio %.2f); repeated %.4f s "
                    "(writing the trace %.4f s, ratio %.2f)\n",
                    blocks, work[0], base[0], work[0] / std::max(base[0], 1e-9), work[1], base[1],
                    work[1] / std::max(base[1], 1e-9));
        tracker.reset();
    }
    std::printf("growth from N to 4N blocks: ratio %.2f\n", best[1] / std::max(best[0], 1e-9));
    std::printf("(checksum %zu)\n", checksum);
    BSGI_ASM_BITS_PROXY::reset_instance();
    asmmdb_clear_device_bit_models();
    bench_bsgi_drop_device(root);
    return 0;
}
