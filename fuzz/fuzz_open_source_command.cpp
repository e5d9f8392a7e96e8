// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_open_source_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_open_source_command(data, size);
}
