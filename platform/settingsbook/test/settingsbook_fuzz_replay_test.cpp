// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_settings_file.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, SettingsFile)
{
    EXPECT_GT(kvfuzz::replay("settings_file", kvfuzz_settings_file), 0u);
}

#include "entries/fuzz_settings_arguments.h"

TEST(FuzzReplay, SettingsArguments)
{
    EXPECT_GT(kvfuzz::replay("settings_arguments", kvfuzz_settings_arguments), 0u);
}
