// Load-time set-up of the library, in the order the library needs it.
#include "bsgi_atom_importer.h"
#include "poolalloc/poolalloc.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("BSGI");
// Port atoms as virtual pins: decided once, when the library loads.
const bool s_convert_bp_read = (bsgi_reread_convert_bp_to_virtual_io(), true);
} // namespace
