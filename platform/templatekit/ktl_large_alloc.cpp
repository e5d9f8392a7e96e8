#include "templatekit/ktl_large_alloc.h"
#include "templatekit/ktl_huge_map.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <oneapi/tbb/task_arena.h>

#include "cpupool/cpupool_ordered.h"

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool s_blocks = false; // each array its own allocation, as the sanitizer checks them
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool s_blocks = false;
#else
constexpr bool s_blocks = true;
#endif
#else
constexpr bool s_blocks = true;
#endif

constexpr size_t s_huge = size_t{2} << 20;
// Freed blocks kept for the next arrays, at most this many bytes in all: a
// routing cut again each time (a partition's, for each check) then faults
// in no fresh page.
constexpr size_t s_kept_bytes = size_t{64} << 20;
constexpr size_t s_kept_count = 32;
// Fresh blocks of this many huge pages or more are faulted in side by side.
constexpr size_t s_pages_faulted_beside = 4;

size_t block_size(size_t bytes) { return (bytes + s_huge - 1) & ~(s_huge - 1); }

#if defined(__linux__)
struct KEPT_BLOCK
{
    void *block;
    size_t size;
};

struct KEPT
{
    std::mutex mutex;
    KEPT_BLOCK blocks[s_kept_count];
    size_t count = 0;
    size_t bytes = 0;
};

KEPT &kept()
{
    // Never destroyed: arrays may be freed after static destruction began.
    static KEPT *blocks = new KEPT;
    return *blocks;
}

void *map_block(size_t size)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(ktl_map_huge_aligned(size));
    // Memory the system has not used for a while costs as much per small
    // page as small pages do, even as huge pages: a block of many huge
    // pages is faulted in by threads side by side, a byte written to each
    // (the zero it holds), before the array fills it. Isolated, so that a
    // caller holding a lock runs no other task while it waits. A block of a
    // few pages is left to fault as the array fills it, on this thread: the
    // wait for workers to take its pages (on a busy machine several
    // milliseconds) is longer than the faults, and an array filled in part
    // (room reserved for the most it may hold) faults only what it fills.
    const size_t pages = size / s_huge;
    if (pages >= s_pages_faulted_beside)
    {
        tbb::this_task_arena::isolate([at, pages] {
            cpu_for_each_index(pages, [at](size_t page) {
                *reinterpret_cast<volatile char *>(at + page * s_huge) = 0;
            });
        });
    }
    return reinterpret_cast<void *>(at);
}

// The smallest kept block that holds size without wasting more than it
// holds, or null.
void *take_kept(size_t size)
{
    KEPT &k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    size_t best = k.count;
    for (size_t i = 0; i < k.count; ++i)
    {
        const size_t s = k.blocks[i].size;
        if (s >= size && s <= 2 * size && (best == k.count || s < k.blocks[best].size))
            best = i;
    }
    if (best == k.count)
        return nullptr;
    void *block = k.blocks[best].block;
    k.bytes -= k.blocks[best].size;
    k.blocks[best] = k.blocks[--k.count];
    return block;
}
#endif
} // namespace

#if defined(__linux__)
void *ktl_map_huge_aligned(size_t size)
{
    // Mapped with a huge page's worth to spare; the spare ends are given back.
    void *raw = ::mmap(nullptr, size + s_huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t from = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t at = (from + s_huge - 1) & ~(s_huge - 1);
    if (at > from)
        ::munmap(raw, at - from);
    if (from + s_huge > at)
        ::munmap(reinterpret_cast<void *>(at + size), from + s_huge - at);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void *>(at), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(at);
}
#endif

void *ktl_large_allocate(size_t bytes)
{
#if defined(__linux__)
    if (s_blocks && bytes >= ktl_large_bytes)
    {
        const size_t size = block_size(bytes);
        void *block = take_kept(size);
        return block != nullptr ? block : map_block(size);
    }
#endif
    return ::operator new(bytes);
}

void ktl_large_free(void *block, size_t bytes) noexcept
{
    if (block == nullptr)
        return;
#if defined(__linux__)
    if (s_blocks && bytes >= ktl_large_bytes)
    {
        const size_t size = block_size(bytes);
        if (size <= s_kept_bytes)
        {
            KEPT &k = kept();
            const std::lock_guard<std::mutex> lock(k.mutex);
            // Room is made by giving back the oldest blocks.
            size_t old = 0;
            size_t freed = 0;
            while (old < k.count && (k.count - old == s_kept_count || k.bytes - freed + size > s_kept_bytes))
            {
                ::munmap(k.blocks[old].block, k.blocks[old].size);
                freed += k.blocks[old].size;
                ++old;
            }
            std::move(k.blocks + old, k.blocks + k.count, k.blocks);
            k.count -= old;
            k.bytes -= freed;
            k.blocks[k.count++] = {block, size};
            k.bytes += size;
            return;
        }
        ::munmap(block, size);
        return;
    }
#endif
    ::operator delete(block);
}
