#pragma once
#include <cstddef>

// size bytes of fresh zeroed memory mapped on a 2 MiB boundary and marked
// for huge pages where the system gives them, so that each 2 MiB piece
// faults in once instead of once per small page. Freed with munmap of the
// same size; throws std::bad_alloc when the system has no room.
void *ktl_map_huge_aligned(size_t size);
