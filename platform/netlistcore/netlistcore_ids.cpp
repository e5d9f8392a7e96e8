// Atom ids across a loaded design: the process's next free id, renumbering a
// partition's netlist from it, and black boxes pointed at netlists that the
// loaded child partitions own.
#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

#include <oneapi/tbb/task_arena.h>

#include "cpupool/cpupool_ordered.h"
#include "netlistcore/netlistcore.h"

int32_t CDB_ATOM_NODE::s_next_id = 0;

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
    const int32_t first = CDB_ATOM_NODE::s_next_id;
    const size_t count = m_nodes.size();
    // A large netlist is renumbered in pieces beside each other, each
    // listing its own changes; the lists are joined in atom order.
    constexpr size_t k_piece = 16384;
    const size_t pieces = std::min<size_t>((count + k_piece - 1) / k_piece, 64);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> found(std::max<size_t>(pieces, 1));
    const auto renumber = [this, first, count, pieces, &found](size_t piece) {
        const size_t begin = count * piece / pieces;
        const size_t end = count * (piece + 1) / pieces;
        std::vector<std::pair<int32_t, int32_t>> &changes = found[piece];
        for (size_t i = begin; i < end; ++i)
        {
            CDB_ATOM_NODE &node = *m_nodes[i];
            const int32_t new_id = first + static_cast<int32_t>(i);
            if (node.m_id != new_id)
            {
                if (changes.empty())
                    changes.reserve(end - i);
                changes.emplace_back(node.m_id, new_id);
            }
            node.m_id = new_id;
        }
    };
    const size_t threads = std::min<size_t>(pieces, static_cast<size_t>(tbb::this_task_arena::max_concurrency()));
    if (threads < 2)
    {
        for (size_t piece = 0; piece < pieces; ++piece)
            renumber(piece);
    }
    else
    {
        // The pieces are claimed through an atomic; the helpers' start and
        // end are handed over where the thread sanitizer sees them.
        std::atomic<size_t> next{0};
        const auto claim = [&next, &renumber, pieces] {
            for (size_t piece; (piece = next.fetch_add(1, std::memory_order_relaxed)) < pieces;)
                renumber(piece);
        };
        cpu_run_beside_helpers(threads - 1, claim, claim);
    }
    size_t changed = 0;
    for (const auto &changes : found)
        changed += changes.size();
    std::vector<std::pair<int32_t, int32_t>> changes;
    if (changed == found.front().size())
        changes = std::move(found.front());
    else
    {
        changes.reserve(changed);
        for (const auto &part : found)
            changes.insert(changes.end(), part.begin(), part.end());
    }
    m_id_base = first;
    CDB_ATOM_NODE::s_next_id = first + static_cast<int32_t>(count);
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
