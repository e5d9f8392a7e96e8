// The chip checker's findings over a chip's block table, and its record.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "chipcheck/chipcheck.h"
#include "kvtest.h"

// Mixes known, unknown and waived block types in one call, then repeats with a null chip. Both
// logs outlive the test, so they are cleared before and after.
TEST(ChipCheck, ChecksNamedBlocksSkipsWaivedOnesAndRecordsTheCall)
{
    DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
    msg_clear_recorded();
    chk_clear_recorded_calls();
    constra_check_bcm_chip(&chip, {"pm_iopll", "iopll_top", "hssi_tile", "la_lab"}, {"la_lab"});
    // Findings come in list order, la_lab is absent as waived, and the part of each message after
    // the slash does not appear.
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Info (14801): Configuration check of block type pm_iopll: 8 instances, 1 attributes not configured",
                  "Warning (14802): Configuration check: block type iopll_top is not on the device",
                  "Info (14801): Configuration check of block type hssi_tile: 2 instances, 2 attributes not configured"}));
    // Adds a second record but no message, as the counts below show.
    constra_check_bcm_chip(nullptr, {"la_lab"}, {});
    ASSERT_EQ(chk_recorded_calls().size(), 2u);
    EXPECT_EQ(chk_recorded_calls()[0].chip, &chip);
    EXPECT_EQ(chk_recorded_calls()[0].waived, std::vector<std::string>{"la_lab"});
    EXPECT_EQ(chk_recorded_calls()[1].blocks, std::vector<std::string>{"la_lab"});
    EXPECT_EQ(kvtest::posted_lines().size(), 3u);
    chk_clear_recorded_calls();
    msg_clear_recorded();
}
