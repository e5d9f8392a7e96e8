#include <gtest/gtest.h>

#include "poolalloc/poolalloc.h"

TEST(Poolalloc, InitializerRegistersWhileAlive)
{
    {
        MEM_INITIALIZER pool("TESTPOOL");
        EXPECT_TRUE(mem_is_pool_registered("TESTPOOL"));
    }
    EXPECT_FALSE(mem_is_pool_registered("TESTPOOL"));
    EXPECT_EQ(mem_sprintf("%s-%03d", "a", 7), "a-007");
}
