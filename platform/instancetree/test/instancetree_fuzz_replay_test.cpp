// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_names_model.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, NamesModel)
{
    EXPECT_GT(kvfuzz::replay("names_model", kvfuzz_names_model), 0u);
}
