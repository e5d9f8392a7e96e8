// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_borrowed_bit_nets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_borrowed_bit_nets(data, size);
}
