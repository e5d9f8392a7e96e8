// Loading an assignments file that includes many small files (one section
// each, all merged), timed against reading the same files into memory: the
// bytes the load cannot avoid. Each include is told apart from the files
// already named once, so the load grows with the number of includes; the
// growth line compares a quarter of the includes with all of them (4 for a
// load linear in the includes, 16 for one that compares every include with
// every file named before it).
//
//   asm_includes_bench [includes]
// Prints the first and a repeated run of each and their ratio.
#include "bench_clock.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "asm_options.h"
#include "noticeboard/noticeboard.h"

namespace
{
namespace fs = std::filesystem;

// The included files i<n>.asm and the file "top<count>.asm" that includes
// the first count of them; answers the top file.
std::string write_files(const fs::path &folder, long count)
{
    for (long i = 0; i < count; ++i)
    {
        const fs::path file = folder / ("i" + std::to_string(i) + ".asm");
        if (fs::exists(file))
            continue;
        std::ofstream(file, std::ios::binary)
            << "<assembler_assignments><asm_assignments><token_file filename='t" << i
            << ".tok'/></asm_assignments></assembler_assignments>\n";
    }
    const fs::path top = folder / ("top" + std::to_string(count) + ".asm");
    std::ofstream out(top, std::ios::binary);
    out << "<assembler_assignments>\n";
    for (long i = 0; i < count; ++i)
        out << "<include path='" << (folder / ("i" + std::to_string(i) + ".asm")).string() << "'/>\n";
    out << "<asm_assignments/>\n</assembler_assignments>\n";
    return top.string();
}

double load(const std::string &top, size_t &files)
{
    const CLOCK::time_point start = CLOCK::now();
    ASM_OPTIONS options;
    options.load(FIO_PATH(top), "", "", "");
    ASM_OPTIONS::DOMElementList sections;
    if (options.is_initialized())
        ASM_OPTIONS::get_child_elements(sections, options.get_dom_element(), "token_file");
    const double seconds = seconds_since(start);
    files = options.is_initialized() ? sections.size() : 0;
    return seconds;
}

// Every file of the load read whole into memory.
double read_all(const fs::path &folder, const std::string &top, long count, size_t &bytes)
{
    const CLOCK::time_point start = CLOCK::now();
    bytes = read_file_bytes(top).size();
    for (long i = 0; i < count; ++i)
        bytes += read_file_bytes(folder / ("i" + std::to_string(i) + ".asm")).size();
    return seconds_since(start);
}
} // namespace

int main(int argc, char **argv)
{
    const long includes = argc > 1 ? std::atol(argv[1]) : 12000;
    const fs::path folder = fs::temp_directory_path() / ("asm_includes_bench." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string top = write_files(folder, includes);
    const long quarter = includes / 4;
    const std::string top_quarter = write_files(folder, quarter);

    size_t merged = 0;
    size_t merged_quarter = 0;
    size_t bytes = 0;
    const double baseline_first = read_all(folder, top, includes, bytes);
    const double load_first = load(top, merged);
    const double baseline_again = read_all(folder, top, includes, bytes);
    const double load_again = load(top, merged);
    const double load_quarter = load(top_quarter, merged_quarter);
    fs::remove_all(folder);
    const size_t errors = msg_recorded().size();
    msg_clear_recorded();
    if (merged != static_cast<size_t>(includes) || merged_quarter != static_cast<size_t>(quarter) || errors != 0)
    {
        std::fprintf(stderr, "merged %zu and %zu sections, expected %ld and %ld (%zu messages)\n", merged,
                     merged_quarter, includes, quarter, errors);
        return 1;
    }
    std::printf("includes %ld (%zu bytes)\n", includes, bytes);
    std::printf("loaded and merged: first %.4f s, again %.4f s\n", load_first, load_again);
    std::printf("files read into memory: first %.4f s, again %.4f s\n", baseline_first, baseline_again);
    std::printf("growth from %ld to %ld includes: %.2f\n", quarter, includes,
                load_quarter > 0 ? load_again / load_quarter : 0.0);
    std::printf("ratio %.2f (first %.2f)\n", load_again / baseline_again, load_first / baseline_first);
    return 0;
}
