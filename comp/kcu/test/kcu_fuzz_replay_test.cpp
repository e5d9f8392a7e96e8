// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_implied_settings.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, ImpliedSettings)
{
    EXPECT_GT(kvfuzz::replay("implied_settings", kvfuzz_implied_settings), 0u);
}
