// The region-text harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_region_text.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, RegionText)
{
    EXPECT_GT(kvfuzz::replay("region_text", kvfuzz_region_text), 0u);
}
