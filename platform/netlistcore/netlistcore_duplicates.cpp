// The netlist's duplicate names and the output terminals behind them.
#include <unordered_map>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"

namespace
{
// The terminal's own name comes first, then its atom's; the result can be null, and the caller
// skips such terminals.
const HDB_INSTANCE_NAME *name_of(const CDB_ATOM_OTERM &oterm)
{
    return oterm.get_instance_name() != nullptr ? oterm.get_instance_name() : oterm.get_atom()->get_instance_name();
}
} // namespace

// Each pair holds the terminal of a duplicate name and the terminal of the name it maps to. The
// second is null when no terminal has that name, and resolved_only drops those pairs.
std::vector<std::pair<CDB_ATOM_OTERM *, CDB_ATOM_OTERM *>>
CDB_ATOM_NETLIST::build_list_of_duplicate_oterms(bool resolved_only) const
{
    std::vector<std::pair<CDB_ATOM_OTERM *, CDB_ATOM_OTERM *>> out;
    if (m_duplicate_names.empty())
        return out;
    // The first terminal of each path, in netlist order.
    std::unordered_map<std::string, CDB_ATOM_OTERM *> by_path;
    // Keeps the result in netlist order, which iterating the unordered map would not give.
    std::vector<std::pair<std::string, CDB_ATOM_OTERM *>> in_order;
    for (const CDB_ATOM_NODE *node : m_nodes)
    {
        for (CDB_ATOM_OTERM *oterm : node->oterms())
        {
            const HDB_INSTANCE_NAME *iname = name_of(*oterm);
            if (iname == nullptr)
                continue;
            std::string path = iname->get_short_hpath();
            if (by_path.emplace(path, oterm).second)
                in_order.emplace_back(std::move(path), oterm);
        }
    }
    for (const auto &[path, oterm] : in_order)
    {
        auto dup = m_duplicate_names.find(path);
        if (dup == m_duplicate_names.end())
            continue;
        // Looked up only after the first pass, since the original may come later in the netlist
        // than its duplicate.
        auto orig = by_path.find(dup->second);
        CDB_ATOM_OTERM *duplicated = orig == by_path.end() ? nullptr : orig->second;
        if (duplicated == nullptr && resolved_only)
            continue;
        out.emplace_back(oterm, duplicated);
    }
    return out;
}
