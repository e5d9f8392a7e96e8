// The atom parameter interface over the atoms' string data.
#include "cellaccess/cellaccess.h"

#include "netlistcore/netlistcore.h"

std::optional<std::string> CGA_INTERFACE::get_string_data(const CDB_ATOM_NODE *atom, CGA_STRING_DATA_TYPE which) const
{
    if (atom == nullptr)
        return std::nullopt;
    // A datum that is present but empty comes back as an optional holding empty text, distinct
    // from nullopt.
    const std::string *datum = atom->get_string_datum(which);
    if (datum == nullptr)
        return std::nullopt;
    return *datum;
}

bool CGA_INTERFACE::set_string_data(CDB_ATOM_NODE *atom, CGA_STRING_DATA_TYPE which, const std::string &value) const
{
    if (atom == nullptr)
        return false;
    // An atom without a parent netlist has nothing to forbid the write. The check comes first, so
    // a refusal leaves the old datum.
    const CDB_ATOM_NETLIST *netlist = atom->get_parent_netlist();
    if (netlist != nullptr && !netlist->is_modifiable())
        return false;
    atom->set_string_datum(which, value);
    return true;
}
