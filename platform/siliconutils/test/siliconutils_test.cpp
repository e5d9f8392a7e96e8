#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"
#include "siliconutils/siliconutils.h"

namespace
{
TEST(SiliconUtils, FxpiMarksPerDie)
{
    DEV_DIE_INFO a(4, 4), b(4, 4);
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&a, 7);
    EXPECT_TRUE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 7));
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 8));
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&b, 7));
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&a, 7, false);
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 7));
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&a, 9);
    CUT_DEV_FXPI_UTIL::clear(&a);
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 9));
}
} // namespace
