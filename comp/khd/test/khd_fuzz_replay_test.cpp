// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_constraints_model.h"
#include "entries/fuzz_partition_settings.h"
#include "entries/fuzz_regtest_rin.h"
#include "entries/fuzz_snapshot_text.h"
#include "entries/fuzz_user_metadata.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

// Hands each harness's name and entry function to the shared replay helper, one test for each
// harness. Every check asks for a result above zero, so a harness for which nothing was replayed
// fails its test instead of passing without having run.
TEST(FuzzReplay, ConstraintsModel)
{
    EXPECT_GT(kvfuzz::replay("constraints_model", kvfuzz_constraints_model), 0u);
}

TEST(FuzzReplay, SnapshotText)
{
    EXPECT_GT(kvfuzz::replay("snapshot_text", kvfuzz_snapshot_text), 0u);
}

TEST(FuzzReplay, PartitionSettings)
{
    EXPECT_GT(kvfuzz::replay("partition_settings", kvfuzz_partition_settings), 0u);
}

TEST(FuzzReplay, RegtestRin)
{
    EXPECT_GT(kvfuzz::replay("regtest_rin", kvfuzz_regtest_rin), 0u);
}

TEST(FuzzReplay, UserMetadata)
{
    EXPECT_GT(kvfuzz::replay("user_metadata", kvfuzz_user_metadata), 0u);
}
