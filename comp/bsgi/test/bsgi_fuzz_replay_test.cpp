// The fuzz harnesses' seeds and regressions, replayed through their entries.
#include <gtest/gtest.h>

#include "entries/fuzz_fcl_file.h"
#include "entries/fuzz_port_text.h"
#include "entries/fuzz_replay.h"

TEST(FuzzReplay, PortText)
{
    EXPECT_GT(kvfuzz::replay("port_text", kvfuzz_port_text), 0u);
}

TEST(FuzzReplay, FclFile)
{
    EXPECT_GT(kvfuzz::replay("fcl_file", kvfuzz_fcl_file), 0u);
}
