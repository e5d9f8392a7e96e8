// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_design_units_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_design_units_text(data, size);
}
