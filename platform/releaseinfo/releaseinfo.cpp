// The running release's version.
#include "releaseinfo/releaseinfo.h"

namespace
{
constexpr const char *MAJOR = "26";
constexpr const char *MINOR = "1";
constexpr const char *PATCH = "0";
constexpr const char *BUILD = "100";
} // namespace

std::string ver_get_version_with_minor() { return std::string(MAJOR) + "." + MINOR; }
std::string ver_get_major_version() { return MAJOR; }

std::string ver_get_full_version(bool with_build)
{
    const std::string version = ver_get_version_with_minor() + "." + PATCH;
    return with_build ? version + " Build " + BUILD : version;
}
