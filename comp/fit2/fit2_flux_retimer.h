#pragma once
// Whether the flux retimer runs in the fitter flow: for the facade's device
// (a pass-through register family with the retimer enabled), or, without a
// fitter environment, as the project is configured.
#include "cmp_facade.h"
#include "pipelinesites/pipelinesites.h"
#include "siliconutils/siliconutils.h"

inline bool fit2_flux_retimer_enabled(const CMP_FACADE *facade)
{
    return facade != nullptr && FXPI::is_fxpi_family(facade->get_base_family_enum()) &&
           CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(facade);
}

inline bool fit2_flux_retimer_configured()
{
    return CUT_DEV_FXPI_UTIL::is_flux_retimer_configured();
}
