// Database compatibility between releases.
#include "releaseinfo/releaseinfo_db.h"

#include <cctype>

#include "releaseinfo/releaseinfo.h"

// Reads up to three numbers parted by dots and ignores what follows them: "26.1.0 Build 100" gives
// 2600 + 10 + 0 = 2610.
int ver_get_version_index_from_string(const std::string &version)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t at = 0;
    while (count < 3 && at < version.size() && std::isdigit(static_cast<unsigned char>(version[at])) != 0)
    {
        long value = 0;
        // Stops after a value of 100000 or more, so a long run of digits cannot overflow; the
        // range check below then refuses it.
        while (at < version.size() && std::isdigit(static_cast<unsigned char>(version[at])) != 0 && value < 100000)
            value = value * 10 + (version[at++] - '0');
        parts[count++] = static_cast<int>(value);
        if (at < version.size() && version[at] == '.')
            ++at;
        else
            break;
    }
    // Single digits keep indexes apart: 26.10 would otherwise give 2700, the same as 27.0.
    if (count < 2 || parts[1] > 9 || parts[2] > 9 || parts[0] > 20000)
        return -1;
    return parts[0] * 100 + parts[1] * 10 + parts[2];
}

int ver_get_current_version_index_number() { return ver_get_version_index_from_string(ver_get_full_version(false)); }

int ver_get_version_offset_from_version_index(int version_index) { return version_index / 100; }

bool ver_is_db_compatible(const std::string &version)
{
    const std::string mine = ver_get_version_with_minor();
    // The separator is part of the prefix, so "26.1.3" matches "26.1" and "26.10" does not.
    return version == mine || version.rfind(mine + ".", 0) == 0 || version.rfind(mine + " ", 0) == 0;
}
