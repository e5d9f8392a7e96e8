// Atom ids across a loaded design: the process's next free id, renumbering a
// partition's netlist from it, and black boxes pointed at netlists that the
// loaded child partitions own.
#include <atomic>
#include <set>
#include <vector>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_renumber.h"

std::atomic<int32_t> CDB_ATOM_NODE::s_next_id{0};

namespace
{
std::atomic<bool> &id_manipulation_forbidden()
{
    static std::atomic<bool> s_forbidden{false};
    return s_forbidden;
}
} // namespace

void CDB_ATOM_NODE::forbid_id_manipulation()
{
    id_manipulation_forbidden() = true;
}

void CDB_ATOM_NODE::allow_id_manipulation()
{
    id_manipulation_forbidden() = false;
}

bool CDB_ATOM_NODE::is_id_manipulation_forbidden()
{
    return id_manipulation_forbidden();
}

std::vector<std::pair<int32_t, int32_t>> CDB_ATOM_NETLIST::reindex_ids_list()
{
    std::vector<std::pair<int32_t, int32_t>> changes;
    cdb_atom_netlist_renumber(*this, &changes);
    return changes;
}

bool CDB_ATOM_NETLIST::sanity_check() const
{
    // An atom found by its id sits at its id's place among the atoms, so
    // each atom's id is the first id plus its position (which also means no
    // two atoms share an id and no atom is listed twice): one look at each
    // atom, no table of seen ids.
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const CDB_ATOM_NODE *node = m_nodes[i];
        if (node->m_netlist != this || static_cast<int64_t>(node->m_id) != m_id_base + static_cast<int64_t>(i))
            return false;
    }
    return true;
}
