#pragma once
// Stand-in of the pipeline-site library: which families place pass-through
// (FXPI) registers, and which locations of a device are such register sites.
#include <cstdint>
#include <set>
#include <vector>

#include "partcatalog/partcatalog.h"

class DEV_DEVICE;

namespace FXPI
{
// Families whose silicon has pass-through register sites (those with HSLP
// tiles share the retiming fabric).
bool is_fxpi_family(DEV_FAMILY_ENUM family);

enum FXPI_LOC_TYPE : int
{
    FXPI_LOC_TYPE_REGISTER = 0, // a pass-through register site
    FXPI_LOC_TYPE_NONE = 1,     // any other location
};

// The pass-through register sites (location indices) of a part's device, as
// its device data lists them; replaces what was set for the part.
void set_register_sites(DEV_PART_ENUM part, std::vector<int32_t> locations);

// The location types of one device.
class UTIL
{
public:
    // Knows no site: every location is of type none.
    UTIL() = default;
    explicit UTIL(const DEV_DEVICE &device);
    UTIL(UTIL &&) = default;
    UTIL &operator=(UTIL &&) = default;

    FXPI_LOC_TYPE get_fxpi_loc_type(int32_t location) const;

private:
    std::set<int32_t> m_sites;
};
} // namespace FXPI
