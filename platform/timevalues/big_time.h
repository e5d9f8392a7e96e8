#pragma once
// Exact time and frequency values: a signed 64-bit count in a unit of its
// own. Sums keep the finer unit of their operands, so nothing is rounded.
#include <cstdint>
#include <string>

enum BIG_TIME_UNIT : int
{
    BIG_TIME_UNIT_FS = 0,
    BIG_TIME_UNIT_PS = 1,
    BIG_TIME_UNIT_NS = 2,
    BIG_TIME_UNIT_US = 3,
    BIG_TIME_UNIT_MS = 4,
    BIG_TIME_UNIT_S = 5,
    BIG_TIME_UNIT_HZ = 6,
    BIG_TIME_UNIT_KHZ = 7,
    BIG_TIME_UNIT_MHZ = 8,
    BIG_TIME_UNIT_GHZ = 9,
};

class BIG_TIME
{
public:
    BIG_TIME() = default;
    BIG_TIME(int64_t value, BIG_TIME_UNIT unit) : m_value(value), m_unit(unit) {}
    // A delay of that many picoseconds.
    explicit BIG_TIME(int64_t picoseconds) : m_value(picoseconds), m_unit(BIG_TIME_UNIT_PS) {}

    int64_t get_time_value() const { return m_value; }
    BIG_TIME_UNIT get_time_unit() const { return m_unit; }
    bool is_frequency() const { return m_unit >= BIG_TIME_UNIT_HZ; }

    // The decimals that show the finest unit of the unit's kind (femtoseconds
    // or hertz) in that unit: 3 for picoseconds, 6 for megahertz.
    static int get_max_precision_for(BIG_TIME_UNIT unit);
    // The unit's word: "fs", "ps", ... "s", "Hz", "KHz", "MHz", "GHz".
    static const char *unit_word(BIG_TIME_UNIT unit);

    // The value written in the unit with at most precision decimals (cut, not
    // rounded; trailing zeros dropped), followed by a blank and the unit's
    // word when with_unit is set. A unit of the other kind writes the value
    // in its own unit.
    std::string to_string(BIG_TIME_UNIT unit, int precision, bool with_unit) const;
    // The number alone. Asked in unit 9 it is a serial data rate in megabits
    // per second (one bit per cycle): a frequency in megahertz, and, when
    // period_as_rate is set, a period as the rate it gives (a period of zero
    // or less as 0). Cut to precision decimals, trailing zeros dropped. Any
    // other unit prints as to_string does.
    std::string to_string_without_unit(BIG_TIME_UNIT unit, int precision, bool period_as_rate) const;
    // The value as a timing delay in whole picoseconds (a frequency as its
    // period), cut toward zero and kept within the 32-bit range.
    int32_t convert_to_tsm_delay() const;

    // Sums and differences in the finer unit of the two (of one kind; a value
    // of the other kind counts in this value's unit). Saturate at the 64-bit
    // limits.
    BIG_TIME operator+(const BIG_TIME &other) const;
    BIG_TIME operator-(const BIG_TIME &other) const;
    bool operator==(const BIG_TIME &other) const = default;

    // The stored form "<value> <unit word>"; false (result untouched) for any
    // other text.
    std::string to_text() const;
    static bool from_text(const std::string &text, BIG_TIME &result);

private:
    int64_t m_value = 0;
    BIG_TIME_UNIT m_unit = BIG_TIME_UNIT_PS;
};
