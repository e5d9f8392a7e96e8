/*
 * Checks that the flag starts false and follows its setter, then leaves it false for later tests.
 */
#include <gtest/gtest.h>

#include "releaseinfo/releaseinfo_branch.h"

namespace
{
TEST(ReleaseInfoBranch, DevelopmentUntilSet)
{
    EXPECT_FALSE(ver_is_release_branch());
    ver_set_release_branch(true);
    EXPECT_TRUE(ver_is_release_branch());
    ver_set_release_branch(false);
    EXPECT_FALSE(ver_is_release_branch());
}
} // namespace
