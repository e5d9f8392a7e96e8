// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_state_moves_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_state_moves_journal(data, size);
}
