// The fuzzing harnesses' seeds and past findings, replayed through their entries.
#include "entries/fuzz_asm_assignments.h"
#include "entries/fuzz_asm_hssi_text.h"
#include "entries/fuzz_asm_receipt_text.h"
#include "entries/fuzz_asm_tokens.h"
#include "entries/fuzz_asmre_args.h"
#include "entries/fuzz_hps_handoff.h"
#include "entries/fuzz_replay.h"
#include "kvtest.h"

// Each test here hands kvfuzz::replay a harness name and that harness's entry function. The result
// must be above zero, so a replay that returns 0 fails the test even when no input caused trouble.
// The name and the function have to belong together.
TEST(FuzzReplay, AsmAssignments)
{
    EXPECT_GT(kvfuzz::replay("asm_assignments", kvfuzz_asm_assignments), 0u);
}

TEST(FuzzReplay, AsmTokens)
{
    EXPECT_GT(kvfuzz::replay("asm_tokens", kvfuzz_asm_tokens), 0u);
}

TEST(FuzzReplay, AsmHssiText)
{
    EXPECT_GT(kvfuzz::replay("asm_hssi_text", kvfuzz_asm_hssi_text), 0u);
}

TEST(FuzzReplay, HpsHandoff)
{
    EXPECT_GT(kvfuzz::replay("hps_handoff", kvfuzz_hps_handoff), 0u);
}

TEST(FuzzReplay, AsmreArgs)
{
    EXPECT_GT(kvfuzz::replay("asmre_args", kvfuzz_asmre_args), 0u);
}

TEST(FuzzReplay, AsmReceiptText)
{
    EXPECT_GT(kvfuzz::replay("asm_receipt_text", kvfuzz_asm_receipt_text), 0u);
}
