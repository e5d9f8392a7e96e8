#pragma once
// The dependency tracker: owners of memory announce that it is about to be
// invalidated, and ask whether anything still depends on it. Dependents
// hold a block of memory while they use it.
#include <cstddef>

class GEN_DEP
{
public:
    // Records the announcement; dependents may release their holds.
    static void memory_is_being_invalidated(const void *memory);
    // True unless something still holds the memory.
    static bool memory_is_now_safe_to_invalidate(const void *memory);

    static void hold(const void *memory);
    static void release(const void *memory);
    // How often the memory was announced as being invalidated.
    static size_t invalidation_count(const void *memory);
    // Forgets every hold and announcement.
    static void reset();
};
