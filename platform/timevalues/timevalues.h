#pragma once
// Stand-in of the suite's exact-value library: numbers of any length written
// in one radix and converted to another, digit by digit (no machine-word
// limit).
#include <string>

enum BIG_RADIX : int
{
    BIG_RADIX_BINARY = 2,
    BIG_RADIX_OCTAL = 8,
    BIG_RADIX_DECIMAL = 10,
    BIG_RADIX_HEXADECIMAL = 16,
};

// Whether the text is a number of that radix: one or more of its digits,
// letters of either case, nothing else (no sign, prefix or blank).
bool big_string_is_legal(const std::string &text, BIG_RADIX radix);
// The number written in the from radix, written in the to radix (letters in
// capitals, no leading zeros; "0" for zero) into result. False, with result
// unchanged, when the text is not legal in the from radix.
bool big_radix_conversion(const std::string &text, BIG_RADIX from, BIG_RADIX to, std::string &result);
