// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_ini_file.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, IniFile)
{
    EXPECT_GT(kvfuzz::replay("ini_file", kvfuzz_ini_file), 0u);
}
