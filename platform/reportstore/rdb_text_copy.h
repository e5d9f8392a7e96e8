#pragma once
// Copying the short texts of report cells: large reports copy one per cell,
// into a row when it is made and into a line when it is laid out.
#include <cstddef>
#include <cstring>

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
} // namespace rdb_detail
