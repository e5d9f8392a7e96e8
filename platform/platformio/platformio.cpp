/*
 * Wraps fopen, turning a null argument or an empty path into ENOENT.
 */
#include "platformio/platformio.h"

#include <cerrno>

FILE *osi_fopen(const char *path, const char *mode)
{
    if (path == nullptr || mode == nullptr || *path == '\0')
    {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(path, mode);
}
