// Terminal lookups over a routing's port table, and the partition cut.
#include <algorithm>

#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "routenets/cdb_re_routing.h"
#include "switchreader/switchreader.h"

int CDB_RE_ROUTING::add_term_port(int atom_number, int port_type, int term_index)
{
    m_ports.push_back({atom_number, port_type, term_index});
    return static_cast<int>(m_ports.size()) - 1;
}

void CDB_RE_ROUTING::attach_atom_netlist(const CDB_ATOM_NETLIST *netlist, CDB_TRAVERSE traverse)
{
    m_atom_netlist = netlist;
    m_bound_atoms.clear();
    m_atom_numbers.clear();
    m_atom_numbers_built = false;
    if (netlist != nullptr)
        m_bound_atoms = netlist->cnodes(traverse);
}

int CDB_RE_ROUTING::get_atom_number(const CDB_ATOM_NODE *node) const
{
    if (!m_atom_numbers_built)
    {
        m_atom_numbers.reserve(m_bound_atoms.size());
        for (size_t i = 0; i < m_bound_atoms.size(); ++i)
            m_atom_numbers.emplace(m_bound_atoms[i], static_cast<int>(i));
        m_atom_numbers_built = true;
    }
    auto it = m_atom_numbers.find(node);
    return it == m_atom_numbers.end() ? -1 : it->second;
}

const CDB_ATOM_NODE *CDB_RE_ROUTING::get_atom_of_number(int number) const
{
    if (number < 0 || number >= static_cast<int>(m_bound_atoms.size()))
        return nullptr;
    return m_bound_atoms[static_cast<size_t>(number)];
}

const std::vector<int> *CDB_RE_ROUTING::find_port_nodes(const TERM_KEY &key) const
{
    if (m_indexed_size != m_tree.size() || m_indexed_ports != m_ports.size())
    {
        m_port_nodes.clear();
        for (int i = 0; i < m_tree.size(); ++i)
        {
            const int v = m_tree.value(i);
            if (!m_tree.is_live(i) || is_route_element_value(v) || v < 0 || v >= static_cast<int>(m_ports.size()))
                continue;
            const CDB_RE_PORT_INFO &p = m_ports[static_cast<size_t>(v)];
            m_port_nodes[{p.atom_id, p.port_type, p.term_index}].push_back(i);
        }
        m_indexed_size = m_tree.size();
        m_indexed_ports = m_ports.size();
    }
    auto it = m_port_nodes.find(key);
    return it == m_port_nodes.end() ? nullptr : &it->second;
}

std::vector<int> CDB_RE_ROUTING::get_sink_elements(const CDB_ATOM_ITERM *iterm, const CDB_ATOM_LOGICAL_PORT &port) const
{
    if (m_atom_netlist == nullptr)
        MSG_INTERNAL_ERROR::report("m_atom_netlist", "CDB_RE_ROUTING", __FILE__, __LINE__);
    if (iterm == nullptr || !(CDB_ATOM_LOGICAL_PORT::of(*iterm) == port))
        return {};
    const std::vector<int> *nodes = find_port_nodes({get_atom_number(iterm->get_atom()), port.port_type, port.index});
    return nodes == nullptr ? std::vector<int>() : *nodes;
}

int CDB_RE_ROUTING::get_source_element(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_LOGICAL_PORT &port) const
{
    if (m_atom_netlist == nullptr)
        MSG_INTERNAL_ERROR::report("m_atom_netlist", "CDB_RE_ROUTING", __FILE__, __LINE__);
    if (oterm == nullptr || !(CDB_ATOM_LOGICAL_PORT::of(*oterm) == port))
        return -1;
    const std::vector<int> *nodes = find_port_nodes(
        {get_atom_number(oterm->get_atom()), DB_INPUT_PORT_TYPE_COUNT + port.port_type, port.index});
    return nodes == nullptr || nodes->empty() ? -1 : nodes->front();
}

namespace
{
// Calls visit(n) on the live nodes below and including from in pre-order;
// where it answers false, the node's subtree is passed over. One stack and
// no list per node, so large nets are walked without an allocation each.
template <class VISIT>
void visit_preorder(const CDB_RE_ROUTING::TREE &tree, int from, VISIT &&visit)
{
    std::vector<int> stack{from};
    while (!stack.empty())
    {
        const int n = stack.back();
        stack.pop_back();
        if (!tree.is_live(n) || !visit(n))
            continue;
        // Children pushed last to first, so the first is taken next.
        const size_t mark = stack.size();
        for (int c = tree.node(n).first_child; c != -1; c = tree.node(c).next_sibling)
        {
            if (!tree.node(c).deleted)
                stack.push_back(c);
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}
} // namespace

void CDB_RE_ROUTING::extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target,
                                       const ID_SET &clock_path_ids, const SCLK_SET &others_sclks,
                                       const SCLK_SET &own_sclks) const
{
    target.m_cut_clock_path_ids = clock_path_ids;
    target.m_cut_others_sclks = others_sclks;
    target.m_cut_own_sclks = own_sclks;
    // At most the whole port table is copied; untouched room costs no pages.
    target.m_ports.reserve(target.m_ports.size() + m_ports.size());
    const auto sclk_of = [](uint32_t id) { return static_cast<int>(id & 0x7fffffffu); };
    const auto is_gid = [](uint32_t id) { return id != s_no_id && (id & 0x80000000u) != 0; };
    // Copies a value, renumbering a port for the target; false drops it.
    const auto copy_value = [&](int value, int &out) {
        if (is_route_element_value(value) || value == -1)
        {
            out = value;
            return true;
        }
        if (value < 0 || value >= static_cast<int>(m_ports.size()))
            return false;
        const CDB_RE_PORT_INFO &p = m_ports[static_cast<size_t>(value)];
        const int atom = target.get_atom_number(get_atom_of_number(p.atom_id));
        if (atom == -1)
            return false;
        out = target.add_term_port(atom, p.port_type, p.term_index);
        return true;
    };
    // Copies the subtree of from as a new net, leaving out subtrees at
    // others' SCLKs when cut is set. copies[n] holds the copy of n while its
    // children are made.
    std::vector<int> copies;
    const auto copy_subtree = [&](int from, bool cut) {
        if (copies.size() != static_cast<size_t>(m_tree.size()))
            copies.assign(static_cast<size_t>(m_tree.size()), -1);
        visit_preorder(m_tree, from, [&](int n) {
            const uint32_t id = get_id(n);
            if (cut && is_gid(id) && others_sclks.count(sclk_of(id)) != 0)
                return false;
            int value = 0;
            if (!copy_value(m_tree.value(n), value))
                return false;
            const int parent = n == from ? -1 : copies[static_cast<size_t>(m_tree.node(n).parent)];
            copies[static_cast<size_t>(n)] =
                parent == -1 ? target.m_tree.add_root(value) : target.m_tree.add_child(parent, value);
            return true;
        });
    };
    for (int root : m_tree.roots())
    {
        const int v = m_tree.value(root);
        const bool port_root = !is_route_element_value(v) && v >= 0 && v < static_cast<int>(m_ports.size());
        const CDB_ATOM_NODE *driver =
            port_root ? get_atom_of_number(m_ports[static_cast<size_t>(v)].atom_id) : nullptr;
        // The netlist's own node list holds exactly the atoms made in it.
        if (driver != nullptr && driver->get_parent_netlist() == &netlist)
        {
            copy_subtree(root, true);
            continue;
        }
        visit_preorder(m_tree, root, [&](int n) {
            const uint32_t id = get_id(n);
            if (!is_gid(id))
                return true;
            if (own_sclks.count(sclk_of(id)) != 0)
                copy_subtree(n, false);
            else if (clock_path_ids.count(id) != 0)
                target.m_tree.add_root(static_cast<int>(id));
            return true;
        });
    }
}

bool CDB_RE_ROUTING_INI::debug_mode() { return cfg_is_on("cdb_re_routing_debug", false); }
