// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_fitter_args.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, FitterArgs)
{
    EXPECT_GT(kvfuzz::replay("fitter_args", kvfuzz_fitter_args), 0u);
}
