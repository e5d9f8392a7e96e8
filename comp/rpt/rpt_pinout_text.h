#pragma once
// The room of the pin-out file's texts (a run's lines, the file thread's
// pieces): blocks of whole pages cut from chunks in huge pages and kept for
// the process once given back, so that the first file of a process does not
// fault its megabytes of lines in a small page at a time (some 15
// microseconds each on the machines measured). Items made without arguments
// are left unset, as KTL_UNSET_ALLOCATOR leaves them.
#include <cstddef>
#include <cstdint>
#include <new>

#include "korvane_export.h"
#include "templatekit/ktl_unset_allocator.h"

// A block of at least bytes; throws std::bad_alloc.
RPT_API void *rpt_pinout_text_take(size_t bytes);
// Gives back a block taken for bytes.
RPT_API void rpt_pinout_text_give(void *block, size_t bytes) noexcept;
// The bytes of the block taken for bytes: room asked of that size is the
// whole block, which later, larger texts then fit without a block of their
// own.
RPT_API size_t rpt_pinout_text_room(size_t bytes) noexcept;
// Room of bytes in all made now (where less is): texts taken later, up to
// that much, need no mapping of their own, each a change that stops every
// thread of the process. As much as the system gives.
RPT_API void rpt_pinout_text_reserve(size_t bytes) noexcept;

template <typename T> struct RPT_PINOUT_TEXT_ALLOCATOR : KTL_UNSET_ALLOCATOR<T>
{
    using value_type = T;
    template <typename U> struct rebind
    {
        using other = RPT_PINOUT_TEXT_ALLOCATOR<U>;
    };
    RPT_PINOUT_TEXT_ALLOCATOR() = default;
    template <typename U> RPT_PINOUT_TEXT_ALLOCATOR(const RPT_PINOUT_TEXT_ALLOCATOR<U> &) noexcept {}
    T *allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(rpt_pinout_text_take(n * sizeof(T)));
    }
    void deallocate(T *block, size_t n) noexcept { rpt_pinout_text_give(block, n * sizeof(T)); }
};

// One room for the process: any allocator gives back what another took.
template <typename T, typename U>
bool operator==(const RPT_PINOUT_TEXT_ALLOCATOR<T> &, const RPT_PINOUT_TEXT_ALLOCATOR<U> &) noexcept
{
    return true;
}
