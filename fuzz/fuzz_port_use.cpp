// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_port_use.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_port_use(data, size);
}
