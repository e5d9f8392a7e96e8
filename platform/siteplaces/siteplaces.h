#pragma once
// Stand-in of the device location translator: location names of a part
// translated to location indices of its placement grid. Names are
// "LOC_<index>" for every part, plus names registered for a part.
#include <cstdint>
#include <map>
#include <string>

#include "partcatalog/partcatalog.h"

class DLOC_TRANSLATOR
{
public:
    // False (index unchanged) for a name that is not a location of the part.
    bool translate(const std::string &name, uint32_t &index) const;
    void add_name(const std::string &name, uint32_t index) { m_names[name] = index; }
    // The name of a location index: the first registered name of it in byte
    // order, else "LOC_<index>" (every index has one).
    std::string get_location_name(uint32_t index) const;

private:
    std::map<std::string, uint32_t> m_names;
};

// The part's translator, made on first use and kept for the process; null
// for an unknown part.
DLOC_TRANSLATOR *dloc_get_translator(DEV_PART_ENUM part);
