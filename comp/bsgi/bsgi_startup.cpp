// Load-time set-up of the library, in the order the library needs it.
#include "poolalloc/poolalloc.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("BSGI");
} // namespace
