#pragma once
// What the cells' pool leaves free at the end of each chunk, for readers of
// rows made from values.
#include <cstddef>

namespace rdb_detail
{
// The pool cuts blocks from chunks of this size, each aligned to it.
constexpr size_t POOL_CHUNK = size_t{64} << 10;
// No block is cut from the last POOL_TAIL bytes of a chunk: 16 bytes read
// from the start of any text of a row made from values (whose texts lie in
// its block) stay inside the row's chunk, so a writer may read a cell's
// text as one 16-byte load without a check of where the row lies.
constexpr size_t POOL_TAIL = 16;
} // namespace rdb_detail
