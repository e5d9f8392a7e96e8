// The fuzz harnesses' seeds and regressions, replayed through their entries.
#include <gtest/gtest.h>

#include "entries/fuzz_borrowed_bit_nets.h"
#include "entries/fuzz_fcl_file.h"
#include "entries/fuzz_port_text.h"
#include "entries/fuzz_port_use.h"
#include "entries/fuzz_replay.h"
#include "entries/fuzz_tie_off_rules.h"

TEST(FuzzReplay, PortText)
{
    EXPECT_GT(kvfuzz::replay("port_text", kvfuzz_port_text), 0u);
}

TEST(FuzzReplay, FclFile)
{
    // The ports dump prints a line of its own on standard output.
    testing::internal::CaptureStdout();
    const size_t replayed = kvfuzz::replay("fcl_file", kvfuzz_fcl_file);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(replayed, 0u);
}

TEST(FuzzReplay, PortUse)
{
    // The query prints its arguments; the replay keeps them off the log.
    testing::internal::CaptureStdout();
    const size_t replayed = kvfuzz::replay("port_use", kvfuzz_port_use);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(replayed, 0u);
}

TEST(FuzzReplay, TieOffRules)
{
    EXPECT_GT(kvfuzz::replay("tie_off_rules", kvfuzz_tie_off_rules), 0u);
}

TEST(FuzzReplay, BorrowedBitNets)
{
    EXPECT_GT(kvfuzz::replay("borrowed_bit_nets", kvfuzz_borrowed_bit_nets), 0u);
}
