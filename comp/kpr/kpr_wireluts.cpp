// Recognising wire LUTs and recording where a boundary port's wire LUT is.
#include "kpr_wireluts_sys.h"

#include "atomutils/atomutils.h"
#include "kpr_msg.h"
#include "kpr_atom_text.h"
#include "kpr_utils.h"

namespace KPR::WIRELUTS
{
namespace
{
// Answers false for a null atom, so the callers need no null check of their own. Legality is asked
// before the value, so test_bit runs only on atoms that can carry the bit.
bool has_wirelut_bit(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->bit_is_legal(CDB_ATOM_BIT_WIRE_LUT) && atom->test_bit(CDB_ATOM_BIT_WIRE_LUT);
}

CDB_ATOM_NODE *atom_of(const CDB_ATOM_ITERM *iterm)
{
    return iterm == nullptr ? nullptr : iterm->get_atom();
}

CDB_ATOM_NODE *atom_of(const CDB_ATOM_OTERM *oterm)
{
    return oterm == nullptr ? nullptr : oterm->get_atom();
}

// The wire-LUT feeding terminal drives exactly the wire LUT on its side.
void require_single_local_fanout(const CDB_ATOM_OTERM *oterm_to_wl)
{
    // Reports a null terminal and a second load. A terminal without any load passes here; the
    // caller then gets a null atom from atom_of.
    if (!(oterm_to_wl && !oterm_to_wl->has_fanout_greater_than(1, CDB_TRAVERSE::LOCAL)))
    {
        MSG_INTERNAL_ERROR::report("oterm_to_wl && !oterm_to_wl->has_fanout_greater_than(1, CDB_TRAVERSE::LOCAL)",
                                   "KPR", __FILE__, __LINE__);
    }
}

void require_iterm(const CDB_ATOM_ITERM *iterm_to_wl)
{
    if (!iterm_to_wl)
    {
        MSG_INTERNAL_ERROR::report("iterm_to_wl", "KPR", __FILE__, __LINE__);
    }
}
} // namespace

bool is_pr_input_wirelut(const CDB_ATOM_NODE *atom)
{
    if (!has_wirelut_bit(atom))
    {
        return false;
    }
    const CDB_ATOM_ITERM *iterm = CUT_LCELL_UTIL::get_wire_lut_iterm(atom);
    if (iterm == nullptr)
    {
        kpr_print_debug(MSG_D_LEVEL_4, "Cannot find wirelut iterm of node %s, just pick the first iterm it has.",
                        KPR::DETAIL::short_path(*atom).c_str());
        iterm = atom->get_first_valid_iterm();
    }
    // The driver decides: a boundary port feeding the LUT makes it an input wire LUT. No input
    // terminal or no driver answers false.
    const CDB_ATOM_OTERM *source = iterm == nullptr ? nullptr : iterm->get_source(CDB_TRAVERSE::LOCAL);
    if (source == nullptr || !source->get_atom()->is_boundary_port())
    {
        return false;
    }
    kpr_print_debug(MSG_D_LEVEL_4, "Node %s is an input wirelut", KPR::DETAIL::short_path(*atom).c_str());
    return true;
}

bool is_pr_output_wirelut(const CDB_ATOM_NODE *atom)
{
    if (!has_wirelut_bit(atom))
    {
        return false;
    }
    const CDB_ATOM_OTERM *oterm = atom->get_first_valid_oterm();
    // Mirror of the input case, but judged by the first local load alone; further loads are not
    // looked at.
    const CDB_ATOM_ITERM *fanout = oterm == nullptr ? nullptr : oterm->get_first_fanout(CDB_TRAVERSE::LOCAL);
    if (fanout == nullptr || !fanout->get_atom()->is_boundary_port())
    {
        return false;
    }
    kpr_print_debug(MSG_D_LEVEL_4, "Node %s is an output wirelut", KPR::DETAIL::short_path(*atom).c_str());
    return true;
}

// Picks one of four cases from the port's direction and the side asked for. The wire LUT is the
// atom next to the port on that side. The annotated atom owns the terminal that touches the wire
// LUT, while the annotated port is the equivalent terminal across the partition crossing. A global
// input returns early with none of these filled in.
WIRELUT_INFO::WIRELUT_INFO(const CDB_ATOM_BOUNDARY_PORT &port, bool in_parent)
{
    const std::string name = KPR::DETAIL::short_path(port);
    if (port.is_bidir())
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, "Bidir BP %s not allowed in PR partition",
                                        name.c_str());
    }
    const char *kind = "Output";
    if (port.is_input())
    {
        m_wirelut_expected = !KPR::UTILS::has_global_source(&port);
        kind = m_wirelut_expected ? "Non-global input" : "Global input";
    }
    if (!m_wirelut_expected)
    {
        return;
    }
    if (port.is_input() && !in_parent)
    {
        // Inside the partition the input port drives its wire LUT, so the LUT is found downstream.
        // The fanout check comes first because get_first_fanout identifies the LUT only when there
        // is a single load.
        CDB_ATOM_OTERM *oterm_to_wl = port.get_inner_oterm();
        require_single_local_fanout(oterm_to_wl);
        m_wirelut = atom_of(oterm_to_wl->get_first_fanout(CDB_TRAVERSE::LOCAL));
        m_annotated_port = CDB_ATOM_PORT_BASE<0>(cdb_hier_get_equivalent_iterm(oterm_to_wl));
        m_annotated_atom = &port;
        m_annotated_port_is_iterm = true;
    }
    else if (port.is_input())
    {
        // Seen from the parent, the signal enters at the parent-side pin, so the wire LUT is that
        // pin's driver.
        CDB_ATOM_ITERM *iterm_to_wl = cdb_hier_get_equivalent_iterm(port.get_inner_oterm());
        require_iterm(iterm_to_wl);
        m_wirelut = atom_of(iterm_to_wl->get_source(CDB_TRAVERSE::LOCAL));
        m_annotated_port = CDB_ATOM_PORT_BASE<0>(port.get_inner_oterm());
        m_annotated_atom = iterm_to_wl->get_atom();
        m_annotated_port_is_iterm = false;
    }
    else if (!in_parent)
    {
        // Inside the partition the wire LUT drives the output port, so it is found upstream.
        CDB_ATOM_ITERM *iterm_to_wl = port.get_inner_iterm();
        require_iterm(iterm_to_wl);
        m_wirelut = atom_of(iterm_to_wl->get_source(CDB_TRAVERSE::LOCAL));
        m_annotated_port = CDB_ATOM_PORT_BASE<0>(cdb_hier_get_equivalent_oterm(iterm_to_wl));
        m_annotated_atom = &port;
        m_annotated_port_is_iterm = false;
    }
    else
    {
        // In the parent the output's equivalent terminal is the driver, so the single-load rule
        // applies again.
        CDB_ATOM_OTERM *oterm_to_wl = cdb_hier_get_equivalent_oterm(port.get_inner_iterm());
        require_single_local_fanout(oterm_to_wl);
        m_wirelut = atom_of(oterm_to_wl->get_first_fanout(CDB_TRAVERSE::LOCAL));
        m_annotated_port = CDB_ATOM_PORT_BASE<0>(port.get_inner_iterm());
        m_annotated_atom = oterm_to_wl->get_atom();
        m_annotated_port_is_iterm = true;
    }
    // Shared end of all four cases: a missing neighbour and one that is no LUT, such as a
    // register, are both reported. Only the atom type is tested, not the wire-LUT bit.
    if (m_wirelut == nullptr || m_wirelut->get_atom_type() != CDB_ATOM_TYPE_LUT)
    {
        MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__, "%s PR BP %s is missing its wirelut_candidate",
                                        kind, name.c_str());
    }
}
} // namespace KPR::WIRELUTS
