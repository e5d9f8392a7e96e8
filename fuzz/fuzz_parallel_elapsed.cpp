// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_parallel_elapsed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_parallel_elapsed(data, size);
}
