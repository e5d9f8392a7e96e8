// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_model_state.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, ModelState)
{
    EXPECT_GT(kvfuzz::replay("model_state", kvfuzz_model_state), 0u);
}
