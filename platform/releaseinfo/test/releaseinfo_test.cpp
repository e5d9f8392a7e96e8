/*
 * Pins the exact version texts, so a change of the release's numbers or edition has to be made
 * here too.
 */
#include <gtest/gtest.h>

#include "releaseinfo/releaseinfo.h"

TEST(Releaseinfo, VersionWithMinorStartsWithTheMajorVersion)
{
    EXPECT_EQ(ver_get_version_with_minor(), "26.1");
    // The dot is included so that a major version of "2" would not pass for "26.1".
    EXPECT_EQ(ver_get_version_with_minor().rfind(ver_get_major_version() + ".", 0), 0u);
}

TEST(Releaseinfo, FullVersionTexts)
{
    EXPECT_EQ(ver_get_full_version(false), "26.1.0");
    EXPECT_EQ(ver_get_full_version(true), "26.1.0 Build 100");
    EXPECT_EQ(ver_get_full_version_for_reports(true), "26.1.0 Build 100 Korvane Edition");
    EXPECT_EQ(ver_get_full_version_for_reports(false), "26.1.0 Korvane Edition");
}
