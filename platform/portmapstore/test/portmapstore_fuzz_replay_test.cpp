// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_partition_maps.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, PartitionMaps)
{
    EXPECT_GT(kvfuzz::replay("partition_maps", kvfuzz_partition_maps), 0u);
}
