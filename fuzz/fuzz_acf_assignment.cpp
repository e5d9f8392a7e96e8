// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_acf_assignment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_acf_assignment(data, size);
}
