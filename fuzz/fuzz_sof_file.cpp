// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_sof_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_sof_file(data, size);
}
