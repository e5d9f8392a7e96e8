// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_user_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_user_metadata(data, size);
}
