// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_replay.h"
#include "entries/fuzz_sdc_database_model.h"
#include "kvtest.h"

TEST(FuzzReplay, SdcDatabaseModel)
{
    EXPECT_GT(kvfuzz::replay("sdc_database_model", kvfuzz_sdc_database_model), 0u);
}
