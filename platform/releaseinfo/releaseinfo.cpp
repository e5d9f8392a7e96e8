// The running release's version.
#include "releaseinfo/releaseinfo.h"

namespace
{
// Minor and update must stay single digits: ver_get_version_index_from_string refuses larger ones,
// and the current version index would become -1.
constexpr const char *MAJOR = "26";
constexpr const char *MINOR = "1";
constexpr const char *UPDATE = "0";
constexpr const char *BUILD = "100";
constexpr const char *EDITION = "Korvane Edition";
} // namespace

std::string ver_get_version_with_minor() { return std::string(MAJOR) + "." + MINOR; }
std::string ver_get_major_version() { return MAJOR; }

std::string ver_get_full_version(bool with_build)
{
    // Builds on the short version, so "26.1" becomes "26.1.0" and the forms cannot disagree.
    std::string out = ver_get_version_with_minor() + "." + UPDATE;
    if (with_build)
        out += std::string(" Build ") + BUILD;
    return out;
}

std::string ver_get_full_version_for_reports(bool with_build)
{
    return ver_get_full_version(with_build) + " " + EDITION;
}

std::string ver_get_lumeta_product_name() { return "Korvane"; }
