/*
 * Keeps one port map for the whole process and answers timing questions about atoms. The map goes
 * in and comes out as a copy under one mutex, so callers never share the stored object. The
 * utility does not read that map itself: a caller passes a database to the value lookup, while the
 * wire-LUT test works from the netlist connections alone.
 */
#include "portmapstore/u2b2_timing_util.h"

#include <mutex>

#include "atomutils/atomutils.h"
#include "netlistcore/netlistcore.h"

namespace
{
std::mutex s_pdb_mutex;
std::unique_ptr<U2B2_PORT_MAP_DB> &pdb_map()
{
    static std::unique_ptr<U2B2_PORT_MAP_DB> s_map;
    return s_map;
}
} // namespace

std::unique_ptr<U2B2_PORT_MAP_DB> u2b2_read_port_map_from_pdb()
{
    std::lock_guard<std::mutex> lock(s_pdb_mutex);
    // The copy is made while the lock is held, since a concurrent registration would destroy the
    // map being read.
    return pdb_map() ? std::make_unique<U2B2_PORT_MAP_DB>(*pdb_map()) : std::make_unique<U2B2_PORT_MAP_DB>();
}

void u2b2_set_pdb_port_map(const U2B2_PORT_MAP_DB *map)
{
    std::lock_guard<std::mutex> lock(s_pdb_mutex);
    pdb_map() = map != nullptr ? std::make_unique<U2B2_PORT_MAP_DB>(*map) : nullptr;
}

U2B2_TIMING_UTIL *U2B2_TIMING_UTIL::create_util(const CDB_CHIP_DB_ENTRY *chip)
{
    // The family is set to the enum's zero value and is not derived from the chip.
    return new U2B2_TIMING_UTIL(chip, DEV_FAMILY_ENUM{});
}

std::unique_ptr<U2B2_TIMING_UTIL> U2B2_TIMING_UTIL::create_util(DEV_FAMILY_ENUM family)
{
    return std::unique_ptr<U2B2_TIMING_UTIL>(new U2B2_TIMING_UTIL(nullptr, family));
}

std::vector<int64_t> U2B2_TIMING_UTIL::get_equivalent_port_values(const U2B2_PORT_MAP_DB &db,
                                                                  const CDB_ATOM_ITERM &iterm) const
{
    return db.get(U2B2_LOGICAL_PORT_FACTORY::create(iterm), U2B2_PORT_MAP_TYPE_TIMING);
}

bool U2B2_TIMING_UTIL::is_wire_lut(const CDB_ATOM_NODE *atom) const
{
    if (atom == nullptr || !atom->is_reg_cell())
        return false;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        // Open and tied-off inputs carry no signal from another atom, so they are passed over; if
        // no other input exists the answer is false.
        if (!iterm->is_connected() || iterm->is_tied_off())
            continue;
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
        const CDB_ATOM_NODE *driver = source != nullptr ? source->get_atom() : nullptr;
        if (driver == nullptr)
            return false;
        // The first remaining input decides and later ones are not looked at. A driver that is
        // neither LUT nor logic cell gives true; a LUT or logic cell gives true only if it is
        // itself a wire LUT.
        return !(driver->is_lut() || driver->is_lcell()) || CUT_LCELL_UTIL::atom_is_wire_lut(driver);
    }
    return false;
}
