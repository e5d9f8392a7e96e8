// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_tie_off_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_tie_off_rules(data, size);
}
