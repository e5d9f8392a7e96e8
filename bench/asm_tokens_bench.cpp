// Reading a generated tokens file (1-d ranges, 2-d addresses, single
// addresses and an array token every thousand lines) into the token tables,
// timed against reading the same file line by line with std::getline and
// counting the lines: the same bytes from the same cached file, no parsing.
//
//   asm_tokens_bench [lines]
// Prints the first and a repeated run of each and their ratio.
#include "bench_clock.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "asm_options.h"
#include "noticeboard/noticeboard.h"

namespace
{
void write_tokens(const std::filesystem::path &file, long lines)
{
    std::ofstream out(file, std::ios::binary);
    long last_single = -1;
    long before_last_single = -1;
    for (long i = 0; i < lines; ++i)
    {
        if (i % 1000 == 999 && before_last_single >= 0)
        {
            out << "$A" << i << " T" << last_single << " T" << before_last_single << '\n';
            continue;
        }
        switch (i % 3)
        {
        case 0:
            out << 'T' << i << ' ' << i << ':' << i + 3 << '\n';
            break;
        case 1:
            out << 'T' << i << '\t' << i << ' ' << i % 100 << '\n';
            break;
        default:
            out << 'T' << i << ' ' << i << '\n';
            before_last_single = last_single;
            last_single = i;
        }
    }
}

double read_tables(const std::string &file, size_t &count)
{
    const CLOCK::time_point start = CLOCK::now();
    ASM_TOKEN_MAP tokens;
    ASM_TOKEN_ARRAY_MAP arrays;
    ASM_OPTIONS::read_token_file(file, tokens, arrays);
    const double seconds = seconds_since(start);
    count = tokens.size() + arrays.size();
    return seconds;
}

double count_lines(const std::string &file, size_t &count)
{
    const CLOCK::time_point start = CLOCK::now();
    std::ifstream in(file);
    std::string line;
    count = 0;
    while (std::getline(in, line))
        ++count;
    return seconds_since(start);
}
} // namespace

int main(int argc, char **argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("asm_tokens_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "bench.tok").string();
    write_tokens(file, lines);

    size_t read = 0;
    size_t counted = 0;
    const double baseline_first = count_lines(file, counted);
    const double tables_first = read_tables(file, read);
    const double baseline_again = count_lines(file, counted);
    const double tables_again = read_tables(file, read);
    std::filesystem::remove_all(folder);
    msg_clear_recorded();
    if (read != counted || counted != static_cast<size_t>(lines))
    {
        std::fprintf(stderr, "read %zu names from %zu lines, expected %ld\n", read, counted, lines);
        return 1;
    }
    std::printf("lines %ld\n", lines);
    std::printf("read into the token tables: first %.4f s, again %.4f s\n", tables_first, tables_again);
    std::printf("lines counted with getline: first %.4f s, again %.4f s\n", baseline_first, baseline_again);
    std::printf("ratio %.2f (first %.2f)\n", tables_again / baseline_again, tables_first / baseline_first);
    return 0;
}
