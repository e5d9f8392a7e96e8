/*
 * Forwards to global operator new and delete; a failed allocation throws std::bad_alloc.
 */
#include "templatekit/ktl_large_alloc.h"

#include <new>

void *ktl_large_allocate(size_t bytes)
{
    return ::operator new(bytes);
}

void ktl_large_free(void *block, size_t) noexcept
{
    ::operator delete(block);
}
