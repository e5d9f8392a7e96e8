#pragma once
// Argument words of the routing-element dump: each line of the bytes is a
// device-handle word. The number read is the one the word's leading decimal
// digits give (after blanks and a sign), clamped to the int range; a word
// without digits reads as 0.
#include <climits>
#include <string>

#include "asm_asmre_dumper.h"
#include "fuzz_support.h"

inline long long kvfuzz_asmre_reference_handle(const std::string &word)
{
    size_t i = word.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    if (word[i] == '+' || word[i] == '-')
        negative = word[i++] == '-';
    std::string digits;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9')
        digits += word[i++];
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    digits = digits.substr(first);
    if (digits.size() > 12)
        return negative ? INT_MIN : INT_MAX;
    const long long v = negative ? -std::stoll(digits) : std::stoll(digits);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v;
}

inline int kvfuzz_asmre_args(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The word as a C string ends at its first NUL.
        const std::string word = text.substr(start, end - start);
        const std::string c_word(word.c_str());
        FUZZ_CHECK(asm_parse_device_handle(c_word.c_str()) == kvfuzz_asmre_reference_handle(c_word));
        start = end + 1;
    }
    return 0;
}
