// The automatic default part of each family.
#include <utility>

#include "partcatalog/partcatalog.h"

// Scans a fixed table from the top, so the first row for a family wins. A family without a row,
// such as DEV_FAMILY_PELLISH, falls through to DEV_PART_INVALID, which callers must expect.
DEV_PART_ENUM DEV_FAMILY_MANAGER::get_auto_default_part_of(DEV_FAMILY_ENUM family) const
{
    static const std::pair<DEV_FAMILY_ENUM, DEV_PART_ENUM> table[] = {
        {DEV_FAMILY_MERROW, DEV_PART_MRW7F256C6},       {DEV_FAMILY_DROVENAL_E, DEV_PART_DRE25F256C8},
        {DEV_FAMILY_SARNDEL, DEV_PART_SRN110F1517C2}, {DEV_FAMILY_DROVENAL, DEV_PART_DRV16F672C6},
        {DEV_FAMILY_TAVISH, DEV_PART_TVS3Q144C8},
    };
    for (const auto &[f, part] : table)
    {
        if (f == family)
            return part;
    }
    return DEV_PART_INVALID;
}
