#pragma once
// The bytes this process has taken in through the system's read calls (the
// kernel's count, "rchar" of /proc/self/io), so that a test can bound what a
// call read, whatever reads for it: a refusal "at once" reads nothing of the
// file, a refusal at a bound reads little beyond it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace bsgitest
{
inline uint64_t bytes_read_so_far()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no read count in /proc/self/io";
    return 0;
}

// The bytes read while fn ran.
template <class FN>
uint64_t bytes_read_by(FN &&fn)
{
    const uint64_t before = bytes_read_so_far();
    fn();
    return bytes_read_so_far() - before;
}
} // namespace bsgitest
