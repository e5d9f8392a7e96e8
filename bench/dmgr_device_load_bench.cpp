// Loading generated devices from their device files: a grid of N blocks and
// one of 4N blocks (with their ports, wires, typed edges, pads and
// configuration model), each created by the device loader from its file,
// against reading the same file's bytes into memory. Prints per size the
// file size, both times (first run in the process and a repeated one) and
// the ratio, then the growth of the load from N to 4N blocks.
//
//   dmgr_device_load_bench [columns of the small grid] [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "bench_clock.h"
#include "kvdevice_file.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"

namespace
{
constexpr DEV_PART_ENUM k_part = DEV_PART_DRV16F672C6;

// The bytes of the file, read into memory; their count keeps the read
// from being optimised away.
size_t read_bytes(const std::string &path)
{
    return read_file_bytes(path).size();
}

struct TIMES
{
    double load = 0;
    double read = 0;
    size_t blocks = 0;
};

// One round: the loader's create_device (file read and parsed) and the raw read.
bool run(const std::string &path, TIMES &t)
{
    DMGR_UTILITY::destroy_device();
    CLOCK::time_point start = CLOCK::now();
    if (!DMGR_UTILITY::create_device(k_part))
        return false;
    t.load = seconds_since(start);
    t.blocks = static_cast<size_t>(
        DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info()->get_num_place_blocks());
    DMGR_UTILITY::destroy_device();
    start = CLOCK::now();
    const size_t bytes = read_bytes(path);
    t.read = seconds_since(start);
    return bytes > 0;
}
} // namespace

int main(int argc, char **argv)
{
    const int columns = argc > 1 ? std::max(4, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    msg_set_echo(false);
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("kv_device_bench_" + std::to_string(::getpid()));
    double best_load[2] = {0, 0};
    for (int size = 0; size < 2; ++size)
    {
        // 4N blocks: twice the columns and rows.
        const int c = columns * (size == 0 ? 1 : 2);
        const kvfixtures::DEVICE_FILE file = kvfixtures::make_grid_device(c, c);
        const std::string path = file.install(root.string(), k_part);
        if (path.empty())
            return 1;
        TIMES first;
        if (!run(path, first))
            return 1;
        TIMES best = first;
        for (int r = 1; r < rounds; ++r)
        {
            TIMES t;
            if (!run(path, t))
                return 1;
            best.load = std::min(best.load, t.load);
            best.read = std::min(best.read, t.read);
        }
        best_load[size] = best.load;
        std::printf("%zu blocks, %zu bytes: first load %.4f s (read %.4f s, ratio %.2f); repeated load %.4f s "
                    "(read %.4f s, ratio %.2f)\n",
                    first.blocks, file.text().size(), first.load, first.read, first.load / std::max(first.read, 1e-9),
                    best.load, best.read, best.load / std::max(best.read, 1e-9));
    }
    std::printf("growth from N to 4N blocks: ratio %.2f\n", best_load[1] / std::max(best_load[0], 1e-9));
    DMGR_UTILITY::destroy_device();
    dev_set_ddb_root("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
