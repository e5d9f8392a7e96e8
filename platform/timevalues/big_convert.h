#pragma once
// The exact-value library's fixed-width radix conversion: a number of any
// length written in one radix, written in another with as many digits as the
// width in bits needs.
#include <string>

// Radix codes of the conversion.
enum BIG_CONVERT_RADIX : int
{
    BIG_CONVERT_BASE2 = 0,
    BIG_CONVERT_BASE8 = 1,
    BIG_CONVERT_BASE16 = 2,
    BIG_CONVERT_BASE10 = 3,
};

// Results of the conversion.
enum BIG_CONVERT_RESULT : int
{
    BIG_CONVERT_OK = 0,
    BIG_CONVERT_BAD_DIGIT = 1,
    BIG_CONVERT_BAD_RADIX = 2,
    BIG_CONVERT_TOO_WIDE = 3,
};

// Writes the number (digits of the from radix, no sign or prefix) in the to
// radix, capital letters, padded with leading zeros to the digits that width
// bits take in that radix (base 10: no padding). A value wider than width
// bits answers BIG_CONVERT_TOO_WIDE; out is unchanged on any failure.
// Between base 2 and base 16 the digits are grouped directly, so a text of
// millions of bits converts in linear time.
int big_radix_conversion(const std::string &text, std::string &out, int from_radix, int to_radix, int width);
