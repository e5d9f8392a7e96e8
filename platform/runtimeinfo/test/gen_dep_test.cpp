/*
 * Checks that holds on an address are counted and that invalidations are tallied per address. The
 * state is static, so the test resets it before and after.
 */
#include <gtest/gtest.h>

#include "runtimeinfo/gen_dep.h"

TEST(GenDep, HeldMemoryIsUnsafeUntilEveryHoldIsReleased)
{
    GEN_DEP::reset();
    int a = 0;
    int b = 0;
    EXPECT_TRUE(GEN_DEP::memory_is_now_safe_to_invalidate(&a));
    GEN_DEP::hold(&a);
    GEN_DEP::hold(&a);
    EXPECT_FALSE(GEN_DEP::memory_is_now_safe_to_invalidate(&a));
    EXPECT_TRUE(GEN_DEP::memory_is_now_safe_to_invalidate(&b));
    GEN_DEP::release(&a);
    EXPECT_FALSE(GEN_DEP::memory_is_now_safe_to_invalidate(&a));
    GEN_DEP::release(&a);
    // One release more than the two holds: the surplus must leave the address free to invalidate.
    GEN_DEP::release(&a);
    EXPECT_TRUE(GEN_DEP::memory_is_now_safe_to_invalidate(&a));
    GEN_DEP::memory_is_being_invalidated(&a);
    GEN_DEP::memory_is_being_invalidated(&a);
    EXPECT_EQ(GEN_DEP::invalidation_count(&a), 2u);
    EXPECT_EQ(GEN_DEP::invalidation_count(&b), 0u);
    GEN_DEP::reset();
    EXPECT_EQ(GEN_DEP::invalidation_count(&a), 0u);
}
