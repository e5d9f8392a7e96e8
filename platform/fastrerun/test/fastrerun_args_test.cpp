/*
 * Runs the recompile argument parser over a table of texts. Each row starts from a reset state,
 * parses one text, then compares the stored argument, the flow queries and the log of texts with
 * the expected values. A rejected text must leave the defaults that the reset put in place.
 */
#include <gtest/gtest.h>

#include "fastrerun/fastrerun_args.h"

TEST(FastrerunArgs, TheArgumentIsReadAsAList)
{
    struct CASE
    {
        const char *text;
        bool read;
        const char *stage;
        bool eco;
        const char *eco_value;
        bool place_fixup;
        bool hold_fixup;
        bool last_route;
    } cases[] = {
        {"place", true, "place", false, "", false, false, false},
        {"route -place_fixup", true, "route", false, "", true, false, false},
        {"{} -hold_fixup -use_last_route_snapshot", true, "", false, "", false, true, true},
        // An ECO value is one element, whatever it holds.
        {"plan -eco {x -place_fixup}", true, "plan", true, "x -place_fixup", false, false, false},
        {"plan -bogus", false, "", false, "", false, false, false},
        {"plan {unbalanced", false, "", false, "", false, false, false},
    };
    for (const CASE &c : cases)
    {
        // Without this reset a rejected row would still show the argument of the row before it,
        // and the text log checked below would hold more than one entry.
        rrc_reset();
        EXPECT_EQ(rrc_parse_recompile_argument(c.text), c.read) << c.text;
        const RAPID_RECOMPILE_ARGUMENT a = rrc_current_recompile_argument();
        EXPECT_EQ(a.stage, c.stage) << c.text;
        EXPECT_EQ(a.eco, c.eco) << c.text;
        EXPECT_EQ(a.eco_value, c.eco_value) << c.text;
        EXPECT_EQ(rrc_is_recompile_place_fixup_flow(), c.place_fixup) << c.text;
        EXPECT_EQ(rrc_is_recompile_hold_fixup_flow(), c.hold_fixup) << c.text;
        EXPECT_EQ(a.use_last_route_snapshot, c.last_route) << c.text;
        EXPECT_EQ(rrc_recompile_argument_texts(), (std::vector<std::string>{c.text}));
    }
    rrc_reset();
}
