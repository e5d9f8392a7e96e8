#pragma once
// Device families that the design test fixtures run on: one fixed test part
// of each family, with the family's lower-case word.
#include <string>
#include <vector>

#include "korvane_export.h"
#include "partcatalog/partcatalog.h"

class KHD_API KHD_TEST
{
public:
    struct FAMILY_INFO
    {
        DEV_FAMILY_ENUM family;
        std::string family_word;
        DEV_PART_ENUM part;
    };

    // The rows in their fixed order, built when the library is loaded.
    static const std::vector<FAMILY_INFO> &get_families();

private:
    static const std::vector<FAMILY_INFO> families;
};
