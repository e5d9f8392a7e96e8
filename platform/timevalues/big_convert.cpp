/*
 * Converts a number's digits between bases 2, 8, 10 and 16 and fits the result to a width in bits.
 * Radix codes become bases, the text is checked, and the digits go through direct grouping or the
 * general conversion. They are then stripped of leading zeros and padded or refused. The output is
 * assigned only at the end, which keeps it unchanged on failure.
 */
#include "timevalues/big_convert.h"

#include <algorithm>

#include "timevalues/timevalues.h"

namespace
{
int radix_base(int code)
{
    switch (code)
    {
    case BIG_CONVERT_BASE2: return 2;
    case BIG_CONVERT_BASE8: return 8;
    case BIG_CONVERT_BASE16: return 16;
    case BIG_CONVERT_BASE10: return 10;
    default: return 0;
    }
}

// Digits of width bits in the base (0 for base 10, which is not padded).
size_t padded_digits(int base, int width)
{
    const int bits = base == 2 ? 1 : base == 8 ? 3 : base == 16 ? 4 : 0;
    return bits == 0 ? 0 : (static_cast<size_t>(width) + bits - 1) / bits;
}

// Binary digits to hexadecimal ones, four at a time from the right.
std::string binary_to_hex(const std::string &text)
{
    static const char k_hex[] = "0123456789ABCDEF";
    // Needs text of 0 and 1 only, as other characters could index past the table. "10110" gives
    // two digits: 0110 is 6, the lone 1 left over is 1, so "16".
    std::string out((text.size() + 3) / 4, '0');
    size_t pos = text.size();
    for (size_t digit = out.size(); digit-- > 0;)
    {
        int value = 0;
        for (int bit = 0; bit < 4 && pos > 0; ++bit)
            value |= (text[--pos] - '0') << bit;
        out[digit] = k_hex[value];
    }
    return out;
}
} // namespace

int big_radix_conversion(const std::string &text, std::string &out, int from_radix, int to_radix, int width)
{
    const int from = radix_base(from_radix);
    const int to = radix_base(to_radix);
    if (from == 0 || to == 0 || width < 0)
        return BIG_CONVERT_BAD_RADIX;
    if (!big_string_is_legal(text, static_cast<BIG_RADIX>(from)))
        return BIG_CONVERT_BAD_DIGIT;
    std::string digits;
    if (from == 2 && to == 16)
        digits = binary_to_hex(text);
    else
        big_radix_conversion(text, static_cast<BIG_RADIX>(from), static_cast<BIG_RADIX>(to), digits);
    // Leading zeros go; the width decides how many come back.
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, first);
    const size_t wanted = padded_digits(to, width);
    if (to == 10)
    {
        if (digits.empty())
            digits.assign(1, '0');
    }
    else
    {
        if (digits.size() > wanted)
            return BIG_CONVERT_TOO_WIDE;
        if (to == 16 || to == 8 || to == 2)
        {
            // The leading digit may hold fewer bits than the radix gives.
            const int bits_per_digit = to == 2 ? 1 : to == 8 ? 3 : 4;
            // Width 10 in base 16 needs 3 digits, so the first may hold 10 - 8 = 2 bits: "3FF"
            // fits, "400" is too wide.
            const int top_bits = width - static_cast<int>(wanted - 1) * bits_per_digit;
            if (digits.size() == wanted && wanted > 0)
            {
                const char c = digits[0];
                const int value = c >= 'A' ? c - 'A' + 10 : c - '0';
                if (top_bits < bits_per_digit && (value >> top_bits) != 0)
                    return BIG_CONVERT_TOO_WIDE;
            }
        }
        digits.insert(0, wanted - digits.size(), '0');
    }
    out = digits;
    return BIG_CONVERT_OK;
}
