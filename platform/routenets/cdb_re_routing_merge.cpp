// Whole-routing operations: renumbering, merging partition routings into the
// flat one, compression, comparison, the canonical network, the debug dump
// and the stored form.
#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "routenets/cdb_re_routing.h"

namespace
{
// Rewrites, combines, compares and stores a routing held as a forest of nodes plus a port table. A
// node's value is a route element, an index into the port table, or -1, and the helper here tells
// the port case from the others before the table is indexed. Walks that copy or print use an
// explicit stack, so deep nets do not deepen the call stack. Merging, compressing and reading
// build their result aside and touch the members only once it is complete. Merging translates
// ports through the atoms bound to both routings, so both must be bound to their netlists first.
bool is_port_value(int value, size_t ports)
{
    return !CDB_RE_ROUTING::is_route_element_value(value) && value >= 0 && static_cast<size_t>(value) < ports;
}
} // namespace

// Each port is looked up once with its old id, so a swap such as 1 to 2 and 2 to 1 works without
// chaining. Ids missing from the map stay as they are.
void CDB_RE_ROUTING::remap_atom_ids(const ATOM_ID_MAP &remap)
{
    for (CDB_RE_PORT_INFO &p : m_ports)
    {
        auto it = remap.find(p.atom_id);
        if (it != remap.end())
            p.atom_id = it->second;
    }
    // The port index is keyed by atom id, so the old one would answer for the wrong atoms.
    forget_port_index();
}

// Works in two passes over the partition: the first translates each live node's value into values
// or returns false, the second copies the nodes. An empty map keeps the route elements as they
// are.
bool CDB_RE_ROUTING::merge_partition(const CDB_RE_ROUTING &part, const GID_MAP &map)
{
    // Every value is worked out before anything is added, so a failing
    // partition leaves this routing as it was.
    std::vector<int> values(static_cast<size_t>(part.m_tree.size()), -1);
    PORT_TABLE new_ports;
    // Maps a partition port to its index here, -1 until a node first uses it. Nodes that share a
    // port go on sharing it, and ports no live node uses are not brought over.
    std::vector<int> port_of(part.m_ports.size(), -1);
    for (int root : part.m_tree.roots())
    {
        for (int n : part.m_tree.preorder(root))
        {
            const int v = part.m_tree.value(n);
            if (is_route_element_value(v))
            {
                const int mapped = map ? map(v) : v;
                if (!is_route_element_value(mapped))
                    return false;
                values[static_cast<size_t>(n)] = mapped;
            }
            else if (is_port_value(v, part.m_ports.size()))
            {
                int &index = port_of[static_cast<size_t>(v)];
                if (index == -1)
                {
                    CDB_RE_PORT_INFO p = part.m_ports[static_cast<size_t>(v)];
                    // An atom number only has meaning within one routing's bound list, so it goes
                    // through the atom itself. A number out of range gives a null atom and then
                    // -1, as does an atom not bound here.
                    p.atom_id = get_atom_number(part.get_atom_of_number(p.atom_id));
                    if (p.atom_id == -1)
                        return false;
                    // The index the port will have after the append below: with 10 ports here and
                    // 2 already waiting, the next one gets 12.
                    index = static_cast<int>(m_ports.size() + new_ports.size());
                    new_ports.push_back(p);
                }
                values[static_cast<size_t>(n)] = index;
            }
            else if (v == -1)
            {
                values[static_cast<size_t>(n)] = v;
            }
            else
            {
                // An index past the port table would name one of ours.
                return false;
            }
        }
    }
    m_ports.insert(m_ports.end(), new_ports.begin(), new_ports.end());
    for (int root : part.m_tree.roots())
    {
        // Pairs a partition node with the index of its parent's copy, -1 for a root. Children are
        // pushed last to first, so the first is popped first and siblings keep their order.
        std::vector<std::pair<int, int>> stack{{root, -1}};
        while (!stack.empty())
        {
            auto [n, parent] = stack.back();
            stack.pop_back();
            const int value = values[static_cast<size_t>(n)];
            const int copy = parent == -1 ? m_tree.add_root(value) : m_tree.add_child(parent, value);
            std::vector<int> kids = part.m_tree.children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, copy);
        }
    }
    for (const auto &[element, count] : part.m_used)
        m_used[element] += count;
    return true;
}

// Rebuilds the forest in pre-order and numbers ports by first use. With ports A, B, C and nodes
// using C and then A, C becomes 0, A becomes 1 and B is dropped. Node indices held by callers go
// stale; old_to_new translates them.
void CDB_RE_ROUTING::compress(std::vector<int> *old_to_new)
{
    TREE tree;
    PORT_TABLE ports;
    std::vector<int> port_of(m_ports.size(), -1);
    // Indexed by old node; a node the walk does not reach, such as a deleted one, stays at -1.
    std::vector<int> moved(static_cast<size_t>(m_tree.size()), -1);
    for (int root : m_tree.roots())
    {
        std::vector<std::pair<int, int>> stack{{root, -1}};
        while (!stack.empty())
        {
            auto [n, parent] = stack.back();
            stack.pop_back();
            int value = m_tree.value(n);
            if (is_port_value(value, m_ports.size()))
            {
                int &index = port_of[static_cast<size_t>(value)];
                if (index == -1)
                {
                    index = static_cast<int>(ports.size());
                    ports.push_back(m_ports[static_cast<size_t>(value)]);
                }
                value = index;
            }
            const int copy = parent == -1 ? tree.add_root(value) : tree.add_child(parent, value);
            moved[static_cast<size_t>(n)] = copy;
            std::vector<int> kids = m_tree.children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, copy);
        }
    }
    // Replaced only now, because the walk above reads the old forest and port table throughout.
    m_tree = std::move(tree);
    m_ports = std::move(ports);
    forget_port_index();
    if (old_to_new != nullptr)
        *old_to_new = std::move(moved);
}

// Drops the routing's content but leaves the binding to the atom netlist, so ports can be added
// again without attaching anew.
void CDB_RE_ROUTING::clear()
{
    m_tree.clear();
    m_ports.clear();
    m_used.clear();
    m_port_keys.clear();
    m_port_node_list.clear();
    m_port_atom_start.clear();
    forget_port_index();
    m_hidden.clear();
    m_hidden_offsets.clear();
    m_index_map.clear();
}

// Compares the two forests level by level, with sibling and root order significant. Node indices,
// unused ports and the wire counts in m_used play no part.
bool CDB_RE_ROUTING::operator==(const CDB_RE_ROUTING &other) const
{
    const auto same_value = [&](int a, int b) {
        const bool pa = is_port_value(a, m_ports.size());
        const bool pb = is_port_value(b, other.m_ports.size());
        if (pa != pb)
            return false;
        if (!pa)
            return a == b;
        // Ports are compared by content, since the same port may sit at different indices in the
        // two tables.
        const CDB_RE_PORT_INFO &x = m_ports[static_cast<size_t>(a)];
        const CDB_RE_PORT_INFO &y = other.m_ports[static_cast<size_t>(b)];
        return x.atom_id == y.atom_id && x.port_type == y.port_type && x.term_index == y.term_index;
    };
    std::vector<std::pair<std::vector<int>, std::vector<int>>> stack{{m_tree.roots(), other.m_tree.roots()}};
    while (!stack.empty())
    {
        auto [a, b] = std::move(stack.back());
        stack.pop_back();
        // Also keeps b[i] in range in the loop below.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (!same_value(m_tree.value(a[i]), other.m_tree.value(b[i])))
                return false;
            stack.emplace_back(m_tree.children(a[i]), other.m_tree.children(b[i]));
        }
    }
    return true;
}

// Keeps only the route elements. Sorting siblings at the end hides the order in which branches
// were added.
CDB_RE_NETWORK CDB_RE_ROUTING::get_canonical_unified_network() const
{
    CDB_RE_NETWORK network;
    for (int root : m_tree.roots())
    {
        std::vector<std::pair<int, int>> stack{{root, -1}};
        while (!stack.empty())
        {
            auto [n, parent] = stack.back();
            stack.pop_back();
            const int value = m_tree.value(n);
            // A node that is not a route element passes its own parent on, so its children hang
            // from the nearest route element above, or become roots if there is none.
            int here = parent;
            if (is_route_element_value(value))
                here = parent == -1 ? network.add_root(value) : network.add_child(parent, value);
            std::vector<int> kids = m_tree.children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, here);
        }
    }
    network.sort_siblings([](int a, int b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); });
    return network;
}

// Prints one node per line in pre-order, indented two spaces per level. With skip set, a port's
// atom, type and terminal are left out, so the text does not depend on atom numbering.
void CDB_RE_ROUTING::debug_dump(std::ostream &os, bool skip) const
{
    os << "CDB_RE_ROUTING nodes=" << get_size() << " ports=" << m_ports.size() << '\n';
    for (int root : m_tree.roots())
    {
        std::vector<std::pair<int, int>> stack{{root, 0}};
        while (!stack.empty())
        {
            auto [n, depth] = stack.back();
            stack.pop_back();
            os << std::string(static_cast<size_t>(depth) * 2, ' ');
            const int value = m_tree.value(n);
            // The mask takes off the top bit that marks a route element, so 0x80000005 prints as
            // "re 5".
            if (is_route_element_value(value))
                os << "re " << (static_cast<uint32_t>(value) & 0x7fffffffu) << '\n';
            else if (is_port_value(value, m_ports.size()))
            {
                const CDB_RE_PORT_INFO &p = m_ports[static_cast<size_t>(value)];
                os << "port";
                if (!skip)
                    os << " atom=" << p.atom_id << " type=" << p.port_type << " term=" << p.term_index;
                os << '\n';
            }
            else
                os << "value " << value << '\n';
            std::vector<int> kids = m_tree.children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
    }
}

// "routing <ports> <nodes> <used>", the ports as "atom type term", the live
// nodes in pre-order as "value parent" (parent: the position of an earlier
// node, -1 for a root) and the wire counts as "element count".
void CDB_RE_ROUTING::write_text(std::ostream &os) const
{
    std::vector<int> nodes;
    for (int root : m_tree.roots())
    {
        std::vector<int> part = m_tree.preorder(root);
        nodes.insert(nodes.end(), part.begin(), part.end());
    }
    // Deleted nodes leave gaps in the forest's indices, so parents are written as positions in the
    // list. Pre-order puts a parent before its children, which is what read_text demands.
    std::unordered_map<int, int> position;
    for (size_t i = 0; i < nodes.size(); ++i)
        position[nodes[i]] = static_cast<int>(i);
    os << "routing " << m_ports.size() << ' ' << nodes.size() << ' ' << m_used.size() << '\n';
    for (const CDB_RE_PORT_INFO &p : m_ports)
        os << p.atom_id << ' ' << p.port_type << ' ' << p.term_index << '\n';
    for (int n : nodes)
    {
        const int parent = m_tree.node(n).parent;
        os << m_tree.value(n) << ' ' << (parent == -1 ? -1 : position.at(parent)) << '\n';
    }
    for (const auto &[element, count] : m_used)
        os << element << ' ' << count << '\n';
}

// Parses into locals and returns false on malformed input, leaving the routing unchanged. Atom ids
// are taken as read, without a check against the bound atoms.
bool CDB_RE_ROUTING::read_text(std::istream &is, size_t limit)
{
    size_t ports = 0;
    size_t nodes = 0;
    size_t used = 0;
    // The counts are checked against limit before the port table is sized from them.
    if (!(is >> ports >> nodes >> used) || ports > limit || nodes > limit || used > limit)
        return false;
    PORT_TABLE port_table(ports);
    for (CDB_RE_PORT_INFO &p : port_table)
    {
        if (!(is >> p.atom_id >> p.port_type >> p.term_index))
            return false;
    }
    TREE tree;
    for (size_t i = 0; i < nodes; ++i)
    {
        int value = 0;
        int parent = 0;
        // A parent must be an earlier node, so the first node can only be a root and no cycle can
        // form. The position serves directly as the node index in the new tree.
        if (!(is >> value >> parent) || parent < -1 || parent >= static_cast<int>(i))
            return false;
        // A port index must fall within the table just read; -1 is accepted as a node with neither
        // element nor port.
        if (value != -1 && !is_route_element_value(value) && !is_port_value(value, ports))
            return false;
        if (parent == -1)
            tree.add_root(value);
        else
            tree.add_child(parent, value);
    }
    std::map<int, int> used_wires;
    for (size_t i = 0; i < used; ++i)
    {
        int element = 0;
        int count = 0;
        if (!(is >> element >> count))
            return false;
        // If an element is listed twice, its last count stands.
        used_wires[element] = count;
    }
    m_tree = std::move(tree);
    m_ports = std::move(port_table);
    m_used = std::move(used_wires);
    forget_port_index();
    return true;
}
