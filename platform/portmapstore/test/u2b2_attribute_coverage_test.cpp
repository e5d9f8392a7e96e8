// The attribute-coverage check over a chip's block table.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "kvtest.h"
#include "portmapstore/u2b2_attribute_coverage.h"

TEST(U2b2AttributeCoverage, MeasuresThenPostsPerBlockType)
{
    DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
    std::vector<KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>> blocks;
    // The middle type is one the device lacks, so the warning has to appear between the two infos,
    // in list order.
    for (const char *name : {"la_lab", "ufi_esramt", "pm_iopll"})
        blocks.emplace_back(name);
    msg_clear_recorded();
    u2b2_clear_recorded_coverage_runs();
    U2B2_ATTRIBUTE_COVERAGE_CHECK_OP check(&chip);
    check.work(&blocks);
    // Measuring must stay silent: the run is recorded at once, but its posted flag is set by
    // post() alone.
    EXPECT_TRUE(kvtest::posted_lines().empty());
    ASSERT_EQ(u2b2_recorded_coverage_runs().size(), 1u);
    EXPECT_FALSE(u2b2_recorded_coverage_runs()[0].posted);
    check.post();
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Info (14811): Attribute coverage of block type la_lab: 2 of 3 attributes configured",
                  "Warning (14812): Attribute coverage: block type ufi_esramt is not on the device",
                  "Info (14811): Attribute coverage of block type pm_iopll: 3 of 4 attributes configured"}));
    EXPECT_TRUE(u2b2_recorded_coverage_runs()[0].posted);
    // The recorded run keeps the names as asked, including the type that is not on the device.
    EXPECT_EQ(u2b2_recorded_coverage_runs()[0].blocks, (std::vector<std::string>{"la_lab", "ufi_esramt", "pm_iopll"}));
    // Runs and messages are kept for the whole process, so both are emptied for the tests that
    // follow.
    u2b2_clear_recorded_coverage_runs();
    msg_clear_recorded();
}
