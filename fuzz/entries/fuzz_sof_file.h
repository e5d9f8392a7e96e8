#pragma once
// SOF files of the programming-file writer: the bytes as a whole file. What
// reads back writes the very same bytes again, and reads back equal.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "imagewriter/imagewriter.h"

inline int kvfuzz_sof_file(const uint8_t *data, size_t size)
{
    const std::string bytes = kvfuzz::bytes(data, size);
    PGMIO_BITFIELD *bits = nullptr;
    PGMIO_SENSITIVITY_MAP *map = nullptr;
    PGMIO_PR_MASK *pr = nullptr;
    PGMIO_REGION_MASK *region = nullptr;
    std::string part;
    std::error_code error;
    const bool read = PGMIO_ASSEMBLER_SCRIBE::read_pof_bytes(bytes, bits, map, pr, region, part, &error);
    std::unique_ptr<PGMIO_BITFIELD> owned_bits(bits);
    std::unique_ptr<PGMIO_SENSITIVITY_MAP> owned_map(map);
    std::unique_ptr<PGMIO_PR_MASK> owned_pr(pr);
    std::unique_ptr<PGMIO_REGION_MASK> owned_region(region);
    if (!read)
    {
        // Masks may come with a whole file that has no CRAM bits; bits never.
        // Every refusal says why.
        FUZZ_CHECK(!bits);
        FUZZ_CHECK(error == PGMIO_ERRC::DAMAGED || error == PGMIO_ERRC::NO_BITS);
        return 0;
    }
    FUZZ_CHECK(bits != nullptr);
    FUZZ_CHECK(PGMIO_ASSEMBLER_SCRIBE::sof_bytes(*bits, part, map, pr, region) == bytes);
    return 0;
}
