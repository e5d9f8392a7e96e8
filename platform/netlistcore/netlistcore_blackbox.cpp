// Black boxes of the atom netlist and the recursive walk into them.
#include <algorithm>

#include "netlistcore/netlistcore.h"

void CDB_ATOM_NETLIST::set_atom_unresolved(int32_t id, bool unresolved)
{
    if (id >= 0 && static_cast<size_t>(id) < m_atoms.size())
        m_atoms[id].unresolved = unresolved;
}

void CDB_ATOM_NETLIST::set_atom_instance_name(int32_t id, const HDB_INSTANCE_NAME *name)
{
    if (id >= 0 && static_cast<size_t>(id) < m_atoms.size())
        m_atoms[id].instance_name = name;
}

void CDB_ATOM_NETLIST::set_child_netlist(int32_t id, std::shared_ptr<CDB_ATOM_NETLIST> child)
{
    for (auto &entry : m_children)
    {
        if (entry.first == id)
        {
            entry.second = std::move(child);
            return;
        }
    }
    m_children.emplace_back(id, std::move(child));
}

CDB_ATOM_NETLIST *CDB_ATOM_NETLIST::get_child_netlist(int32_t id) const
{
    for (const auto &entry : m_children)
    {
        if (entry.first == id)
            return entry.second.get();
    }
    return nullptr;
}

std::vector<const CDB_ATOM_NODE *> CDB_ATOM_NETLIST::cnodes(CDB_TRAVERSE traverse) const
{
    std::vector<const CDB_ATOM_NODE *> out;
    // An explicit stack of (netlist, next atom index); the netlists on it are
    // the current path, so a netlist that contains itself is not re-entered.
    std::vector<std::pair<const CDB_ATOM_NETLIST *, size_t>> stack{{this, 0}};
    while (!stack.empty())
    {
        auto &[netlist, next] = stack.back();
        if (next >= netlist->m_atoms.size())
        {
            stack.pop_back();
            continue;
        }
        const CDB_ATOM_NODE &atom = netlist->m_atoms[next++];
        out.push_back(&atom);
        if (traverse != CDB_TRAVERSE_RECURSIVE)
            continue;
        const CDB_ATOM_NETLIST *child = netlist->get_child_netlist(atom.id);
        const bool on_path = std::any_of(stack.begin(), stack.end(), [&](const auto &e) { return e.first == child; });
        if (child != nullptr && !on_path)
            stack.emplace_back(child, 0);
    }
    return out;
}
