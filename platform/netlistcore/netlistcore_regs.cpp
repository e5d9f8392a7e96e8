/*
 * Reads and writes register facts as text traits on the atom, with defaults where a trait is
 * absent. Terminal flags live on the owning atom, keyed by the terminal's index.
 */
#include "netlistcore/netlistcore_regs.h"

#include <cstdlib>
#include <string>

#include "netlistcore/netlistcore.h"

namespace
{
std::string flags_trait(const CDB_ATOM_ITERM *iterm)
{
    return "iterm_flags:" + std::to_string(iterm->get_index());
}
} // namespace

bool cdb_is_register(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->get_atom_type() == CDB_ATOM_TYPE_REGISTER;
}

bool cdb_is_power_up_high(const CDB_ATOM_NODE *atom)
{
    const std::string *value = atom->find_trait_text("power_up");
    // Any text other than "high" reads as low.
    return value != nullptr && *value == "high";
}

void cdb_set_power_up_high(CDB_ATOM_NODE *atom, bool high)
{
    atom->set_trait_text("power_up", high ? "high" : "low");
}

uint32_t cdb_get_iterm_flags(const CDB_ATOM_ITERM *iterm)
{
    const std::string *value = iterm->get_atom()->find_trait_text(flags_trait(iterm));
    return value != nullptr ? static_cast<uint32_t>(std::strtoul(value->c_str(), nullptr, 10)) : 0u;
}

// Takes the whole flag word, kept in decimal: 0x41 is stored as "65". To add one flag, combine it
// with the current value first.
void cdb_set_iterm_flags(CDB_ATOM_ITERM *iterm, uint32_t flags)
{
    iterm->get_atom()->set_trait_text(flags_trait(iterm), std::to_string(flags));
}
