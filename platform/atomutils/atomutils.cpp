/*
 * Answers questions about single atoms from their kind, bits, terminals and traits, without
 * keeping state of its own. The queries accept a null atom and answer null or false for it.
 */
#include "atomutils/atomutils.h"

CDB_ATOM_ITERM *CUT_LCELL_UTIL::get_wire_lut_iterm(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr || !atom->is_lut())
    {
        return nullptr;
    }
    CDB_ATOM_ITERM *found = nullptr;
    for (CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        if (iterm->is_connected())
        {
            // A second connected input ends the search, so a pointer returned at the end means
            // exactly one.
            if (found != nullptr)
            {
                return nullptr;
            }
            found = iterm;
        }
    }
    return found;
}

bool CUT_LCELL_UTIL::atom_is_wire_lut(const CDB_ATOM_NODE *atom)
{
    // Legality is asked first, so the bit is read only on atoms that can have it.
    return atom != nullptr && atom->is_lut() && atom->bit_is_legal(CDB_ATOM_BIT_WIRE_LUT) &&
           atom->test_bit(CDB_ATOM_BIT_WIRE_LUT);
}

bool CUT_ATOM_UTIL::is_coplaced_reg(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr || atom->get_atom_type() != CDB_ATOM_TYPE_REGISTER)
        return false;
    // A missing trait and any text but "1" read as not coplaced.
    const std::string *value = atom->find_trait_text("coplaced");
    return value != nullptr && *value == "1";
}

void CUT_ATOM_UTIL::set_coplaced_reg(CDB_ATOM_NODE &atom, bool on)
{
    // Switching off stores "0" and keeps the trait.
    atom.set_trait_text("coplaced", on ? "1" : "0");
}

bool CUT_ATOM_UTIL::can_be_in_core(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return false;
    // This is a list of exclusions: an atom kind not named here counts as core.
    const bool periphery = atom->is_io_pad() || atom->is_pin() || atom->is_input_buffer() ||
                           atom->is_output_buffer() || atom->is_io_register() || atom->is_dqs_enable() ||
                           atom->is_hssi_rx_pma() || atom->is_hssi_tx_pma() || atom->is_output_phase_alignment() ||
                           atom->is_termination_logic();
    return !periphery;
}

bool CUT_ATOM_UTIL::is_hierarchical(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
}
