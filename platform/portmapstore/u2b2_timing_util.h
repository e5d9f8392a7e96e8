#pragma once
// The port-map database of the project database, and the timing utility
// that gives the timing view's equivalents of an input terminal's port and
// tells which registers take their data through a LUT in wire mode.
#include <cstdint>
#include <memory>
#include <vector>

#include "portmapstore/portmapstore.h"

class CDB_CHIP_DB_ENTRY;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
enum DEV_FAMILY_ENUM : int;

// The port map stored with the project's compile (the one registered with
// u2b2_set_pdb_port_map, else an empty map); a copy owned by the caller.
std::unique_ptr<U2B2_PORT_MAP_DB> u2b2_read_port_map_from_pdb();
// Registers the stored port map (null: none).
void u2b2_set_pdb_port_map(const U2B2_PORT_MAP_DB *map);

class U2B2_TIMING_UTIL
{
public:
    // A utility for the chip entry's compile; owned by the caller.
    static U2B2_TIMING_UTIL *create_util(const CDB_CHIP_DB_ENTRY *chip);
    // A utility for a family, without a chip entry.
    static std::unique_ptr<U2B2_TIMING_UTIL> create_util(DEV_FAMILY_ENUM family);
    const CDB_CHIP_DB_ENTRY *get_chip() const { return m_chip; }
    DEV_FAMILY_ENUM get_family() const { return m_family; }
    // The port-map values that the timing view gives the input terminal's
    // port (the map's timing values of the port, in the order added).
    std::vector<int64_t> get_equivalent_port_values(const U2B2_PORT_MAP_DB &db, const CDB_ATOM_ITERM &iterm) const;
    // A register-capable cell whose data input (its first connected input)
    // comes from no logic cell, or from a wire LUT: the site's LUT must pass
    // the signal on. False for other atoms.
    bool is_wire_lut(const CDB_ATOM_NODE *atom) const;

private:
    U2B2_TIMING_UTIL(const CDB_CHIP_DB_ENTRY *chip, DEV_FAMILY_ENUM family) : m_chip(chip), m_family(family) {}
    const CDB_CHIP_DB_ENTRY *m_chip;
    DEV_FAMILY_ENUM m_family;
};
