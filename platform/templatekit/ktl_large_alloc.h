#pragma once
// Room for large buffers (a whole file read into memory, say): plain
// allocations of the byte count asked, given back with the same count.
#include <cstddef>

void *ktl_large_allocate(size_t bytes);
void ktl_large_free(void *block, size_t bytes) noexcept;
// What counts as large: callers keep smaller buffers their own way.
constexpr size_t ktl_large_bytes = size_t{256} << 10;
