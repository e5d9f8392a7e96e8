/*
 * Checks that the depth shared by all report scopes rises as each one opens and falls back as it
 * closes.
 */
#include <gtest/gtest.h>

#include "placeroute/fdrgn_bbic_report.h"

namespace
{
TEST(FdrgnBbicReport, ScopesNest)
{
    EXPECT_EQ(FDRGN_BBIC_REPORT::get_depth(), 0);
    {
        FDRGN_BBIC_REPORT outer(nullptr);
        {
            FDRGN_BBIC_REPORT inner(nullptr);
            EXPECT_EQ(FDRGN_BBIC_REPORT::get_depth(), 2);
        }
        EXPECT_EQ(FDRGN_BBIC_REPORT::get_depth(), 1);
    }
    EXPECT_EQ(FDRGN_BBIC_REPORT::get_depth(), 0);
}
} // namespace
