// Test pins of the machine-dependent answers, and the peak memory query.
#include "runtimeinfo/runtimeinfo.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace
{
struct PINS
{
    std::mutex mutex;
    std::array<std::optional<std::string>, GEN_PIN_COUNT> values;
};

PINS &pins()
{
    static PINS p;
    return p;
}
} // namespace

void gen_pin_for_test(GEN_PIN_KIND kind, std::optional<std::string> value)
{
    // The kind indexes the array, and GEN_PIN_COUNT is its size, so that value is out of range too
    // and is ignored.
    if (kind < 0 || kind >= GEN_PIN_COUNT)
        return;
    std::lock_guard<std::mutex> lock(pins().mutex);
    pins().values[kind] = std::move(value);
}

void gen_unpin_all_for_test()
{
    std::lock_guard<std::mutex> lock(pins().mutex);
    for (auto &v : pins().values)
        v.reset();
}

std::optional<std::string> gen_detail_pin(GEN_PIN_KIND kind)
{
    if (kind < 0 || kind >= GEN_PIN_COUNT)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(pins().mutex);
    return pins().values[kind];
}

int64_t mem_info_get_process_peak_virtual_used()
{
    // This tests whether a pin exists, not its text: a pinned empty string gives 0 and /proc is
    // not read.
    if (auto pinned = gen_detail_pin(GEN_PIN_PEAK_VIRTUAL_MEMORY))
        return std::strtoll(pinned->c_str(), nullptr, 10);
    // "VmPeak:   123456 kB" of the process status.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
    {
        // Searching backwards from position 0 can match only at the line's start, which makes this
        // a prefix test.
        if (line.rfind("VmPeak:", 0) == 0)
        {
            // Skips the 7 characters of "VmPeak:"; the extraction passes over the blanks and stops
            // before the unit, so 123456 kB becomes 126418944 bytes.
            std::istringstream fields(line.substr(7));
            long long kb = 0;
            fields >> kb;
            return static_cast<int64_t>(kb) * 1024;
        }
    }
    return 0;
}
