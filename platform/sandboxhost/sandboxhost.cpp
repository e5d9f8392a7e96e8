/*
 * Keeps the current sandbox as one atomic, unowned pointer shared by all threads.
 */
#include "sandboxhost/sandboxhost.h"

#include <atomic>

namespace
{
std::atomic<CDMS_SANDBOX *> s_current{nullptr};
}

CDMS_SANDBOX *CDMS::get_current_sandbox()
{
    return s_current.load();
}

void CDMS::set_current_sandbox(CDMS_SANDBOX *sandbox)
{
    s_current.store(sandbox);
}
