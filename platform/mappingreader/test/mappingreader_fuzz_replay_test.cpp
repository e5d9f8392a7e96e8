// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_a2c_text.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, A2cText)
{
    EXPECT_GT(kvfuzz::replay("a2c_text", kvfuzz_a2c_text), 0u);
}
