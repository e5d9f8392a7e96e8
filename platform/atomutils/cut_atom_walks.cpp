// Walks from one atom across one connection, and the LVDS and PLL facts the
// clock reports read.
#include <algorithm>
#include <string>
#include <vector>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_pll_util.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_lvds.h"
#include "netlistcore/netlistcore_lvds.h"

namespace
{
// Null is refused before the filter runs, so a filter is not called with a null atom; without a
// filter every other atom passes.
bool walk_accepts(CUT_ATOM_UTIL::ATOM_FILTER filter, const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (filter == nullptr || filter(atom));
}

// The atom behind the input's source when that source is of oterm_type.
CDB_ATOM_NODE *walk_driver_of(const CDB_ATOM_ITERM *iterm, int oterm_type, CDB_TRAVERSE traverse)
{
    // A null terminal counts as an unconnected one, so callers can pass the result of a terminal
    // lookup straight in.
    const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(traverse) : nullptr;
    if (source == nullptr || source->get_port_type() != oterm_type)
        return nullptr;
    return source->get_atom();
}
} // namespace

// Steps backwards from one input to its driver. The filter judges only that driver: a refusal
// gives null and the walk does not go on to atoms further up. The unnamed bool has no influence on
// the result.
CDB_ATOM_NODE *CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(const CDB_ATOM_NODE *atom, int iterm_type, int oterm_type,
                                                            int index, bool, ATOM_FILTER filter, CDB_TRAVERSE traverse)
{
    if (atom == nullptr)
        return nullptr;
    CDB_ATOM_NODE *driver = walk_driver_of(atom->get_input_term_by_type(iterm_type, index), oterm_type, traverse);
    return walk_accepts(filter, driver) ? driver : nullptr;
}

// Steps forwards from one output to its loads. Results are appended and atoms is not cleared, so a
// caller can gather several outputs into one vector.
void CUT_ATOM_UTIL::get_atoms_via_atom_oterm(const CDB_ATOM_NODE *atom, int oterm_type, int index, ATOM_FILTER filter,
                                             CDB_TRAVERSE traverse, std::vector<CDB_ATOM_NODE *> &atoms)
{
    const CDB_ATOM_OTERM *oterm = atom != nullptr ? atom->get_output_term_by_type(oterm_type, index) : nullptr;
    if (oterm == nullptr)
        return;
    // Duplicates are tracked apart from atoms, which may already hold entries of earlier calls. An
    // atom with two inputs on this output is added once per call, but one left by an earlier call
    // is added again.
    std::vector<CDB_ATOM_NODE *> seen;
    for (const CDB_ATOM_ITERM *load : oterm->fanout(traverse))
    {
        CDB_ATOM_NODE *reached = load->get_atom();
        if (!walk_accepts(filter, reached) || std::find(seen.begin(), seen.end(), reached) != seen.end())
            continue;
        seen.push_back(reached);
        atoms.push_back(reached);
    }
}

// Takes the first load in fanout order whose terminal has iterm_type; further matches are ignored,
// so the result is unambiguous only where one such load exists.
CDB_ATOM_NODE *CUT_ATOM_UTIL::get_atom_via_oterm_iterm(const CDB_ATOM_NODE *atom, int oterm_type, int iterm_type,
                                                       CDB_TRAVERSE traverse)
{
    const CDB_ATOM_OTERM *oterm = atom != nullptr ? atom->get_output_term_by_type(oterm_type) : nullptr;
    if (oterm == nullptr)
        return nullptr;
    for (const CDB_ATOM_ITERM *load : oterm->fanout(traverse))
    {
        if (load->get_port_type() == iterm_type)
            return load->get_atom();
    }
    return nullptr;
}

// The backward counterpart of get_atom_via_oterm_iterm: the driver must leave through a terminal
// of oterm_type, otherwise the result is null.
CDB_ATOM_NODE *CUT_ATOM_UTIL::get_atom_via_iterm_oterm(const CDB_ATOM_NODE *atom, int iterm_type, int oterm_type,
                                                       CDB_TRAVERSE traverse)
{
    if (atom == nullptr)
        return nullptr;
    return walk_driver_of(atom->get_input_term_by_type(iterm_type), oterm_type, traverse);
}

std::string CUT_ATOM_IO::get_lvds_data_width_as_str(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM)
{
    int width = 0;
    // A failed read gives a text instead of a number, so a report can tell a missing width from a
    // width of 0.
    if (!cga_current_interface()->get_int_data(atom, CGA_INT_LVDS_DATA_WIDTH, width))
        return "N/A";
    return std::to_string(width);
}

int CUT_PLL_UTIL::get_nominal_vco_period(const CDB_ATOM_NODE *pll, int default_value)
{
    int period = 0;
    // The PLL kind is tested first, so the parameter is read only for a legacy PLL. The value goes
    // into a local, and a failed read returns default_value whatever period holds by then.
    if (!cdb_is_legacy_pll(pll) || !cga_current_interface()->get_int_data(pll, CGA_INT_NOMINAL_VCO_PERIOD, period))
        return default_value;
    return period;
}
