// The retimer settings of a run.
#include "siliconutils/siliconutils.h"

namespace
{
// Both switches are plain process-wide bools, so a caller must not set one while another thread
// reads it.
bool s_retimer = false;
bool s_fast_forward_emulate = false;
} // namespace

bool CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(const CMP_FACADE *facade)
{
    // A null facade answers false even when the switch is on; is_flux_retimer_configured gives the
    // bare switch.
    return facade != nullptr && s_retimer;
}

bool CUT_DEV_FXPI_UTIL::is_flux_retimer_configured()
{
    return s_retimer;
}

void CUT_DEV_FXPI_UTIL::set_flux_retimer_enabled(bool on)
{
    s_retimer = on;
}

bool CUT_DEV_FXPI_UTIL::is_flux_retimer_fast_forward_emulate_enabled()
{
    return s_fast_forward_emulate;
}

void CUT_DEV_FXPI_UTIL::set_flux_retimer_fast_forward_emulate_enabled(bool on)
{
    s_fast_forward_emulate = on;
}
