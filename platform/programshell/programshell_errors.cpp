/*
 * Scans the recorded messages and stops at the first error.
 */
#include "programshell/programshell_errors.h"

#include "noticeboard/noticeboard.h"

bool kexe_found_errors()
{
    for (const MSG_RECORD &r : msg_recorded())
    {
        if (r.type == MSG_POST_TYPE_ERROR)
            return true;
    }
    return false;
}
