// The unit-test mode of the hierarchy library: off in a fresh process, then
// on for good. This program's tests run in one process, in file order.
#include <gtest/gtest.h>

#include "khd_root_sys.h"

TEST(KhdUnitTestMode, OffInAFreshProcessThenOnForGood)
{
    EXPECT_FALSE(KHD_UNIT_TEST::unit_test());
    KHD_UNIT_TEST::set_unit_test_mode();
    EXPECT_TRUE(KHD_UNIT_TEST::unit_test());
    KHD_UNIT_TEST::set_unit_test_mode();
    EXPECT_TRUE(KHD_UNIT_TEST::unit_test());
}
