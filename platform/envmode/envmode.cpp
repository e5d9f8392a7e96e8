/*
 * Holds one process-wide atomic flag, initially off, shared by all threads.
 */
#include "envmode/envmode.h"

#include <atomic>

namespace
{
std::atomic<bool> s_dni_mode{false};
}

bool DCL_ENV::is_dni_mode()
{
    return s_dni_mode.load();
}

void DCL_ENV::set_dni_mode(bool on)
{
    s_dni_mode.store(on);
}
