// Load-time set-up of the library, in the order the library needs it.
#include "bsgi_atom_importer.h"
#include "bsgi_dev_data.h"
#include "poolalloc/poolalloc.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("BSGI");
// Port atoms as virtual pins: decided once, when the library loads.
const bool s_convert_bp_read = (bsgi_reread_convert_bp_to_virtual_io(), true);
} // namespace

// The archive class of the device's borrowed bit nets, registered after the
// memory pool.
const PDB_CLASS_THUNK<BSGI_BORROWED_BIT_NETS> BSGI_BORROWED_BIT_NETS::s_thunk(BSGI_BORROWED_BIT_NETS::k_class_id, "BSGI",
                                                                             "BSGI_BORROWED_BIT_NETS");
