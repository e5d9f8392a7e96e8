#include "portmapstore/u2b2_timing_util.h"

#include "atomutils/atomutils.h"
#include "netlistcore/netlistcore.h"

std::unique_ptr<U2B2_TIMING_UTIL> U2B2_TIMING_UTIL::create_util(DEV_FAMILY_ENUM family)
{
    return std::unique_ptr<U2B2_TIMING_UTIL>(new U2B2_TIMING_UTIL(family));
}

bool U2B2_TIMING_UTIL::is_wire_lut(const CDB_ATOM_NODE *atom) const
{
    if (atom == nullptr || !atom->is_reg_cell())
        return false;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        if (!iterm->is_connected() || iterm->is_tied_off())
            continue;
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
        const CDB_ATOM_NODE *driver = source != nullptr ? source->get_atom() : nullptr;
        if (driver == nullptr)
            return false;
        return !(driver->is_lut() || driver->is_lcell()) || CUT_LCELL_UTIL::atom_is_wire_lut(driver);
    }
    return false;
}
