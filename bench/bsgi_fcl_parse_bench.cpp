// Reading a large FCL connectivity file into records (through the opener of
// outside files, as the FCL commands read it), against counting the lines of
// the same file with wc -l in the same run (both read the file from the page
// cache). The parse includes freeing the records; the first parse in the
// process takes its memory fresh from the heap, later ones the parts the
// parser keeps from freed lines.
//   bsgi_fcl_parse_bench [megabytes]   (default 110)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_clock.h"
#include "bsgi_fcl_parser.h"
#include "pathkit/fio_input.h"

namespace
{
// Route lines of three endpoints, tieoff lines and comments, about 70
// bytes a line.
void write_fcl(const std::filesystem::path &path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string line;
    size_t written = 0;
    for (size_t i = 0; written < bytes; ++i)
    {
        const std::string block = "lab_x" + std::to_string(i % 97) + "_y" + std::to_string(i % 41);
        if (i % 16 == 0)
            line = "# row " + std::to_string(i) + " of the generated device\n";
        else if (i % 5 == 0)
            line = "tieoff " + std::to_string(i % 2) + " " + block + ":datain[" + std::to_string(i % 4) + "]\n";
        else
            line = "route r" + std::to_string(i) + " " + block + ":dataout " + block + "_n:datain[" +
                   std::to_string(i % 4) + "] PIN:pad_" + std::to_string(i % 311) + "{dir=bi}\n";
        out << line;
        written += line.size();
    }
}
} // namespace

int main(int argc, char **argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 110.0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bsgi_fcl_parse_bench";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "generated.fcl";
    write_fcl(path, static_cast<size_t>(megabytes * 1024 * 1024));
    const double size_mb = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);

    size_t records = 0;
    size_t lines = 0;
    auto parse = [&] {
        FIO_INPUT_FILE in;
        if (!in.open(path.string(), BSGI_FCL_MAX_FILE_BYTES))
        {
            std::fprintf(stderr, "%s\n", in.error_text().c_str());
            std::exit(1);
        }
        BSGI_FCL_PARSER parser(in);
        BSGI_FCL_LINES parsed;
        if (!parser.parse_stream(parsed))
        {
            std::fprintf(stderr, "generated file refused\n");
            std::exit(1);
        }
        lines = parsed.size();
        records = 0;
        for (const BSGI_FCL_LINE &line : parsed)
            records += line.size();
    };
    const std::string command = "wc -l < '" + path.string() + "' > /dev/null";
    auto count_lines = [&] {
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "wc -l failed\n");
            std::exit(1);
        }
    };
    std::printf("file %.1f MB\n", size_mb);
    time_first_and_repeated("parse", "wc -l", parse, count_lines);
    std::printf("%zu record lines, %zu records\n", lines, records);
    std::filesystem::remove_all(dir);
    return 0;
}
