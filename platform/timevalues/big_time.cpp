/*
 * Keeps a time or a frequency as a 64-bit count of a unit, and adds, prints, parses and converts
 * it in integers, without floating point. One table gives each unit its word and its power of ten
 * above fs or Hz, and the other functions scale by the difference of two such powers. Scaled
 * values are held in 128 bits, then saturated, clamped or printed digit by digit. Fractions are
 * cut, not rounded.
 */
#include "timevalues/big_time.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
struct UNIT_INFO
{
    BIG_TIME_UNIT unit;
    const char *word;
    int exponent; // powers of ten above the kind's finest unit
};

// Searched by unit and by word, so the order of entries is free, but exponents compare only within
// a kind: fs and Hz both stand at 0.
const UNIT_INFO k_units[] = {
    {BIG_TIME_UNIT_FS, "fs", 0},  {BIG_TIME_UNIT_PS, "ps", 3},   {BIG_TIME_UNIT_NS, "ns", 6},
    {BIG_TIME_UNIT_US, "us", 9},  {BIG_TIME_UNIT_MS, "ms", 12},  {BIG_TIME_UNIT_S, "s", 15},
    {BIG_TIME_UNIT_HZ, "Hz", 0},  {BIG_TIME_UNIT_KHZ, "KHz", 3}, {BIG_TIME_UNIT_MHZ, "MHz", 6},
    {BIG_TIME_UNIT_GHZ, "GHz", 9},
};

const UNIT_INFO *info_of(BIG_TIME_UNIT unit)
{
    for (const UNIT_INFO &u : k_units)
    {
        if (u.unit == unit)
            return &u;
    }
    return nullptr;
}

// An unknown unit counts as exponent 0, like the finest unit.
int exponent_of(BIG_TIME_UNIT unit)
{
    const UNIT_INFO *u = info_of(unit);
    return u != nullptr ? u->exponent : 0;
}

// Relies on the order of the enum: values from Hz upward are frequencies, those below are times.
bool same_kind(BIG_TIME_UNIT a, BIG_TIME_UNIT b) { return (a >= BIG_TIME_UNIT_HZ) == (b >= BIG_TIME_UNIT_HZ); }

using WIDE = __int128;

// Out-of-range results stick at the nearest 64-bit limit and don't wrap around.
int64_t saturate(WIDE value)
{
    if (value > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Exponents stay within 15, so a scaled 64-bit value fits the wide type.
WIDE scale(WIDE value, int exponent)
{
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// The result takes the finer unit so that no digits are lost: 1 ns + 500 ps becomes 1000 + 500 =
// 1500 ps. Units of different kinds are not scaled, and the result keeps the unit of a.
BIG_TIME combine(const BIG_TIME &a, const BIG_TIME &b, int sign)
{
    BIG_TIME_UNIT unit = a.get_time_unit();
    WIDE left = a.get_time_value();
    WIDE right = b.get_time_value();
    if (same_kind(a.get_time_unit(), b.get_time_unit()))
    {
        const int ea = exponent_of(a.get_time_unit());
        const int eb = exponent_of(b.get_time_unit());
        if (eb < ea)
        {
            unit = b.get_time_unit();
            left = scale(left, ea - eb);
        }
        else
            right = scale(right, eb - ea);
    }
    return BIG_TIME(saturate(left + sign * right), unit);
}

std::string decimal(WIDE value)
{
    if (value == 0)
        return "0";
    const bool negative = value < 0;
    std::string digits;
    while (value != 0)
    {
        // The remainder of a negative value is negative or zero, so the sign is dropped digit by
        // digit.
        const int d = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
        value /= 10;
    }
    return negative ? "-" + digits : digits;
}
} // namespace

int BIG_TIME::get_max_precision_for(BIG_TIME_UNIT unit) { return exponent_of(unit); }

const char *BIG_TIME::unit_word(BIG_TIME_UNIT unit)
{
    const UNIT_INFO *u = info_of(unit);
    return u != nullptr ? u->word : "";
}

std::string BIG_TIME::to_string(BIG_TIME_UNIT unit, int precision, bool with_unit) const
{
    // A unit that is unknown or of the other kind falls back to the value's own, and the word
    // appended below follows that choice.
    if (!same_kind(unit, m_unit) || info_of(unit) == nullptr)
        unit = m_unit;
    if (precision < 0)
        precision = 0;
    // The value as a count of the finer of the two units, then split.
    const int from = exponent_of(m_unit);
    const int to = exponent_of(unit);
    WIDE count = m_value;
    int shift = to - from; // decimals the value has in the requested unit
    // A finer unit than the stored one needs no decimals: 2 ns in ps is simply 2000.
    if (shift < 0)
    {
        count = scale(count, -shift);
        shift = 0;
    }
    WIDE divisor = 1;
    for (int i = 0; i < shift; ++i)
        divisor *= 10;
    const bool negative = count < 0;
    const WIDE magnitude = negative ? -count : count;
    std::string text = (negative ? "-" : "") + decimal(magnitude / divisor);
    std::string fraction = decimal(magnitude % divisor);
    if (shift > 0)
    {
        // The remainder lost its leading zeros: 1005 ps in ns leaves "5", which must become "005"
        // to print 1.005. Cutting to the precision comes next, then trailing zeros go, so 1500 ps
        // gives 1.5.
        fraction.insert(fraction.begin(), static_cast<size_t>(shift) - fraction.size(), '0');
        fraction.resize(std::min<size_t>(fraction.size(), static_cast<size_t>(precision)));
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            text += "." + fraction;
    }
    // Happens when the cut removes all that was not zero, as for -1 ps in ns with precision 0.
    if (text == "-0")
        text = "0";
    if (with_unit)
        text += std::string(" ") + unit_word(unit);
    return text;
}

// GHz acts as a special request here: a frequency is shown in MHz, and a time in its own unit or,
// with period_as_rate, as the rate in MHz. Other units go straight to to_string().
std::string BIG_TIME::to_string_without_unit(BIG_TIME_UNIT unit, int precision, bool period_as_rate) const
{
    if (unit != BIG_TIME_UNIT_GHZ)
        return to_string(unit, precision, false);
    if (is_frequency())
        return to_string(BIG_TIME_UNIT_MHZ, precision, false);
    if (!period_as_rate)
        return to_string(m_unit, precision, false);
    if (precision < 0)
        precision = 0;
    // Rate in MHz = 10^9 / period in fs; as a count of 10^-precision MHz.
    const WIDE femtoseconds = scale(m_value, exponent_of(m_unit));
    // Also keeps a zero period from being divided by below.
    if (femtoseconds <= 0)
        return "0";
    const int decimals = std::min(precision, 9);
    // A period of 3 ns with precision 2 gives 10^11 / 3000000 = 33333, which is split into 333 and
    // 33 and printed as 333.33.
    const WIDE count = scale(1000000000, decimals) / femtoseconds;
    const WIDE divisor = scale(1, decimals);
    std::string text = decimal(count / divisor);
    if (decimals > 0)
    {
        std::string fraction = decimal(count % divisor);
        fraction.insert(fraction.begin(), static_cast<size_t>(decimals) - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        if (!fraction.empty())
            text += "." + fraction;
    }
    return text;
}

// Gives a delay in whole picoseconds, a frequency being turned into its period: 250 MHz gives
// 4000. A frequency of zero gives 0.
int32_t BIG_TIME::convert_to_tsm_delay() const
{
    WIDE picoseconds = 0;
    if (is_frequency())
    {
        // Period in ps = 10^12 / Hz.
        const WIDE hertz = scale(m_value, exponent_of(m_unit));
        picoseconds = hertz == 0 ? 0 : WIDE(1000000000000LL) / hertz;
    }
    else
    {
        const int e = exponent_of(m_unit) - exponent_of(BIG_TIME_UNIT_PS);
        // Only fs is finer than ps, and its division drops the rest: 1999 fs gives 1.
        picoseconds = e >= 0 ? scale(m_value, e) : WIDE(m_value) / scale(1, -e);
    }
    const WIDE lo = std::numeric_limits<int32_t>::min();
    const WIDE hi = std::numeric_limits<int32_t>::max();
    // One second is 10^12 ps, beyond 32 bits, so it comes out as 2147483647.
    return static_cast<int32_t>(std::clamp(picoseconds, lo, hi));
}

BIG_TIME BIG_TIME::operator+(const BIG_TIME &other) const { return combine(*this, other, 1); }
BIG_TIME BIG_TIME::operator-(const BIG_TIME &other) const { return combine(*this, other, -1); }

std::string BIG_TIME::to_text() const { return std::to_string(m_value) + " " + unit_word(m_unit); }

// Reads what to_text() writes: an integer, one blank and a unit word in exact case. The result is
// assigned only on success.
bool BIG_TIME::from_text(const std::string &text, BIG_TIME &result)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos || blank == 0)
        return false;
    const std::string number = text.substr(0, blank);
    const std::string word = text.substr(blank + 1);
    size_t used = 0;
    long long value = 0;
    try
    {
        // Throws when there is no number or it exceeds 64 bits; both end as false.
        value = std::stoll(number, &used);
    }
    catch (const std::exception &)
    {
        return false;
    }
    // The conversion stops at the first character it can't use, so "1.5" and "12x" are caught
    // here.
    if (used != number.size())
        return false;
    for (const UNIT_INFO &u : k_units)
    {
        if (word == u.word)
        {
            result = BIG_TIME(value, u.unit);
            return true;
        }
    }
    return false;
}
