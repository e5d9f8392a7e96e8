// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_device_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_device_file(data, size);
}
