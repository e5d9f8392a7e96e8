// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_acf_assignment.h"
#include "entries/fuzz_design_units_text.h"
#include "entries/fuzz_implied_settings.h"
#include "entries/fuzz_kcu_args.h"
#include "entries/fuzz_open_source_command.h"
#include "entries/fuzz_parallel_elapsed.h"
#include "entries/fuzz_processor_count.h"
#include "entries/fuzz_replay.h"
#include "entries/fuzz_tool_options.h"
#include "kvtest.h"

// Replays the inputs kept under the given name through one entry. The result must be above zero,
// so a replay that answers zero fails the test instead of passing unnoticed.
TEST(FuzzReplay, ToolOptions)
{
    EXPECT_GT(kvfuzz::replay("tool_options", kvfuzz_tool_options), 0u);
}

TEST(FuzzReplay, AcfAssignment)
{
    EXPECT_GT(kvfuzz::replay("acf_assignment", kvfuzz_acf_assignment), 0u);
}

TEST(FuzzReplay, ImpliedSettings)
{
    EXPECT_GT(kvfuzz::replay("implied_settings", kvfuzz_implied_settings), 0u);
}

TEST(FuzzReplay, ParallelElapsed)
{
    EXPECT_GT(kvfuzz::replay("parallel_elapsed", kvfuzz_parallel_elapsed), 0u);
}

// The name and the entry function are passed separately and nothing here checks that they belong
// together, so keep them in step when adding a case.
TEST(FuzzReplay, KcuArgs)
{
    EXPECT_GT(kvfuzz::replay("kcu_args", kvfuzz_kcu_args), 0u);
}

TEST(FuzzReplay, DesignUnitsText)
{
    EXPECT_GT(kvfuzz::replay("design_units_text", kvfuzz_design_units_text), 0u);
}

TEST(FuzzReplay, ProcessorCount)
{
    EXPECT_GT(kvfuzz::replay("processor_count", kvfuzz_processor_count), 0u);
}

TEST(FuzzReplay, OpenSourceCommand)
{
    EXPECT_GT(kvfuzz::replay("open_source_command", kvfuzz_open_source_command), 0u);
}
