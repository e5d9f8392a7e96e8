// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_pr_option_text.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, PrOptionText)
{
    EXPECT_GT(kvfuzz::replay("pr_option_text", kvfuzz_pr_option_text), 0u);
}
