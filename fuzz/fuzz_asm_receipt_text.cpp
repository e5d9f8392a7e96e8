// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_asm_receipt_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_asm_receipt_text(data, size);
}
