#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "modelstore/kdb_container.h"
#include "modelstore/kdb_crc32_path.h"

namespace
{
uint32_t zlib_crc32(std::string_view bytes)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(KdbCrc32, KnownVectors)
{
    struct CASE
    {
        std::string bytes;
        uint32_t crc;
    };
    const std::vector<CASE> cases = {
        {"", 0x00000000u},
        {"a", 0xe8b7be43u},
        {"123456789", 0xcbf43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414fa339u},
        {std::string(64, '\0'), 0x758d6336u},
        {std::string(1000, 'x'), zlib_crc32(std::string(1000, 'x'))},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(kdb_crc32(c.bytes), c.crc) << c.bytes.size() << " bytes";
}

// Every length up to a few folds of either width (64 and 256 bytes a step,
// each with every tail) and some long runs, at every alignment within 16
// bytes, answer as zlib does, by every path.
TEST(KdbCrc32, AnswersAsZlibAtEveryLengthAndAlignment)
{
    std::mt19937 random(35);
    std::string buffer(70000, '\0');
    for (char &c : buffer)
        c = static_cast<char>(random());
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 800; ++n)
        lengths.push_back(n);
    for (size_t n : {1023u, 4096u, 4097u, 65535u, 69000u})
        lengths.push_back(n);
    for (size_t n : lengths)
    {
        for (size_t offset = 0; offset < 16; ++offset)
        {
            const std::string_view bytes(buffer.data() + offset, n);
            const uint32_t expected = zlib_crc32(bytes);
            ASSERT_EQ(kdb_crc32(bytes), expected) << n << " bytes at offset " << offset;
            // The paths this CPU would not choose, as another machine runs them.
            ASSERT_EQ(kdb_crc32_by(bytes, KDB_CRC32_PATH::NARROW), expected) << n << " bytes at offset " << offset;
            ASSERT_EQ(kdb_crc32_by(bytes, KDB_CRC32_PATH::PORTABLE), expected) << n << " bytes at offset " << offset;
        }
    }
    // A flipped bit anywhere changes the sum.
    std::string copy = buffer.substr(0, 4096);
    const uint32_t whole = kdb_crc32(copy);
    for (size_t at : {0u, 15u, 63u, 64u, 2000u, 4095u})
    {
        copy[at] ^= 0x10;
        EXPECT_NE(kdb_crc32(copy), whole) << at;
        copy[at] ^= 0x10;
    }
}
} // namespace
