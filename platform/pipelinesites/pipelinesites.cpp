#include "pipelinesites/pipelinesites.h"

bool FXPI::is_fxpi_family(DEV_FAMILY_ENUM family)
{
    return family == DEV_FAMILY_PELLISH;
}
