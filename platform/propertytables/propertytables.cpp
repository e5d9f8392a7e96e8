/*
 * Keeps trait definitions by owner type and name, and reads and writes trait values as text held
 * on the netlist nodes themselves. A definition supplies the name under which a node stores its
 * text, so the table holds no values.
 */
#include "propertytables/propertytables.h"

#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"

namespace DTRAIT
{
const DEFINITION *TRAIT_TABLE::find_definition(std::type_index owner, const std::string &name) const
{
    auto it = m_definitions.find({owner, name});
    return it == m_definitions.end() ? nullptr : it->second.get();
}

const DEFINITION *TRAIT_TABLE::create_definition_impl(std::type_index owner, const DCL_TRAIT_NAME &name,
                                                      const DEFINITION_ATTRIBUTES &)
{
    std::unique_ptr<DEFINITION> &slot = m_definitions[{owner, name.get_name()}];
    // A repeated call returns the existing definition; a new one is of string type, and the
    // attributes are not used.
    if (!slot)
        slot = std::make_unique<DEFINITION>(owner, name, TYPE_STRING);
    return slot.get();
}

void TRAIT_TABLE::set_value_impl(const DEFINITION &definition, CDB_ATOM_NODE &node, const std::string &value) const
{
    const CDB_ATOM_NETLIST *netlist = node.get_parent_netlist();
    // A node without a netlist skips this check.
    if (netlist != nullptr && !netlist->is_modifiable() &&
        definition.get_name().get_category() != s_category_free_on_locked_netlist)
        MSG_INTERNAL_ERROR::report("netlist->is_modifiable()", "DTRAIT", __FILE__, __LINE__);
    node.set_trait_text(definition.get_name().get_name(), value);
}

std::optional<std::string> TRAIT_TABLE::get_value_impl(const DEFINITION &definition, const CDB_ATOM_NODE &node) const
{
    const std::string *text = node.find_trait_text(definition.get_name().get_name());
    // An absent trait gives no value, which differs from an empty text.
    if (text == nullptr)
        return std::nullopt;
    return *text;
}

TRAIT_TABLE &GLOBAL_TRAIT_TABLE_ACCESSOR::get()
{
    static TRAIT_TABLE table;
    return table;
}
} // namespace DTRAIT
