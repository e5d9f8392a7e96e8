/*
 * Chooses the Tcl script folder; an empty KORVANE_TCL_DIR counts as not set.
 */
#include "runtimeinfo/gen_tcl_path.h"

#include <cstdlib>

#include "lockkit/lockkit.h"

std::string gen_get_tcl_internal_fullpath()
{
    if (const char *dir = std::getenv("KORVANE_TCL_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    return thr_drl_library_folder() + "/tcl";
}
