/*
 * Checks exact time and frequency values through their texts, sums, stored form, data rates and
 * picosecond delays. Most checks run from tables whose rows pair a value and its arguments with
 * the exact text expected. Two rules recur: decimals are cut instead of rounded, and results too
 * large for their type stop at its limit.
 */
#include <gtest/gtest.h>

#include "timevalues/big_time.h"

TEST(BigTime, TextsInTheirUnitAndOthers)
{
    // The rows pin the cutting of decimals: 1234 ps is 1.234 ns and shows as 1.23 with two
    // decimals. At two decimals -4 ps is cut to zero, and the sign must go too, giving "0 ns" and
    // not "-0 ns". The INT64_MAX row needs 34 digits, so the text can't come from a 64-bit
    // product.
    const struct
    {
        BIG_TIME time;
        BIG_TIME_UNIT unit;
        int precision;
        bool with_unit;
        const char *text;
    } cases[] = {
        {BIG_TIME(250, BIG_TIME_UNIT_MHZ), BIG_TIME_UNIT_MHZ, 6, true, "250 MHz"},
        {BIG_TIME(1500, BIG_TIME_UNIT_PS), BIG_TIME_UNIT_NS, 6, true, "1.5 ns"},
        {BIG_TIME(1234, BIG_TIME_UNIT_PS), BIG_TIME_UNIT_NS, 2, false, "1.23"},
        {BIG_TIME(-1500, BIG_TIME_UNIT_PS), BIG_TIME_UNIT_NS, 3, true, "-1.5 ns"},
        {BIG_TIME(-4, BIG_TIME_UNIT_PS), BIG_TIME_UNIT_NS, 2, true, "0 ns"},
        {BIG_TIME(2, BIG_TIME_UNIT_NS), BIG_TIME_UNIT_PS, 0, true, "2000 ps"},
        {BIG_TIME(INT64_MAX, BIG_TIME_UNIT_S), BIG_TIME_UNIT_FS, 0, false, "9223372036854775807000000000000000"},
        // A unit of the other kind writes the value in its own unit.
        {BIG_TIME(7, BIG_TIME_UNIT_GHZ), BIG_TIME_UNIT_PS, 0, true, "7 GHz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.time.to_string(c.unit, c.precision, c.with_unit), c.text) << c.text;
    // One picosecond is 1000 femtoseconds, hence 3 decimals; one megahertz is 1000000 hertz, hence
    // 6.
    EXPECT_EQ(BIG_TIME::get_max_precision_for(BIG_TIME_UNIT_PS), 3);
    EXPECT_EQ(BIG_TIME::get_max_precision_for(BIG_TIME_UNIT_MHZ), 6);
}

TEST(BigTime, SumsKeepTheFinerUnitAndTheStoredTextReadsBack)
{
    // The nanoseconds are scaled to the finer unit first: 2 ns is 2000 ps, plus 30 gives 2030 ps.
    const BIG_TIME sum = BIG_TIME(2, BIG_TIME_UNIT_NS) + BIG_TIME(30, BIG_TIME_UNIT_PS);
    EXPECT_EQ(sum, BIG_TIME(2030, BIG_TIME_UNIT_PS));
    EXPECT_EQ(BIG_TIME(30, BIG_TIME_UNIT_PS) - BIG_TIME(1, BIG_TIME_UNIT_NS), BIG_TIME(-970, BIG_TIME_UNIT_PS));
    // INT64_MAX seconds can't be held in picoseconds, so the sum stops at the 64-bit limit instead
    // of wrapping.
    EXPECT_EQ((BIG_TIME(INT64_MAX, BIG_TIME_UNIT_S) + BIG_TIME(1, BIG_TIME_UNIT_PS)).get_time_value(), INT64_MAX);
    // A sum back in range after scaling is exact.
    EXPECT_EQ(BIG_TIME(INT64_MAX / 100, BIG_TIME_UNIT_NS) - BIG_TIME(INT64_MAX / 100, BIG_TIME_UNIT_NS),
              BIG_TIME(0, BIG_TIME_UNIT_NS));
    // 10 s is 10^16 fs, which the other operand cancels. The zero still carries the finer unit,
    // and equality compares unit as well as value.
    EXPECT_EQ(BIG_TIME(10, BIG_TIME_UNIT_S) + BIG_TIME(-10000000000000000, BIG_TIME_UNIT_FS),
              BIG_TIME(0, BIG_TIME_UNIT_FS));

    BIG_TIME read;
    ASSERT_TRUE(BIG_TIME::from_text(sum.to_text(), read));
    EXPECT_EQ(read, sum);
    // A lone number, an unknown unit, a non-number and a blank at either end are all refused. The
    // value read before must survive every refusal, which the last check confirms.
    for (const char *bad : {"", "12", "12 parsecs", "x ps", " 12 ps", "12 ps "})
        EXPECT_FALSE(BIG_TIME::from_text(bad, read)) << bad;
    EXPECT_EQ(read, sum);
}

TEST(BigTime, RatesWithoutUnitAndTimingDelays)
{
    // All rows print with one decimal. A period of 1250 ps gives 1000000 / 1250 = 800 megabits per
    // second, and 3000 ps gives 333.33, cut to 333.3. Without period_as_rate the period stays in
    // its own unit, so 1250 ps prints as 1250.
    const struct
    {
        BIG_TIME time;
        BIG_TIME_UNIT unit;
        bool period_as_rate;
        const char *text;
    } cases[] = {
        // Unit 9 is the data rate in Mbps: a frequency in MHz, a period as
        // its rate.
        {BIG_TIME(800, BIG_TIME_UNIT_MHZ), BIG_TIME_UNIT_GHZ, true, "800"},
        {BIG_TIME(2, BIG_TIME_UNIT_GHZ), BIG_TIME_UNIT_GHZ, true, "2000"},
        {BIG_TIME(1250), BIG_TIME_UNIT_GHZ, true, "800"},
        {BIG_TIME(3000), BIG_TIME_UNIT_GHZ, true, "333.3"},
        {BIG_TIME(3, BIG_TIME_UNIT_NS), BIG_TIME_UNIT_GHZ, true, "333.3"},
        {BIG_TIME(0), BIG_TIME_UNIT_GHZ, true, "0"},
        {BIG_TIME(-5), BIG_TIME_UNIT_GHZ, true, "0"},
        {BIG_TIME(1250), BIG_TIME_UNIT_GHZ, false, "1250"},
        {BIG_TIME(1250), BIG_TIME_UNIT_NS, true, "1.2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.time.to_string_without_unit(c.unit, 1, c.period_as_rate), c.text) << c.text;

    // Delays are whole picoseconds: 1999 fs is cut to 1, and 500 MHz becomes its period of 2000
    // ps. A frequency of zero has no period and gives 0, and a delay beyond 32 bits stops at
    // INT32_MAX.
    EXPECT_EQ(BIG_TIME(420).convert_to_tsm_delay(), 420);
    EXPECT_EQ(BIG_TIME(2, BIG_TIME_UNIT_NS).convert_to_tsm_delay(), 2000);
    EXPECT_EQ(BIG_TIME(1999, BIG_TIME_UNIT_FS).convert_to_tsm_delay(), 1);
    EXPECT_EQ(BIG_TIME(500, BIG_TIME_UNIT_MHZ).convert_to_tsm_delay(), 2000);
    EXPECT_EQ(BIG_TIME(0, BIG_TIME_UNIT_MHZ).convert_to_tsm_delay(), 0);
    EXPECT_EQ(BIG_TIME(-2147483647).convert_to_tsm_delay(), -2147483647);
    EXPECT_EQ(BIG_TIME(INT64_MAX, BIG_TIME_UNIT_S).convert_to_tsm_delay(), INT32_MAX);
}
