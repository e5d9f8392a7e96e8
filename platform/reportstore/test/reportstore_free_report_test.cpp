/*
 * Checks that freeing one report leaves another of the same revision in place, the two differing
 * only in label.
 */
#include <gtest/gtest.h>

#include "reportstore/reportstore.h"

TEST(ReportstoreReports, FreeOneReportKeepsTheOthers)
{
    RDB_REPORT_TYPE flow;
    flow.label = 1;
    flow.snapshot = 0;
    RDB_REPORT_TYPE other;
    other.label = 2;
    other.snapshot = 0;
    RDB_REPORT::get_report("freed_rev", flow);
    RDB_REPORT::get_report("freed_rev", other);
    RDB_REPORT::free_report("freed_rev", flow);
    EXPECT_FALSE(RDB_REPORT::has_report("freed_rev", flow));
    EXPECT_TRUE(RDB_REPORT::has_report("freed_rev", other));
    RDB_REPORT::free_report("freed_rev", other);
    // Freeing a report that was never requested must be harmless.
    RDB_REPORT::free_report("never_made", flow);
}
