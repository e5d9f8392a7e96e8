#pragma once
// Timing shared by the benchmarks: a steady clock, the folder-copy baseline
// several of them measure against, and a plain whole-file read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using CLOCK = std::chrono::steady_clock;

inline double seconds_since(CLOCK::time_point start)
{
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

// A file's bytes read into memory with one sized read, the way a baseline
// reads: no per-character stream iteration, which would make the baseline
// several times slower than the reading it stands for.
inline std::string read_file_bytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    std::string bytes;
    if (size <= 0)
        return bytes;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Seconds to copy the folder recursively to the scratch path, which is
// removed again afterwards: every file read into memory and written out
// again, as the measured work reads and writes its files (a copy inside the
// kernel would skip both).
inline double timed_folder_copy(const std::filesystem::path &from, const std::filesystem::path &scratch)
{
    namespace fs = std::filesystem;
    const CLOCK::time_point start = CLOCK::now();
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(from))
    {
        const fs::path to = scratch / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(to);
        else if (entry.is_regular_file())
        {
            fs::create_directories(to.parent_path());
            const std::string bytes = read_file_bytes(entry.path());
            std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    const double seconds = seconds_since(start);
    fs::remove_all(scratch);
    return seconds;
}

// Runs the work and its baseline in turn four times and prints the first run
// in the process and the best of the three repeated ones, each with its
// ratio, labelled "<work_label> X s, <base_label> Y s".
template <class WORK, class BASE>
void time_first_and_repeated(const char *work_label, const char *base_label, WORK work, BASE base)
{
    double work_seconds[2] = {0, 1e9};
    double base_seconds[2] = {0, 1e9};
    for (int round = 0; round < 4; ++round)
    {
        const int slot = round == 0 ? 0 : 1;
        CLOCK::time_point start = CLOCK::now();
        work();
        const double w = seconds_since(start);
        start = CLOCK::now();
        base();
        const double b = seconds_since(start);
        work_seconds[slot] = slot == 0 ? w : std::min(work_seconds[slot], w);
        base_seconds[slot] = slot == 0 ? b : std::min(base_seconds[slot], b);
    }
    for (int slot = 0; slot < 2; ++slot)
        std::printf("%s: %s %.4f s, %s %.4f s, ratio %.2f\n", slot == 0 ? "first run" : "repeated (best of 3)",
                    work_label, work_seconds[slot], base_label, base_seconds[slot],
                    work_seconds[slot] / base_seconds[slot]);
}
