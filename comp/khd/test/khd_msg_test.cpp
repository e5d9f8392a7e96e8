#include <gtest/gtest.h>

#include "khd_msg.h"
#include "kvtest.h"

TEST(KhdMsg, PrintDebugWritesOnKhdChannel)
{
    msg_clear_recorded();
    khd_print_debug(MSG_D_LEVEL_3, "Snapshot %s is valid (%d)", "final", 2);
    const auto &lines = msg_recorded_debug();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, "KHD");
    EXPECT_EQ(lines[0].level, 3);
    EXPECT_EQ(lines[0].text, "Snapshot final is valid (2)");
}
