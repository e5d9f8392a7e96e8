/*
 * Checks that the static KDB path reads back as last set, then restores the earlier one for other
 * tests.
 */
#include <gtest/gtest.h>

#include "reportstore/reportstore.h"

TEST(ReportStore, KdbPathIsKeptUntilReplaced)
{
    const KDB_PATH old = RDB_REPORT::get_kdb_path();
    RDB_REPORT::set_kdb_path(KDB_PATH(KDB_VLNV("user", "rev", "top", "1.0")));
    EXPECT_EQ(RDB_REPORT::get_kdb_path().to_string(), "/user/rev/top/1.0");
    RDB_REPORT::set_kdb_path(KDB_PATH());
    EXPECT_TRUE(RDB_REPORT::get_kdb_path().empty());
    RDB_REPORT::set_kdb_path(old);
}
