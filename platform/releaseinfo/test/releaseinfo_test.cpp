#include <gtest/gtest.h>

#include "releaseinfo/releaseinfo.h"

TEST(Releaseinfo, VersionWithMinorStartsWithTheMajorVersion)
{
    EXPECT_EQ(ver_get_version_with_minor(), "26.1");
    EXPECT_EQ(ver_get_version_with_minor().rfind(ver_get_major_version() + ".", 0), 0u);
}
