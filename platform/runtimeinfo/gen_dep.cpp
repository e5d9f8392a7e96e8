// The dependency tracker's bookkeeping: holds and announcements per address.
#include "runtimeinfo/gen_dep.h"

#include <map>
#include <mutex>

namespace
{
// One mutex guards both maps, which are keyed by address alone; the memory itself is never read.
struct TRACKER
{
    std::mutex mutex;
    std::map<const void *, size_t> holds;
    std::map<const void *, size_t> announced;
};

TRACKER &tracker()
{
    // Made on first use, so it is ready even when called while other static objects are being set
    // up.
    static TRACKER s_tracker;
    return s_tracker;
}
} // namespace

void GEN_DEP::memory_is_being_invalidated(const void *memory)
{
    std::lock_guard<std::mutex> lock(tracker().mutex);
    // Announcements add up per address until reset; releasing a hold does not lower them.
    ++tracker().announced[memory];
}

bool GEN_DEP::memory_is_now_safe_to_invalidate(const void *memory)
{
    std::lock_guard<std::mutex> lock(tracker().mutex);
    auto it = tracker().holds.find(memory);
    // True for an address that was never held. It describes the moment of the call, as a new hold
    // can follow once the lock is gone.
    return it == tracker().holds.end() || it->second == 0;
}

void GEN_DEP::hold(const void *memory)
{
    std::lock_guard<std::mutex> lock(tracker().mutex);
    ++tracker().holds[memory];
}

void GEN_DEP::release(const void *memory)
{
    std::lock_guard<std::mutex> lock(tracker().mutex);
    auto it = tracker().holds.find(memory);
    // Releasing memory that isn't held does nothing. Holds nest, and the entry goes with the last
    // one: two holds need two releases.
    if (it != tracker().holds.end() && --it->second == 0)
        tracker().holds.erase(it);
}

size_t GEN_DEP::invalidation_count(const void *memory)
{
    std::lock_guard<std::mutex> lock(tracker().mutex);
    auto it = tracker().announced.find(memory);
    return it == tracker().announced.end() ? 0 : it->second;
}

void GEN_DEP::reset()
{
    std::lock_guard<std::mutex> lock(tracker().mutex);
    tracker().holds.clear();
    tracker().announced.clear();
}
