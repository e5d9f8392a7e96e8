// The netlist-edit library as loaded at run time by bare name: its C entry
// destroys the manager that the platform library keeps.
#include "netlistedits/netlistedits.h"

extern "C" __attribute__((visibility("default"))) void amm_destroy()
{
    AMM_ATOM_MOD_MANAGER::destroy();
}
