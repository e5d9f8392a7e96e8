// The running release's version.
#include "releaseinfo/releaseinfo.h"

namespace
{
constexpr const char *MAJOR = "26";
constexpr const char *MINOR = "1";
} // namespace

std::string ver_get_version_with_minor() { return std::string(MAJOR) + "." + MINOR; }
std::string ver_get_major_version() { return MAJOR; }
