// Element records of a routing for the checks that compare a flat routing
// with its partitions' shares: drivers, output ports and a dump that leaves
// chosen elements out.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "routenets/cdb_re_routing.h"

// Looks up single nodes of the routing tree and prints the whole tree as indented text. The
// lookups give -1 or null for a node that is not live, and the driver search climbs past dead
// ancestors to the nearest live one. A node's value either marks a route element or indexes
// m_ports, so the port lookup and the dump test for the first before trying the second.
int CDB_RE_ROUTING::get_driver(int element) const
{
    if (!m_tree.is_live(element))
        return -1;
    int parent = m_tree.node(element).parent;
    while (parent != -1 && !m_tree.is_live(parent))
        parent = m_tree.node(parent).parent;
    return parent;
}

const CDB_RE_PORT_INFO *CDB_RE_ROUTING::get_output_port(int element) const
{
    if (!m_tree.is_live(element))
        return nullptr;
    const int value = m_tree.value(element);
    if (is_route_element_value(value) || value < 0 || static_cast<size_t>(value) >= m_ports.size())
        return nullptr;
    const CDB_RE_PORT_INFO &port = m_ports[static_cast<size_t>(value)];
    // The result points into m_ports, so it must not outlive that entry. An input port gives null,
    // just like a dead node.
    return port.is_input_atom_port() ? nullptr : &port;
}

void CDB_RE_ROUTING::debug_dump(std::ostream &os, const CDB_RE_ROUTING_FXPI_SKIP &skip) const
{
    os << "CDB_RE_ROUTING nodes=" << get_size() << " ports=" << m_ports.size() << " skipped=" << skip.size()
       << '\n';
    for (int root : m_tree.roots())
    {
        std::vector<std::pair<int, int>> stack{{root, 0}};
        while (!stack.empty())
        {
            auto [n, depth] = stack.back();
            stack.pop_back();
            const int value = m_tree.value(n);
            const bool element = is_route_element_value(value);
            // A dead or skipped node loses only its own line; its children are still visited, one
            // level deeper.
            if (m_tree.is_live(n) && !(element && skip.skips(static_cast<uint32_t>(value))))
            {
                os << std::string(static_cast<size_t>(depth) * 2, ' ');
                if (element)
                    os << "re " << (static_cast<uint32_t>(value) & 0x7fffffffu) << '\n';
                else if (value >= 0 && static_cast<size_t>(value) < m_ports.size())
                {
                    const CDB_RE_PORT_INFO &p = m_ports[static_cast<size_t>(value)];
                    os << "port atom=" << p.atom_id << " type=" << p.port_type << " term=" << p.term_index << '\n';
                }
                else
                    os << "value " << value << '\n';
            }
            std::vector<int> kids = m_tree.children(n);
            // Pushed in reverse because the stack pops the last one first, which prints children
            // in their stored order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
    }
}
