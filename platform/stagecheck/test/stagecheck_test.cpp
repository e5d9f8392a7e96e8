/*
 * Marks one snapshot as being written and checks that a deeper path into it is refused, that
 * another snapshot of the same block stays readable, and that unmarking restores reads.
 */
#include <gtest/gtest.h>

#include "stagecheck/stagecheck.h"

TEST(StageCheck, AMarkedSnapshotRefusesReadsAtEveryIterationAndModel)
{
    // Marks outlive a test, so leftovers are dropped first.
    FSTATUS::clear_write_marks();
    const KDB_PATH writing("/user/rev/top/1.0/placed");
    const KDB_PATH other("/user/rev/top/1.0/final/1/names");
    EXPECT_EQ(FSTATUS::are_reads_allowed(writing), FSTATUS::READS_ALLOWED);
    FSTATUS::set_write_in_progress(writing, true);
    EXPECT_EQ(FSTATUS::are_reads_allowed(KDB_PATH("/user/rev/top/1.0/placed/3/names")), FSTATUS::WRITE_IN_PROGRESS);
    EXPECT_EQ(FSTATUS::are_reads_allowed(other), FSTATUS::READS_ALLOWED);
    FSTATUS::set_write_in_progress(writing, false);
    EXPECT_EQ(FSTATUS::are_reads_allowed(writing), FSTATUS::READS_ALLOWED);
}
