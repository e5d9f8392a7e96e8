// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_tool_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_tool_options(data, size);
}
