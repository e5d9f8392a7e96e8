// The fuzz harnesses' seeds and regressions, replayed through their entries.
#include <gtest/gtest.h>

#include "entries/fuzz_port_text.h"
#include "entries/fuzz_replay.h"

TEST(FuzzReplay, PortText)
{
    EXPECT_GT(kvfuzz::replay("port_text", kvfuzz_port_text), 0u);
}
