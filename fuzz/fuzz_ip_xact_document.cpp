// libFuzzer harness; the entry is shared with the regression replay test.
#include "entries/fuzz_ip_xact_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz_ip_xact_document(data, size);
}
