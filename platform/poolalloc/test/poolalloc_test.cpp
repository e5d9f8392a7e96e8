/*
 * Checks pool registration, byte accounting and debug output through the public functions. Pools
 * and recorded debug lines belong to the whole process, so the tests compare with values read at
 * their start instead of fixed totals.
 */
#include <gtest/gtest.h>

#include "noticeboard/noticeboard.h"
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

namespace
{
// The function under test takes a va_list, which only a variadic function can build from plain
// arguments.
int pool_debug(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = mem_msg_local_vdebug("TESTPOOL", 2, format, args);
    va_end(args);
    return result;
}
} // namespace

TEST(Poolalloc, PoolDebugLinesGoToTheModulesChannel)
{
    const size_t before = msg_recorded_debug().size();
    pool_debug("SEND_TO_GUI: %s", "abc");
    ASSERT_EQ(msg_recorded_debug().size(), before + 1);
    const MSG_DEBUG_RECORD &line = msg_recorded_debug().back();
    EXPECT_EQ(line.channel, "TESTPOOL");
    EXPECT_EQ(line.level, 2);
    EXPECT_EQ(line.text, "SEND_TO_GUI: abc");
}

TEST(Poolalloc, ManagerTotalsWhatRegisteredPoolsHold)
{
    const int64_t base = MEM_MANAGER::current_total_memory();
    EXPECT_FALSE(mem_pool_take("NOPOOL", 10));
    {
        MEM_INITIALIZER pool("TESTPOOL");
        ASSERT_TRUE(mem_pool_take("TESTPOOL", 1000));
        ASSERT_TRUE(mem_pool_take("TESTPOOL", 24));
        EXPECT_EQ(MEM_MANAGER::current_total_memory(), base + 1024);
        EXPECT_GE(MEM_MANAGER::peak_total_memory(), base + 1024);
        // 2000 is more than the 1024 held, so nothing is subtracted; the 24 left after the next
        // call depends on that.
        EXPECT_FALSE(mem_pool_give_back("TESTPOOL", 2000));
        EXPECT_TRUE(mem_pool_give_back("TESTPOOL", 1000));
        EXPECT_EQ(mem_pool_bytes_held("TESTPOOL"), 24u);
        EXPECT_EQ(MEM_MANAGER::current_total_memory(), base + 24);
    }
    // An unregistered pool no longer counts.
    EXPECT_EQ(mem_pool_bytes_held("TESTPOOL"), 0u);
    // The last 24 bytes were not given back, yet they leave the total with the pool, while the
    // peak stays.
    EXPECT_EQ(MEM_MANAGER::current_total_memory(), base);
    EXPECT_GE(MEM_MANAGER::peak_total_memory(), base + 1024);
}
