#pragma once
// Stand-in of the suite's PLL loop-range library: the frequency range a PLL
// loop bandwidth allows and an IOPLL counter's division value. The ranges
// are a small table of our own; every call is recorded (its function and
// arguments) so that callers can be checked.
#include <cstdint>
#include <string>
#include <vector>

struct PLL_FREQUENCY_RANGE_TYPE
{
    uint64_t low = 0;
    uint64_t high = 0;
    // 0 Hz, 1 KHz, 2 MHz, 3 GHz.
    int unit = 0;
};

// The IOPLL bandwidth presets.
enum PLL_BANDWIDTH_PRESET_ENUM : int
{
    PLL_BANDWIDTH_PRESET_AUTO = 0,
    PLL_BANDWIDTH_PRESET_LOW = 1,
    PLL_BANDWIDTH_PRESET_MEDIUM = 2,
    PLL_BANDWIDTH_PRESET_HIGH = 3,
};

// The range of a bandwidth type (0 to 3) of a PLL type (0 a fractional PLL,
// 6 an IOPLL) at an M divider; false (range untouched) for a type the table
// lacks. The M divider and the grade are recorded, not used.
bool pll_get_freq_range_for_bandwidth_type(int bandwidth_type, int pll_type, int m_divider, int grade,
                                           PLL_FREQUENCY_RANGE_TYPE &range);
// The range of an IOPLL bandwidth preset; false for a preset outside 0 to 3.
bool iopll_get_freq_range_for_bandwidth_type(PLL_BANDWIDTH_PRESET_ENUM preset, int m_counter,
                                             PLL_FREQUENCY_RANGE_TYPE &range);
// 1 for a bypassed counter, else high + low.
int iopll_get_counter_value(int high, int low, bool bypass);

// The calls made since the last clear, one text each:
// "<function>(<argument>, ...)" with the arguments in decimal.
const std::vector<std::string> &loopranges_recorded_calls();
void loopranges_clear_recorded_calls();
