// Definition parameters of atoms, kept as trait values.
#include "cellaccess/cellaccess_params.h"

#include "netlistcore/netlistcore.h"

namespace
{
// Setter and getter both build their key here, so a value set under a name is found again when the
// symbol's cname() is that name.
std::string param_trait(const std::string &name)
{
    return "cga:param:" + name;
}
} // namespace

bool cga_get_param_value(const CGA_INTERFACE *cga, const CDB_ATOM_NODE *atom, int, const CDB_PARAM_SYMBOL &symbol,
                         std::string &value)
{
    if (cga == nullptr || atom == nullptr || symbol.symbol().is_null())
        return false;
    // Absence is a null pointer, not empty text, so a parameter stored as empty still answers
    // true.
    const std::string *text = atom->find_trait_text(param_trait(symbol.cname()));
    if (text == nullptr)
        return false;
    value = *text;
    return true;
}

void cga_set_param_value(CDB_ATOM_NODE *atom, const std::string &name, const std::string &value)
{
    if (atom != nullptr)
        atom->set_trait_text(param_trait(name), value);
}
