/*
 * Checks which texts count as numbers of a radix and how such numbers convert to another radix.
 * Legality is tested on its own first, since the conversion refuses whatever is not legal.
 */
#include <gtest/gtest.h>

#include "timevalues/timevalues.h"

TEST(Timevalues, LegalDigitsPerRadix)
{
    struct CASE
    {
        const char *text;
        BIG_RADIX radix;
        bool legal;
    };
    // Prefixes, signs and blanks are refused along with digits too large for the radix: "0x1F"
    // fails on its x, which is no hexadecimal digit.
    const CASE cases[] = {
        {"0", BIG_RADIX_HEXADECIMAL, true},       {"deadBEEF", BIG_RADIX_HEXADECIMAL, true},
        {"G1", BIG_RADIX_HEXADECIMAL, false},     {"", BIG_RADIX_HEXADECIMAL, false},
        {"0x1F", BIG_RADIX_HEXADECIMAL, false},   {"-1", BIG_RADIX_DECIMAL, false},
        {"19", BIG_RADIX_DECIMAL, true},          {"1A", BIG_RADIX_DECIMAL, false},
        {"102", BIG_RADIX_BINARY, false},         {"1 2", BIG_RADIX_DECIMAL, false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(big_string_is_legal(c.text, c.radix), c.legal) << c.text << " radix " << c.radix;
}

TEST(Timevalues, ConvertsNumbersBeyondAMachineWord)
{
    struct CASE
    {
        const char *text;
        BIG_RADIX from;
        BIG_RADIX to;
        const char *expected;
    };
    // The 19-digit hexadecimal number needs 73 bits and is converted in both directions. Leading
    // zeros vanish and small letters are accepted, so "00a" gives "10", while "0000" must still
    // give one "0".
    const CASE cases[] = {
        {"FFFFFFFF", BIG_RADIX_HEXADECIMAL, BIG_RADIX_DECIMAL, "4294967295"},
        {"00a", BIG_RADIX_HEXADECIMAL, BIG_RADIX_DECIMAL, "10"},
        {"0000", BIG_RADIX_HEXADECIMAL, BIG_RADIX_DECIMAL, "0"},
        {"123456789ABCDEF0123", BIG_RADIX_HEXADECIMAL, BIG_RADIX_DECIMAL, "5373003642731685151011"},
        {"255", BIG_RADIX_DECIMAL, BIG_RADIX_BINARY, "11111111"},
        {"5373003642731685151011", BIG_RADIX_DECIMAL, BIG_RADIX_HEXADECIMAL, "123456789ABCDEF0123"},
    };
    for (const CASE &c : cases)
    {
        std::string out;
        EXPECT_TRUE(big_radix_conversion(c.text, c.from, c.to, out)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // A refused text must leave the result as it was, so it starts with a known value.
    std::string kept = "kept";
    EXPECT_FALSE(big_radix_conversion("g1", BIG_RADIX_HEXADECIMAL, BIG_RADIX_DECIMAL, kept));
    EXPECT_EQ(kept, "kept");
}
