// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_xcvr_attribute_categories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_xcvr_attribute_categories(data, size);
}
