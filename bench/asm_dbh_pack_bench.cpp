// Packing debug files into the programming file's tag data: files of
// partly repetitive bytes, each read and compressed into its packet, timed
// against reading the same files into memory and one zlib call over all
// their bytes.
//
//   asm_dbh_pack_bench [megabytes] [files]
// Prints the first and the best repeated run of each and their ratios.
#include "bench_clock.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "asm_dbh_utilities.h"
#include "noticeboard/noticeboard.h"

int main(int argc, char **argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 64;
    const long count = argc > 2 ? std::atol(argv[2]) : 16;
    if (megabytes <= 0 || count <= 0)
        return 2;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("asm_dbh_pack_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const size_t file_size = static_cast<size_t>(megabytes) * 1024 * 1024 / static_cast<size_t>(count);
    std::vector<std::string> files;
    uint32_t seed = 12345;
    for (long i = 0; i < count; ++i)
    {
        std::string bytes(file_size, '\0');
        for (size_t k = 0; k < file_size; ++k)
        {
            seed = seed * 1103515245u + 12345u;
            bytes[k] = static_cast<char>(k % 64 < 48 ? 'a' + (k / 64) % 26 : (seed >> 16) & 0xFF);
        }
        files.push_back((folder / ("debug" + std::to_string(i) + ".bin")).string());
        std::ofstream(files.back(), std::ios::binary) << bytes;
    }

    size_t packed = 0;
    auto pack = [&] {
        ASM_DBH_FILESYS_FIO_WRAPPER fio;
        std::ostringstream out;
        for (const std::string &file : files)
        {
            ASM_DBH_FILE_PACKET packet(&fio, file);
            if (!packet.pack(out))
                std::exit(1);
        }
        packed = out.str().size();
    };
    size_t baseline_size = 0;
    auto baseline = [&] {
        std::string all;
        for (const std::string &file : files)
            all += read_file_bytes(file);
        uLongf size = compressBound(static_cast<uLong>(all.size()));
        std::string out(size, '\0');
        if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(all.data()),
                      static_cast<uLong>(all.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            std::exit(1);
        baseline_size = size;
    };
    std::printf("files %ld of %zu bytes\n", count, file_size);
    time_first_and_repeated("packed into tag data", "one zlib call", pack, baseline);
    std::printf("packed %zu bytes, one stream %zu bytes\n", packed, baseline_size);
    std::filesystem::remove_all(folder);
    msg_clear_recorded();
    return 0;
}
