/*
 * Keeps one process-wide atomic flag, false at the start, that threads can read and set without a
 * lock.
 */
#include "releaseinfo/releaseinfo_branch.h"

#include <atomic>

namespace
{
std::atomic<bool> &release_branch()
{
    static std::atomic<bool> on{false};
    return on;
}
} // namespace

bool ver_is_release_branch()
{
    return release_branch().load();
}

void ver_set_release_branch(bool on)
{
    release_branch().store(on);
}
