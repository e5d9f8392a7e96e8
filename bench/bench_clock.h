#pragma once
// Timing shared by the benchmarks: a steady clock and the folder-copy
// baseline several of them measure against.
#include <chrono>
#include <filesystem>

using CLOCK = std::chrono::steady_clock;

inline double seconds_since(CLOCK::time_point start)
{
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

// Seconds to copy the folder recursively to the scratch path, which is
// removed again afterwards.
inline double timed_folder_copy(const std::filesystem::path &from, const std::filesystem::path &scratch)
{
    const CLOCK::time_point start = CLOCK::now();
    std::filesystem::copy(from, scratch, std::filesystem::copy_options::recursive);
    const double seconds = seconds_since(start);
    std::filesystem::remove_all(scratch);
    return seconds;
}

