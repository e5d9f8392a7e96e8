// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_a2c_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_a2c_text(data, size);
}
