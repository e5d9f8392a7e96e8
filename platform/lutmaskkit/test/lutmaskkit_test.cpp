/*
 * Checks truth tables at several widths: which masks count as constant, which as a wire of an
 * input, and how masks invert. The first test runs a table of masks through the predicates, the
 * second builds wire masks by input number and compares their exact bits.
 */
#include <gtest/gtest.h>

#include "lutmaskkit/lutmaskkit.h"

namespace
{
TEST(LutMask, ConstantsAndWiresOverTheInputWidth)
{
    struct CASE
    {
        int inputs;
        uint64_t mask;
        bool vcc;
        bool gnd;
        int wire_of; // -1: no input
    };
    const CASE cases[] = {
        {6, ~uint64_t{0}, true, false, -1},
        {6, 0, false, true, -1},
        {2, 0xF, true, false, -1},           // four rows, all 1
        {2, 0xFF, true, false, -1},          // bits above the width are dropped
        {1, 0x2, false, false, 0},           // a buffer of input 0
        {6, 0xAAAAAAAAAAAAAAAA, false, false, 0},
        {6, 0xCCCCCCCCCCCCCCCC, false, false, 1},
        {6, 0x1, false, false, -1},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.mask);
        CDB_LUTMASK m;
        m.set_value(c.inputs, c.mask);
        EXPECT_EQ(m.is_vcc(), c.vcc);
        EXPECT_EQ(m.is_gnd(), c.gnd);
        // Tries each input, so a mask must be a wire of the expected one and of no other; with
        // wire_of -1 none may match.
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(m.is_wire_of(i), i == c.wire_of) << i;
        }
    }
}
} // namespace

TEST(Lutmaskkit, WireMasksOfEachInputAndTheirInverses)
{
    // Inputs 6 and -1 lie just outside the width and give an empty mask, whose inverse is all
    // ones.
    const std::pair<int, uint64_t> wires[] = {{0, 0xAAAAAAAAAAAAAAAAull}, {1, 0xCCCCCCCCCCCCCCCCull},
                                              {5, 0xFFFFFFFF00000000ull}, {6, 0}, {-1, 0}};
    for (const auto &[input, bits] : wires)
    {
        const CDB_LUTMASK mask = CDB_LUTMASK::imask(input);
        EXPECT_EQ(mask.get_value(), bits) << input;
        EXPECT_EQ(mask.get_num_inputs(), CDB_LUTMASK::max_num_inputs);
        EXPECT_EQ((~mask).get_value(), ~bits) << input;
        EXPECT_EQ(mask.is_wire_of(input), input >= 0 && input < 6) << input;
    }
    CDB_LUTMASK two;
    two.set_value(2, 0xA);
    EXPECT_EQ((~two).get_value(), 0x5u); // stays within its inputs
    // 0xA is the wire of input 0 over two inputs, yet equality also compares the input count, 2
    // against 6.
    EXPECT_FALSE(two == CDB_LUTMASK::imask(0));
}
