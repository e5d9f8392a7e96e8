// The fuzzing harness's seeds and past findings, replayed through its entry.
#include "entries/fuzz_file_inventory.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, FileInventory) { EXPECT_GT(kvfuzz::replay("file_inventory", kvfuzz_file_inventory), 0u); }
