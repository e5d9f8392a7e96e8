/*
 * Answers loop-bandwidth queries from a fixed table and keeps a text log of the calls. Each query
 * formats its arguments and appends its entry before it does the lookup or the arithmetic, so a
 * query that finds nothing is logged too. The log is one process-wide list behind a mutex, which
 * stays filled until it is cleared.
 */
#include "loopranges/loopranges.h"

#include <cstdint>
#include <mutex>

namespace
{
struct RANGE_ROW
{
    int pll_type;
    int bandwidth_type;
    PLL_FREQUENCY_RANGE_TYPE range;
};

// Loop bandwidths in MHz (IOPLL, type 6) and KHz (fractional PLL, type 0).
const RANGE_ROW k_ranges[] = {
    {6, 0, {1, 4, 2}},   {6, 1, {2, 8, 2}},     {6, 2, {4, 15, 2}},     {6, 3, {8, 30, 2}},
    {0, 0, {300, 800, 1}}, {0, 1, {600, 1500, 1}}, {0, 2, {1200, 3000, 1}}, {0, 3, {2500, 6000, 1}},
};

// Built on first use, so it is ready even for a call made during static initialisation.
std::mutex &calls_mutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::vector<std::string> &calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

void record(const std::string &call)
{
    std::lock_guard<std::mutex> lock(calls_mutex());
    calls().push_back(call);
}

std::string args(std::initializer_list<long long> values)
{
    std::string text;
    for (long long v : values)
        text += (text.empty() ? "" : ", ") + std::to_string(v);
    return text;
}

bool lookup(int pll_type, int bandwidth_type, PLL_FREQUENCY_RANGE_TYPE &range)
{
    for (const RANGE_ROW &row : k_ranges)
    {
        if (row.pll_type == pll_type && row.bandwidth_type == bandwidth_type)
        {
            // Written on a match only; a miss leaves the caller's range as it was.
            range = row.range;
            return true;
        }
    }
    return false;
}
} // namespace

bool pll_get_freq_range_for_bandwidth_type(int bandwidth_type, int pll_type, int m_divider, int grade,
                                           PLL_FREQUENCY_RANGE_TYPE &range)
{
    record("pll_get_freq_range_for_bandwidth_type(" + args({bandwidth_type, pll_type, m_divider, grade}) + ")");
    return lookup(pll_type, bandwidth_type, range);
}

bool iopll_get_freq_range_for_bandwidth_type(PLL_BANDWIDTH_PRESET_ENUM preset, int m_counter,
                                             PLL_FREQUENCY_RANGE_TYPE &range)
{
    record("iopll_get_freq_range_for_bandwidth_type(" + args({preset, m_counter}) + ")");
    // The preset's number doubles as the bandwidth type: HIGH is 3, which finds 8 to 30 MHz.
    return lookup(6, static_cast<int>(preset), range);
}

int iopll_get_counter_value(int high, int low, bool bypass)
{
    record("iopll_get_counter_value(" + args({high, low, bypass ? 1 : 0}) + ")");
    if (bypass)
        return 1;
    // Summed in 64 bits because two ints can overflow an int; 2147483647 + 1 is then clamped to
    // 2147483647.
    const long long sum = static_cast<long long>(high) + low;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
}

const std::vector<std::string> &loopranges_recorded_calls()
{
    std::lock_guard<std::mutex> lock(calls_mutex());
    return calls();
}

void loopranges_clear_recorded_calls()
{
    std::lock_guard<std::mutex> lock(calls_mutex());
    calls().clear();
}
