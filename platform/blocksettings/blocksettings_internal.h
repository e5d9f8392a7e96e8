#pragma once
// The counted texts of the configuration model's stored form.
#include <istream>
#include <ostream>
#include <string>

inline void write_counted(std::ostream &os, const std::string &text)
{
    os << text.size() << ':' << text;
}

// "<len>:<bytes>"; the length is checked against the whole input first.
inline bool read_counted(std::istream &is, size_t limit, std::string &out)
{
    size_t len = 0;
    char colon = 0;
    if (!(is >> len) || len > limit || !is.get(colon) || colon != ':')
        return false;
    out.assign(len, '\0');
    return len == 0 || static_cast<bool>(is.read(out.data(), static_cast<std::streamsize>(len)));
}

class DBCM_CHIP;
// What a chip holds beyond its layout (blocksettings_flatten.cpp): the bit-
// vector attributes of its instances, its own port inversions and firmware
// bits, as "extras <bitvecs> <rpis> <firmware 0|1>\n" and a line each.
void dbcm_write_chip_extras(std::ostream &os, const DBCM_CHIP &chip);
bool dbcm_read_chip_extras(std::istream &is, size_t limit, DBCM_CHIP &chip);
bool dbcm_chip_extras_equal(const DBCM_CHIP &a, const DBCM_CHIP &b);
