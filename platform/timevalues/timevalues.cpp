#include "timevalues/timevalues.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The digit's value, or -1 for a character that is no digit of any radix.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}
} // namespace

bool big_string_is_legal(const std::string &text, BIG_RADIX radix)
{
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [radix](char c) {
        const int d = digit_value(c);
        return d >= 0 && d < static_cast<int>(radix);
    });
}

bool big_radix_conversion(const std::string &text, BIG_RADIX from, BIG_RADIX to, std::string &result)
{
    if (!big_string_is_legal(text, from))
        return false;
    // Digits of the result, least significant first; each input digit
    // multiplies the number so far by the from radix and adds itself.
    std::vector<uint32_t> digits;
    for (char c : text)
    {
        uint32_t carry = static_cast<uint32_t>(digit_value(c));
        for (uint32_t &d : digits)
        {
            const uint32_t v = d * static_cast<uint32_t>(from) + carry;
            d = v % static_cast<uint32_t>(to);
            carry = v / static_cast<uint32_t>(to);
        }
        while (carry != 0)
        {
            digits.push_back(carry % static_cast<uint32_t>(to));
            carry /= static_cast<uint32_t>(to);
        }
    }
    std::string out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[*it];
    result = out.empty() ? "0" : out;
    return true;
}
