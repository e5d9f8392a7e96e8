// The retimer debugging flow switch of the pass-through register utilities.
#include <atomic>

#include "siliconutils/siliconutils.h"

namespace
{
std::atomic<bool> s_flux_retimer_debugging{false};
}

bool CUT_DEV_FXPI_UTIL::is_flux_retimer_debugging_flow_enabled()
{
    return s_flux_retimer_debugging.load();
}

void CUT_DEV_FXPI_UTIL::set_flux_retimer_debugging_flow_enabled(bool on)
{
    s_flux_retimer_debugging.store(on);
}
