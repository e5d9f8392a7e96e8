// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_parallel_elapsed.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, ParallelElapsed)
{
    EXPECT_GT(kvfuzz::replay("parallel_elapsed", kvfuzz_parallel_elapsed), 0u);
}
