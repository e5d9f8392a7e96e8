#include "templatekit/ktl_large_alloc.h"
#include "templatekit/ktl_huge_map.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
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
    // Made of kept pages moved together (move_kept_pages): its pages may be
    // taken one by one again.
    bool pages_of_kept = false;
};

struct KEPT
{
    std::mutex mutex;
    KEPT_BLOCK blocks[s_kept_count];
    size_t count = 0;
    size_t bytes = 0;
    // Blocks in use that took kept pages (move_kept_pages), so marked when
    // they are kept again.
    KEPT_BLOCK moved_into[s_kept_count];
    size_t moved_into_count = 0;
};

KEPT &kept()
{
    // Never destroyed: arrays may be freed after static destruction began.
    static KEPT *blocks = new KEPT;
    return *blocks;
}

size_t move_kept_pages(uintptr_t at, size_t pages);

void *map_block(size_t size)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(ktl_map_huge_aligned(size));
    // A block of several pages takes kept pages first (their room was
    // faulted in already; on a machine that takes freed memory back, a
    // fresh page costs milliseconds, a kept one nothing): they fill its
    // first pages, fresh ones the rest.
    const size_t pages = size / s_huge;
    const size_t kept_pages = pages > 1 ? move_kept_pages(at, pages) : 0;
    const uintptr_t fresh_at = at + kept_pages * s_huge;
    const size_t fresh = pages - kept_pages;
    // Memory the system has not used for a while costs as much per small
    // page as small pages do, even as huge pages: a block of many fresh huge
    // pages is faulted in by threads side by side, a byte written to each
    // (the zero it holds), before the array fills it. Isolated, so that a
    // caller holding a lock runs no other task while it waits. A block of a
    // few pages is not waited for (the wait for workers to take its pages,
    // on a busy machine several milliseconds, is longer than the faults).
    if (fresh >= s_pages_faulted_beside)
    {
        tbb::this_task_arena::isolate([fresh_at, fresh] {
            cpu_for_each_index(fresh, [fresh_at](size_t page) {
                *reinterpret_cast<volatile char *>(fresh_at + page * s_huge) = 0;
            });
        });
    }
#ifdef MADV_POPULATE_WRITE
    else if (fresh > 0 && cpu_thread_limit() > 1)
    {
        // Its fresh pages are faulted in by a thread of its own, from the
        // last back, while the caller fills it from the first or does other
        // work before (a split takes its routing's room before it walks the
        // atoms). Nobody waits for the thread, and its faults leave the
        // contents as they are, so an array written meanwhile keeps what it
        // holds; the block may be given back before the thread is done, and
        // the advice then fails, or faults in room mapped there since, again
        // without a change to its contents. Without the thread the caller
        // faults the pages as it fills them.
        try
        {
            std::thread([fresh_at, fresh] {
                for (size_t page = fresh; page-- > 0;)
                    ::madvise(reinterpret_cast<void *>(fresh_at + page * s_huge), s_huge, MADV_POPULATE_WRITE);
            }).detach();
        }
        catch (const std::system_error &)
        {
        }
    }
#endif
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
    const KEPT_BLOCK taken = k.blocks[best];
    k.bytes -= taken.size;
    k.blocks[best] = k.blocks[--k.count];
    // The array gives back only the size it asked for: the rest of a larger
    // block stays kept as a block of its own, not mapped and forgotten.
    if (taken.size > size)
    {
        k.blocks[k.count++] = {static_cast<char *>(taken.block) + size, taken.size - size};
        k.bytes += taken.size - size;
    }
    // A block made of kept pages stays one when it is given back again.
    if (taken.pages_of_kept && k.moved_into_count < s_kept_count)
        k.moved_into[k.moved_into_count++] = taken;
    return taken.block;
}

// Keeps a freed block for the next arrays, giving back the oldest kept ones
// to make room; with k.mutex held.
void keep_locked(KEPT &k, void *block, size_t size, bool pages_of_kept = false)
{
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
    k.blocks[k.count++] = {block, size, pages_of_kept};
    k.bytes += size;
}

// One kept page, taken out of the kept blocks, or null: the block of one
// page freed last, else the last page of the block made of kept pages freed
// last (the rest stays kept; other blocks of several stay whole for arrays
// of their size). With k.mutex held.
void *take_page_locked(KEPT &k)
{
    for (size_t i = k.count; i-- > 0;)
    {
        if (k.blocks[i].size == s_huge)
        {
            void *page = k.blocks[i].block;
            k.bytes -= s_huge;
            std::move(k.blocks + i + 1, k.blocks + k.count, k.blocks + i);
            --k.count;
            return page;
        }
    }
    for (size_t i = k.count; i-- > 0;)
    {
        if (k.blocks[i].pages_of_kept)
        {
            k.blocks[i].size -= s_huge;
            k.bytes -= s_huge;
            return static_cast<char *>(k.blocks[i].block) + k.blocks[i].size;
        }
    }
    return nullptr;
}

// Moves kept pages, up to pages of them, to the first pages of the fresh
// block at, in place of its own; answers how many. The move takes their
// page tables along (mremap), not their bytes: a moved page holds what its
// last array left. A page that cannot be moved is given back, and its place
// stays fresh.
size_t move_kept_pages(uintptr_t at, size_t pages)
{
    void *taken[s_kept_count];
    size_t count = 0;
    KEPT &k = kept();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        // Only while the block can be told apart when it is given back.
        if (k.moved_into_count == s_kept_count)
            return 0;
        while (count < pages && count < s_kept_count)
        {
            void *page = take_page_locked(k);
            if (page == nullptr)
                break;
            taken[count++] = page;
        }
    }
    size_t moved = 0;
    for (size_t i = 0; i < count; ++i)
    {
        void *to = reinterpret_cast<void *>(at + moved * s_huge);
        if (::mremap(taken[i], s_huge, s_huge, MREMAP_MAYMOVE | MREMAP_FIXED, to) == to)
            ++moved;
        else
            ::munmap(taken[i], s_huge);
    }
    if (moved != 0)
    {
        // Another block may have filled the list since it was looked at:
        // this one is then kept whole when it is given back.
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (k.moved_into_count < s_kept_count)
            k.moved_into[k.moved_into_count++] = {reinterpret_cast<void *>(at), pages * s_huge, true};
    }
    return moved;
}

// Whether the block given back took kept pages; forgotten as it is asked.
// With k.mutex held.
bool took_kept_pages_locked(KEPT &k, void *block)
{
    for (size_t i = 0; i < k.moved_into_count; ++i)
    {
        if (k.moved_into[i].block == block)
        {
            k.moved_into[i] = k.moved_into[--k.moved_into_count];
            return true;
        }
    }
    return false;
}

// Arrays of at most one huge page share pages, each taking a run of
// 32 KiB pieces of one: the look-up tables and id sets of a split, a few
// hundred KiB each, then fault in a page for every few of them instead of
// a whole page each (a fresh page costs milliseconds where the system has
// taken it back a while ago). A page none of whose pieces is used goes to
// the kept blocks.
constexpr size_t s_piece = size_t{32} << 10;
constexpr size_t s_pieces = s_huge / s_piece; // 64, a bit each
constexpr size_t s_shared_page_count = 64;

struct SHARED_PAGE
{
    uintptr_t at;
    uint64_t used;
};

struct SHARED
{
    SHARED_PAGE pages[s_shared_page_count];
    size_t count = 0;
};

SHARED &shared()
{
    static SHARED *pages = new SHARED;
    return *pages;
}

size_t pieces_of(size_t bytes) { return (bytes + s_piece - 1) / s_piece; }

// A run of n free pieces in a page's mask: the lowest first piece, or
// s_pieces for none.
size_t free_run(uint64_t used, size_t n)
{
    // Bit j of starts stays set while pieces j to j + i are free; the
    // shifts bring in used (zero) bits past the page's end.
    uint64_t starts = ~used;
    for (size_t i = 1; i < n && starts != 0; ++i)
        starts &= ~used >> i;
    return starts == 0 ? s_pieces : static_cast<size_t>(__builtin_ctzll(starts));
}

uint64_t run_mask(size_t first, size_t n)
{
    const uint64_t bits = n == s_pieces ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    return bits << first;
}

// Room for bytes (at most a huge page) in a shared page, or null when the
// table of shared pages is full.
void *take_shared(size_t bytes)
{
    const size_t n = pieces_of(bytes);
    KEPT &k = kept();
    SHARED &sh = shared();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        for (size_t p = 0; p < sh.count; ++p)
        {
            const size_t first = free_run(sh.pages[p].used, n);
            if (first != s_pieces)
            {
                sh.pages[p].used |= run_mask(first, n);
                return reinterpret_cast<void *>(sh.pages[p].at + first * s_piece);
            }
        }
        if (sh.count == s_shared_page_count)
            return nullptr;
        // A kept page, else a fresh one.
        void *page = take_page_locked(k);
        if (page != nullptr)
        {
            sh.pages[sh.count++] = {reinterpret_cast<uintptr_t>(page), run_mask(0, n)};
            return page;
        }
    }
    // Mapped without the lock; another thread may have added a page
    // meanwhile, which the next arrays use.
    void *page = map_block(s_huge);
    const std::lock_guard<std::mutex> lock(k.mutex);
    if (sh.count == s_shared_page_count)
    {
        keep_locked(k, page, s_huge);
        return nullptr;
    }
    sh.pages[sh.count++] = {reinterpret_cast<uintptr_t>(page), run_mask(0, n)};
    return page;
}

// Gives back room taken by take_shared; false when block lies in no shared
// page (it was a block of its own).
bool free_shared(void *block, size_t bytes)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t page_at = at & ~(s_huge - 1);
    KEPT &k = kept();
    SHARED &sh = shared();
    const std::lock_guard<std::mutex> lock(k.mutex);
    for (size_t p = 0; p < sh.count; ++p)
    {
        if (sh.pages[p].at != page_at)
            continue;
        sh.pages[p].used &= ~run_mask((at - page_at) / s_piece, pieces_of(bytes));
        if (sh.pages[p].used == 0)
        {
            keep_locked(k, reinterpret_cast<void *>(page_at), s_huge);
            sh.pages[p] = sh.pages[--sh.count];
        }
        return true;
    }
    return false;
}
#endif
} // namespace

#if defined(__linux__)
namespace
{
// Mapped with a huge page's worth to spare; the spare ends are given back.
uintptr_t map_aligned(size_t size)
{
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
    return at;
}

// Room of whole huge pages is cut from runs of address space mapped and
// marked ahead, a run at a time: mapping, giving back or marking room takes
// the process's address-space lock for writing, which waits for every
// thread faulting in room through the system (a design load's helpers,
// each holding it for reading the milliseconds a fresh huge page can take
// here), and the faults asked for meanwhile wait behind it. Cut room is
// fresh as a mapping of its own is (no address is handed out twice) and is
// given back the same way, by munmap of its size. A run's end too small for
// the next room is given back. Room of other sizes is mapped on its own.
constexpr size_t s_run = size_t{64} << 20;
constexpr size_t s_most_cut = s_run / 4;

struct MAPPED_RUN
{
    std::mutex mutex;
    uintptr_t at = 0;
    size_t left = 0;
};

MAPPED_RUN &mapped_run()
{
    // Never destroyed: room may be mapped after static destruction began.
    static MAPPED_RUN *run = new MAPPED_RUN;
    return *run;
}
} // namespace

void *ktl_map_huge_aligned(size_t size)
{
    if (size == 0 || size % s_huge != 0 || size > s_most_cut)
        return reinterpret_cast<void *>(map_aligned(size));
    MAPPED_RUN &run = mapped_run();
    const std::lock_guard<std::mutex> lock(run.mutex);
    if (run.left < size)
    {
        uintptr_t fresh = 0;
        try
        {
            fresh = map_aligned(s_run);
        }
        catch (const std::bad_alloc &)
        {
            // No room for a run where the system counts what is mapped.
            return reinterpret_cast<void *>(map_aligned(size));
        }
        if (run.left != 0)
            ::munmap(reinterpret_cast<void *>(run.at), run.left);
        run.at = fresh;
        run.left = s_run;
    }
    const uintptr_t at = run.at;
    run.at += size;
    run.left -= size;
    return reinterpret_cast<void *>(at);
}
#endif

void *ktl_large_allocate(size_t bytes)
{
#if defined(__linux__)
    if (s_blocks && bytes >= ktl_large_bytes)
    {
        if (bytes <= s_huge)
        {
            if (void *room = take_shared(bytes))
                return room;
        }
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
        if (bytes <= s_huge && free_shared(block, bytes))
            return;
        const size_t size = block_size(bytes);
        KEPT &k = kept();
        std::unique_lock<std::mutex> lock(k.mutex);
        const bool took_pages = took_kept_pages_locked(k, block);
        if (size <= s_kept_bytes)
        {
            // Room is made by giving back the oldest blocks.
            keep_locked(k, block, size, took_pages);
            return;
        }
        lock.unlock();
        ::munmap(block, size);
        return;
    }
#endif
    ::operator delete(block);
}
