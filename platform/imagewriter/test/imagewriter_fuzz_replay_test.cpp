// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_sof_file.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, SofFile)
{
    EXPECT_GT(kvfuzz::replay("sof_file", kvfuzz_sof_file), 0u);
}
