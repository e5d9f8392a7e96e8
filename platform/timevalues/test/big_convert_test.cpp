/*
 * Checks the conversion of digit texts between bases at a given bit width, judging both the
 * returned code and the output text. A table covers padding, width limits and refusals, and a
 * second test runs a text far longer than a machine word.
 */
#include <gtest/gtest.h>

#include <string>

#include "timevalues/big_convert.h"

TEST(BigConvert, FixedWidthTextsAndRefusals)
{
    struct CASE
    {
        std::string text;
        int from;
        int to;
        int width;
        int result;
        std::string out;
    };
    const CASE cases[] = {
        {"0011", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 4, BIG_CONVERT_OK, "3"},
        // Zeros up to the width; a width that is no multiple of four rounds up.
        {"1", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 12, BIG_CONVERT_OK, "001"},
        {"101111111", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 9, BIG_CONVERT_OK, "17F"},
        {"0000", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 8, BIG_CONVERT_OK, "00"},
        {"ff", BIG_CONVERT_BASE16, BIG_CONVERT_BASE2, 8, BIG_CONVERT_OK, "11111111"},
        {"255", BIG_CONVERT_BASE10, BIG_CONVERT_BASE16, 12, BIG_CONVERT_OK, "0FF"},
        {"1F", BIG_CONVERT_BASE16, BIG_CONVERT_BASE10, 8, BIG_CONVERT_OK, "31"},
        {"10000", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 4, BIG_CONVERT_TOO_WIDE, "kept"},
        {"1000", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 3, BIG_CONVERT_TOO_WIDE, "kept"},
        {"102", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 4, BIG_CONVERT_BAD_DIGIT, "kept"},
        {"", BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 4, BIG_CONVERT_BAD_DIGIT, "kept"},
        {"1", 7, BIG_CONVERT_BASE16, 4, BIG_CONVERT_BAD_RADIX, "kept"},
    };
    for (const CASE &c : cases)
    {
        // Preset so that a refused conversion can be seen to leave the output as it was: the
        // refusal rows expect "kept" back.
        std::string out = "kept";
        EXPECT_EQ(big_radix_conversion(c.text, out, c.from, c.to, c.width), c.result) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(BigConvert, LongBinaryTextsKeepEveryDigit)
{
    // 4099 bits: a leading 1, then the pattern 1010... (0xA per nibble).
    std::string bits = "111";
    for (int i = 0; i < 1024; ++i)
        bits += "1010";
    std::string out;
    ASSERT_EQ(big_radix_conversion(bits, out, BIG_CONVERT_BASE2, BIG_CONVERT_BASE16, 4100), BIG_CONVERT_OK);
    // Width 4100 gives 4100 / 4 = 1025 digits. The 4099 bits get one zero in front, so the first
    // group is 0111, which is 7, and each of the 1024 groups of 1010 gives an A.
    ASSERT_EQ(out.size(), 1025u);
    EXPECT_EQ(out[0], '7');
    EXPECT_EQ(out.find_first_not_of('A', 1), std::string::npos);
}
