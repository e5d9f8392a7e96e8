#pragma once
// Copying the short texts of report cells: large reports copy one per cell,
// into a row when it is made and into a line when it is laid out.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rdb_detail
{
// Copies size bytes without a call for the sizes most cells have (up to 32),
// by two copies of a fixed size that overlap in the middle. Always inlined:
// a copy left out of line is reached through the library's link table, a
// call per cell of every row laid out.
[[gnu::always_inline]] inline void copy_text(char *to, const char *from, size_t size)
{
    if (size >= 16)
    {
        if (size > 32)
        {
            std::memcpy(to, from, size);
            return;
        }
        std::memcpy(to, from, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    }
    else if (size >= 8)
    {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    }
    else if (size >= 4)
    {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    }
    else if (size != 0)
    {
        // One to three bytes: the first, middle and last, without a loop.
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Copies a text of size bytes to to, where the 16 bytes from to may all be
// written (those past the text's are written again after it, or are room):
// a text of 1 to 16 bytes whose 16 bytes from its start lie in one page, so
// that they may be read, as one load and one store, without copy_text's
// branches on its size (an empty text's bytes may lie nowhere). Answers
// whether it was so copied. Not under the sanitizers, to which the bytes
// read past the text are another object's.
[[gnu::always_inline]] inline bool copy_text_spilling(char *to, const char *from, size_t size)
{
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    constexpr uintptr_t page = 4096;
    if (size - 1 < 16 && (reinterpret_cast<uintptr_t>(from) & (page - 1)) <= page - 16) [[likely]]
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
        return true;
    }
#endif
    copy_text(to, from, size);
    return false;
}
} // namespace rdb_detail
