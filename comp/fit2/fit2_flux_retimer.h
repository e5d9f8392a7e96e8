#pragma once
// Whether the flux retimer runs in the fitter flow: for the facade's device,
// or, without a fitter environment, as the tool is configured.
#include "cmp_facade.h"
#include "pipelinesites/pipelinesites.h"
#include "switchreader/switchreader.h"

inline bool fit2_flux_retimer_enabled(const CMP_FACADE *facade)
{
    return facade != nullptr && FXPI::is_fxpi_family(facade->get_base_family_enum()) &&
           cfg_is_on("fit_flux_retimer", true);
}

inline bool fit2_flux_retimer_configured()
{
    return cfg_is_on("fit_flux_retimer_configured", false);
}
