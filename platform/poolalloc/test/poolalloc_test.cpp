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
