/*
 * Round-trips buffers of several sizes through compression and inflation, then checks that a too
 * small capacity fails and leaves size 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deflater/deflater.h"

namespace
{
// Repeats every 13 bytes (0, 7, 1, 8, ...), so the content is predictable and compresses well.
std::vector<unsigned char> bytes_of(size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7) % 13);
    return bytes;
}
} // namespace

TEST(Deflater, CompressedBytesInflateBackAndATooSmallBufferFails)
{
    for (const size_t n : {size_t(0), size_t(1), size_t(1025), size_t(70000)})
    {
        SCOPED_TRACE(n);
        const std::vector<unsigned char> in = bytes_of(n);
        // For n = 0 this still gives 28 bytes, since even an empty input yields a non-empty
        // stream.
        std::vector<unsigned char> packed(n + 12 + n / 512 + 16);
        uint32_t packed_size = static_cast<uint32_t>(packed.size());
        ASSERT_EQ(zlib_compress(packed.data(), &packed_size, in.data(), static_cast<uint32_t>(n)), 0);
        ASSERT_GT(packed_size, 0u);
        EXPECT_EQ(packed[0], 0x78); // a zlib stream
        // The spare byte keeps the buffer non-empty for n = 0; out_size then tells the real
        // length.
        std::vector<unsigned char> out(n + 1);
        uint32_t out_size = static_cast<uint32_t>(out.size());
        ASSERT_EQ(zlib_uncompress(out.data(), &out_size, packed.data(), packed_size), 0);
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + out_size), in);
    }
    const std::vector<unsigned char> in = bytes_of(5000);
    unsigned char tiny[4];
    uint32_t size = sizeof tiny;
    EXPECT_NE(zlib_compress(tiny, &size, in.data(), static_cast<uint32_t>(in.size())), 0);
    EXPECT_EQ(size, 0u);
}
