// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_tcl_command.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

TEST(FuzzReplay, TclCommand)
{
    EXPECT_GT(kvfuzz::replay("tcl_command", kvfuzz_tcl_command), 0u);
}
