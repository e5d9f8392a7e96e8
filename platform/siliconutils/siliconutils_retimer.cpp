#include "cmp_facade.h"
#include "pipelinesites/pipelinesites.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

bool CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(const CMP_FACADE *facade)
{
    return facade != nullptr && FXPI::is_fxpi_family(facade->get_base_family_enum()) &&
           cfg_is_on("fit_flux_retimer", true);
}

bool CUT_DEV_FXPI_UTIL::is_flux_retimer_configured()
{
    return cfg_is_on("fit_flux_retimer_configured", false);
}
