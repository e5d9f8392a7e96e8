#pragma once
// Room for large arrays that are made and freed again and again (a routing's
// forest and port table, cut anew for each partition, and its look-up
// tables). A fresh small page costs a fault when it is first written, far
// more than the writing itself; such an array instead takes whole 2 MiB
// pages, asked to be backed by huge pages (one fault for 512 small ones),
// and a freed block is kept for a while for the next array that fits it.
#include <cstddef>
#include <vector>

// At least bytes of room; below ktl_large_bytes from operator new.
// ktl_large_free takes it back with the same byte count.
void *ktl_large_allocate(size_t bytes);
void ktl_large_free(void *block, size_t bytes) noexcept;
// Arrays from this size on take whole huge pages.
constexpr size_t ktl_large_bytes = size_t{256} << 10;

template <class T>
struct KTL_LARGE_ALLOCATOR
{
    using value_type = T;
    KTL_LARGE_ALLOCATOR() = default;
    template <class U>
    KTL_LARGE_ALLOCATOR(const KTL_LARGE_ALLOCATOR<U> &) // NOLINT: converting, as allocators are
    {
    }
    T *allocate(size_t count) { return static_cast<T *>(ktl_large_allocate(count * sizeof(T))); }
    void deallocate(T *block, size_t count) noexcept { ktl_large_free(block, count * sizeof(T)); }
    template <class U>
    bool operator==(const KTL_LARGE_ALLOCATOR<U> &) const
    {
        return true;
    }
};

template <class T>
using KTL_LARGE_VECTOR = std::vector<T, KTL_LARGE_ALLOCATOR<T>>;
