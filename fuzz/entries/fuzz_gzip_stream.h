/*
 * Decompresses the input from a temporary file in 4096-byte reads, keeping only a byte count.
 */
#pragma once
// Compressed streams: the bytes as a gzip file read to its end.
#include "fuzz_support.h"
#include "templatekit/templatekit.h"

inline int kvfuzz_gzip_stream(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::string file = (dir / "in.gz").string();
    kvfuzz::write_file(file, kvfuzz::bytes(data, size));
    KTL_ZIFSTREAM in(file);
    FUZZ_CHECK(in.is_open());
    char buf[4096];
    size_t total = 0;
    // A short last read may fail yet deliver bytes; gcount keeps them.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
    {
        total += static_cast<size_t>(in.gcount());
        // Bounds the work when small input expands enormously.
        if (total > (64u << 20))
            break;
    }
    in.close();
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
