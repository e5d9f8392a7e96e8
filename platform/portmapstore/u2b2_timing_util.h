#pragma once
// The block-port timing utility of a family: which registers take their
// data through a LUT in wire mode.
#include <memory>

#include "partcatalog/partcatalog.h"

class CDB_ATOM_NODE;

class U2B2_TIMING_UTIL
{
public:
    static std::unique_ptr<U2B2_TIMING_UTIL> create_util(DEV_FAMILY_ENUM family);
    DEV_FAMILY_ENUM get_family() const { return m_family; }
    // A register-capable cell whose data input (its first connected input)
    // comes from no logic cell, or from a wire LUT: the site's LUT must pass
    // the signal on. False for other atoms.
    bool is_wire_lut(const CDB_ATOM_NODE *atom) const;

private:
    explicit U2B2_TIMING_UTIL(DEV_FAMILY_ENUM family) : m_family(family) {}
    DEV_FAMILY_ENUM m_family;
};
