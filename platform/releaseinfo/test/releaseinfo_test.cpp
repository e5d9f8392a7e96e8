#include <gtest/gtest.h>

#include "releaseinfo/releaseinfo.h"

TEST(Releaseinfo, VersionWithMinorStartsWithTheMajorVersion)
{
    EXPECT_EQ(ver_get_version_with_minor(), "26.1");
    EXPECT_EQ(ver_get_version_with_minor().rfind(ver_get_major_version() + ".", 0), 0u);
}

TEST(Releaseinfo, FullVersionWithAndWithoutTheBuild)
{
    EXPECT_EQ(ver_get_full_version(false), ver_get_version_with_minor() + ".0");
    EXPECT_EQ(ver_get_full_version(true), ver_get_full_version(false) + " Build 100");
}
