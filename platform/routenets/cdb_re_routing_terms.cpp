// Terminal lookups over a routing's port table, and the partition cut.
#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "routenets/cdb_re_routing.h"
#include "switchreader/switchreader.h"

int CDB_RE_ROUTING::add_term_port(int atom_number, int port_type, int term_index)
{
    m_ports.push_back({atom_number, port_type, term_index});
    return static_cast<int>(m_ports.size()) - 1;
}

namespace
{
// The least prime at or above n (at least 17).
size_t prime_at_least(size_t n)
{
    for (n = n < 17 ? 17 : n | 1;; n += 2)
    {
        bool prime = true;
        for (size_t d = 3; d * d <= n && prime; d += 2)
            prime = n % d != 0;
        if (prime)
            return n;
    }
}

// An atom's home slot: its address in 16-byte steps modulo the prime slot
// count. Atoms made one after the other sit a few slots apart, so a walk
// over them in order reads the table nearly in order.
size_t atom_home(const CDB_ATOM_NODE *atom, size_t slots)
{
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(atom) >> 4) % slots;
}

// A direct table over a range of ids pays when the range is at most a few
// times the number of entries.
bool dense_enough(int64_t span, size_t entries) { return span <= static_cast<int64_t>(entries) * 4 + 1024; }
} // namespace

void CDB_RE_ROUTING::attach_atom_netlist(const CDB_ATOM_NETLIST *netlist, CDB_TRAVERSE traverse)
{
    m_atom_netlist = netlist;
    m_bound_atoms.clear();
    m_number_by_id.clear();
    m_id_repeats.clear();
    m_id_repeats_complete = false;
    m_atom_slots.clear();
    m_atom_numbers_built.set(false);
    m_atoms_distinct = false;
    m_atom_slots_built.set(false);
    if (netlist == nullptr)
        return;
    // The list as CDB_ATOM_NETLIST::cnodes makes it, in room of its own kind.
    const std::vector<CDB_ATOM_NETLIST::NODE_RUN> runs = netlist->node_runs(traverse);
    size_t total = 0;
    for (const CDB_ATOM_NETLIST::NODE_RUN &run : runs)
        total += run.size();
    m_bound_atoms.reserve(total);
    for (const CDB_ATOM_NETLIST::NODE_RUN &run : runs)
        m_bound_atoms.insert(m_bound_atoms.end(), run.begin(), run.end());
}

void CDB_RE_ROUTING::set_atom_numbers(const LARGE_ARRAY<int32_t> &ids) const
{
    m_atoms_distinct = false;
    int64_t low = ids.empty() ? 0 : ids.front();
    int64_t high = low;
    for (const int32_t id : ids)
    {
        low = std::min<int64_t>(low, id);
        high = std::max<int64_t>(high, id);
    }
    if (!ids.empty() && dense_enough(high - low + 1, ids.size()))
    {
        m_first_atom_id = low;
        m_number_by_id.assign(static_cast<size_t>(high - low + 1), -1);
        // An id held twice keeps its first atom; the others are found by
        // address: in a short list of them by address while they are few
        // (netlists made apart number their atoms from the same id), else in
        // the table of every atom by address.
        m_id_repeats.clear();
        bool few = true;
        for (size_t k = 0; k < ids.size(); ++k)
        {
            int &slot = m_number_by_id[static_cast<size_t>(ids[k] - low)];
            if (slot == -1)
                slot = static_cast<int>(k);
            else if (few && m_id_repeats.size() < s_max_id_repeats)
                m_id_repeats.push_back({m_bound_atoms[k], static_cast<int>(k)});
            else
                few = false;
        }
        if (few)
        {
            // An atom listed twice keeps its first number: the sort is stable.
            std::stable_sort(m_id_repeats.begin(), m_id_repeats.end(),
                             [](const ATOM_SLOT &a, const ATOM_SLOT &b) { return std::less<>()(a.atom, b.atom); });
            m_id_repeats_complete = true;
            // An atom listed twice is a repeat of its own id: found in the
            // table by id, or beside itself in the sorted list.
            m_atoms_distinct = true;
            for (size_t r = 0; r < m_id_repeats.size() && m_atoms_distinct; ++r)
            {
                const CDB_ATOM_NODE *atom = m_id_repeats[r].atom;
                const int first = m_number_by_id[static_cast<size_t>(ids[static_cast<size_t>(m_id_repeats[r].number)] - low)];
                m_atoms_distinct = m_bound_atoms[static_cast<size_t>(first)] != atom &&
                                   (r == 0 || m_id_repeats[r - 1].atom != atom);
            }
        }
        else
        {
            m_id_repeats.clear();
            m_id_repeats_complete = false;
        }
    }
    m_atom_numbers_built.set(true);
}

void CDB_RE_ROUTING::build_atom_numbers() const
{
    const std::lock_guard<std::mutex> lock(m_lookup_lock.mutex);
    if (m_atom_numbers_built.get())
        return;
    LARGE_ARRAY<int32_t> ids(m_bound_atoms.size());
    for (size_t k = 0; k < ids.size(); ++k)
        ids[k] = m_bound_atoms[k]->get_id();
    set_atom_numbers(ids);
}

void CDB_RE_ROUTING::build_atom_slots() const
{
    const std::lock_guard<std::mutex> lock(m_lookup_lock.mutex);
    if (m_atom_slots_built.get())
        return;
    const size_t slots = prime_at_least(m_bound_atoms.size() * 2);
    m_atom_slots.assign(slots, ATOM_SLOT{});
    for (size_t k = 0; k < m_bound_atoms.size(); ++k)
    {
        const CDB_ATOM_NODE *atom = m_bound_atoms[k];
        size_t i = atom_home(atom, slots);
        while (m_atom_slots[i].atom != nullptr && m_atom_slots[i].atom != atom)
            i = i + 1 == slots ? 0 : i + 1;
        // An atom listed twice keeps its first number.
        if (m_atom_slots[i].atom == nullptr)
            m_atom_slots[i] = {atom, static_cast<int>(k)};
    }
    m_atom_slots_built.set(true);
}

int CDB_RE_ROUTING::get_atom_number(const CDB_ATOM_NODE *node) const
{
    if (!m_atom_numbers_built.get())
        build_atom_numbers();
    if (node == nullptr)
        return -1;
    if (!m_number_by_id.empty())
    {
        const int64_t at = static_cast<int64_t>(node->get_id()) - m_first_atom_id;
        if (at >= 0 && at < static_cast<int64_t>(m_number_by_id.size()))
        {
            const int k = m_number_by_id[static_cast<size_t>(at)];
            if (k >= 0 && m_bound_atoms[static_cast<size_t>(k)] == node)
                return k;
        }
        if (m_id_repeats_complete)
        {
            const auto it = std::lower_bound(
                m_id_repeats.begin(), m_id_repeats.end(), node,
                [](const ATOM_SLOT &a, const CDB_ATOM_NODE *b) { return std::less<>()(a.atom, b); });
            if (it != m_id_repeats.end() && it->atom == node)
                return it->number;
        }
    }
    if (!m_atom_slots_built.get())
        build_atom_slots();
    const size_t slots = m_atom_slots.size();
    for (size_t i = atom_home(node, slots); m_atom_slots[i].atom != nullptr; i = i + 1 == slots ? 0 : i + 1)
    {
        if (m_atom_slots[i].atom == node)
            return m_atom_slots[i].number;
    }
    return -1;
}

void CDB_RE_ROUTING::build_lookup_tables(const RUN_PARTS &run_parts) const
{
    if (!run_parts)
    {
        if (!m_atom_numbers_built.get())
            build_atom_numbers();
        if (m_port_index_stamp.get() != port_index_stamp())
            index_port_nodes();
        return;
    }
    // The parts only read the routing and the atoms; what they make is put
    // in place under the lock, unless a look-up made it meanwhile.
    const bool numbers = !m_atom_numbers_built.get();
    const uint64_t stamp = port_index_stamp();
    const bool ports = m_port_index_stamp.get() != stamp;
    constexpr size_t block = 32768;
    const size_t blocks = numbers ? (m_bound_atoms.size() + block - 1) / block : 0;
    LARGE_ARRAY<int32_t> ids(numbers ? m_bound_atoms.size() : 0);
    PORT_INDEX index;
    run_parts(blocks + (ports ? 1 : 0), [&](size_t part) {
        if (part == blocks)
        {
            index = make_port_index();
            return;
        }
        const size_t end = std::min(ids.size(), (part + 1) * block);
        for (size_t k = part * block; k < end; ++k)
            ids[k] = m_bound_atoms[k]->get_id();
    });
    const std::lock_guard<std::mutex> lock(m_lookup_lock.mutex);
    if (numbers && !m_atom_numbers_built.get())
        set_atom_numbers(ids);
    if (ports && m_port_index_stamp.get() != stamp)
        set_port_index(std::move(index), stamp);
}

CDB_RE_ROUTING::LOOKUP_VIEW CDB_RE_ROUTING::make_lookup_view() const
{
    build_lookup_tables();
    LOOKUP_VIEW view;
    view.m_routing = this;
    view.m_atoms = m_bound_atoms.data();
    view.m_hinted_atoms = m_atoms_distinct ? m_bound_atoms.size() : 0;
    if (!m_port_atom_start.empty())
    {
        view.m_atom_start = m_port_atom_start.data();
        view.m_first_port_atom = m_first_port_atom;
        view.m_port_atoms = m_port_atom_start.size() - 1;
        view.m_keys = m_port_keys.data();
        view.m_nodes = m_port_node_list.data();
    }
    return view;
}

const CDB_ATOM_NODE *CDB_RE_ROUTING::get_atom_of_number(int number) const
{
    if (number < 0 || number >= static_cast<int>(m_bound_atoms.size()))
        return nullptr;
    return m_bound_atoms[static_cast<size_t>(number)];
}

void CDB_RE_ROUTING::index_port_nodes() const
{
    const std::lock_guard<std::mutex> lock(m_lookup_lock.mutex);
    const uint64_t stamp = port_index_stamp();
    if (m_port_index_stamp.get() != stamp)
        set_port_index(make_port_index(), stamp);
}

void CDB_RE_ROUTING::set_port_index(PORT_INDEX &&index, uint64_t stamp) const
{
    m_port_keys = std::move(index.keys);
    m_port_node_list = std::move(index.nodes);
    m_first_port_atom = index.first_atom;
    m_port_atom_start = std::move(index.atom_start);
    m_gid_low = index.gid_low;
    m_gid_high = index.gid_high;
    m_port_index_stamp.set(stamp);
}

bool CDB_RE_ROUTING::get_gid_range(int64_t &low, int64_t &high) const
{
    if (m_port_index_stamp.get() != port_index_stamp())
        index_port_nodes();
    low = m_gid_low;
    high = m_gid_high;
    return low <= high;
}

CDB_RE_ROUTING::PORT_INDEX CDB_RE_ROUTING::make_port_index() const
{
    PORT_INDEX index;
    // The port-table entry of a live port node, or null.
    const auto port_of = [this](int n) -> const CDB_RE_PORT_INFO * {
        const int v = m_tree.value(n);
        if (!m_tree.is_live(n) || is_route_element_value(v) || v < 0 || v >= static_cast<int>(m_ports.size()))
            return nullptr;
        return &m_ports[static_cast<size_t>(v)];
    };
    const auto key_less = [](const TERM_KEY &a, const TERM_KEY &b) {
        return std::tie(a.atom, a.port_type, a.term_index) < std::tie(b.atom, b.port_type, b.term_index);
    };
    size_t count = 0;
    // The atoms' span, read only where a port node was counted.
    int64_t low = std::numeric_limits<int64_t>::max();
    int64_t high = std::numeric_limits<int64_t>::min();
    // Ports that name atoms of the bound list (numbers below its size) are
    // counted by atom on the same read, in a table over every number that
    // is then cut to the atoms' span: the forest is read twice, not three
    // times. Not where the list is far longer than the port table (a table
    // that few atoms would fill), nor where an atom lies outside the list.
    const size_t bound = m_bound_atoms.size();
    const bool count_first = bound != 0 && bound <= m_ports.size() * 4 + 1024;
    LARGE_ARRAY<int> counts;
    if (count_first)
        counts.assign(bound + 1, 0);
    bool outside = false;
    // Whether an atom has two port nodes or more, seen as they are counted:
    // where none has, no atom's run is left to sort.
    bool shared_atom = false;
    // The route elements' ids are spanned on the same read.
    int64_t gid_low = std::numeric_limits<int64_t>::max();
    int64_t gid_high = std::numeric_limits<int64_t>::min();
    // Both reads hold the forest's and the port table's bounds in locals.
    const int node_count = m_tree.size();
    const TREE::NODE *const forest = node_count != 0 ? &m_tree.node(0) : nullptr;
    const int port_count = static_cast<int>(m_ports.size());
    const CDB_RE_PORT_INFO *const ports = m_ports.data();
    const bool any_deleted = m_tree.deleted_count() != 0;
    for (int n = 0; n < node_count; ++n)
    {
        if (any_deleted && !m_tree.is_live(n))
            continue;
        const int v = forest[n].value;
        if (is_route_element_value(v))
        {
            const int64_t gid = static_cast<uint32_t>(v) & 0x7fffffffu;
            gid_low = std::min(gid_low, gid);
            gid_high = std::max(gid_high, gid);
            continue;
        }
        if (v < 0 || v >= port_count)
            continue;
        const CDB_RE_PORT_INFO *p = &ports[v];
        low = std::min<int64_t>(low, p->atom_id);
        high = std::max<int64_t>(high, p->atom_id);
        ++count;
        if (count_first)
        {
            if (static_cast<size_t>(p->atom_id) < bound)
                shared_atom |= counts[static_cast<size_t>(p->atom_id) + 1]++ != 0;
            else
                outside = true;
        }
    }
    if (gid_low <= gid_high)
    {
        index.gid_low = gid_low;
        index.gid_high = gid_high;
    }
    LARGE_ARRAY<TERM_KEY> &keys = index.keys;
    LARGE_ARRAY<int> &nodes = index.nodes;
    keys.resize(count);
    nodes.resize(count);
    if (count != 0 && dense_enough(high - low + 1, count))
    {
        // Counting sort by atom, each port node put straight into its place
        // in node order (the forest is read again rather than a list of the
        // port nodes made); an atom's few terminals are then put in order.
        index.first_atom = low;
        LARGE_ARRAY<int> &atom_start = index.atom_start;
        if (count_first && !outside)
        {
            // The counts of [low, high], after the zero of the number below.
            std::copy(counts.begin() + low, counts.begin() + high + 2, counts.begin());
            counts.resize(static_cast<size_t>(high - low + 2));
            atom_start = std::move(counts);
        }
        else
        {
            atom_start.assign(static_cast<size_t>(high - low + 2), 0);
            for (int n = 0; n < m_tree.size(); ++n)
            {
                if (const CDB_RE_PORT_INFO *p = port_of(n))
                    shared_atom |= atom_start[static_cast<size_t>(p->atom_id - low + 1)]++ != 0;
            }
        }
        for (size_t a = 1; a < atom_start.size(); ++a)
            atom_start[a] += atom_start[a - 1];
        // Each atom's start moves to its end as its nodes are placed, and
        // back by one atom after.
        int *const start = atom_start.data();
        TERM_KEY *const key_at = keys.data();
        int *const node_at = nodes.data();
        for (int n = 0; n < node_count; ++n)
        {
            // A route element's value, bit 31 set, and -1 are out of the
            // port table's range as unsigned.
            const int v = forest[n].value;
            if (static_cast<unsigned>(v) >= static_cast<unsigned>(port_count) || (any_deleted && !m_tree.is_live(n)))
                continue;
            const CDB_RE_PORT_INFO &p = ports[v];
            const size_t at = static_cast<size_t>(start[p.atom_id - low]++);
            key_at[at] = {p.atom_id, p.port_type, p.term_index};
            node_at[at] = n;
        }
        std::copy_backward(atom_start.begin(), atom_start.end() - 1, atom_start.end());
        atom_start[0] = 0;
        if (!shared_atom)
            return index;
        std::vector<std::pair<TERM_KEY, int>> run;
        for (size_t a = 0; a + 1 < atom_start.size(); ++a)
        {
            const size_t first = static_cast<size_t>(atom_start[a]);
            const size_t last = static_cast<size_t>(atom_start[a + 1]);
            if (last - first < 2)
                continue;
            run.clear();
            for (size_t k = first; k < last; ++k)
                run.emplace_back(keys[k], nodes[k]);
            std::stable_sort(run.begin(), run.end(),
                             [&](const auto &x, const auto &y) { return key_less(x.first, y.first); });
            for (size_t k = first; k < last; ++k)
                std::tie(keys[k], nodes[k]) = run[k - first];
        }
        return index;
    }
    LARGE_ARRAY<TERM_KEY> port_keys(count);
    LARGE_ARRAY<int> port_nodes(count);
    size_t at = 0;
    for (int n = 0; n < m_tree.size(); ++n)
    {
        if (const CDB_RE_PORT_INFO *p = port_of(n))
        {
            port_keys[at] = {p->atom_id, p->port_type, p->term_index};
            port_nodes[at++] = n;
        }
    }
    LARGE_ARRAY<size_t> order(count);
    for (size_t k = 0; k < count; ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return key_less(port_keys[x], port_keys[y]); });
    for (size_t k = 0; k < count; ++k)
    {
        keys[k] = port_keys[order[k]];
        nodes[k] = port_nodes[order[k]];
    }
    return index;
}

std::span<const int> CDB_RE_ROUTING::find_port_nodes(const TERM_KEY &key) const
{
    if (m_port_index_stamp.get() != port_index_stamp())
        index_port_nodes();
    size_t first = 0;
    size_t last = m_port_keys.size();
    if (!m_port_atom_start.empty())
    {
        const int64_t at = static_cast<int64_t>(key.atom) - m_first_port_atom;
        if (at < 0 || at + 1 >= static_cast<int64_t>(m_port_atom_start.size()))
            return {};
        first = static_cast<size_t>(m_port_atom_start[static_cast<size_t>(at)]);
        last = static_cast<size_t>(m_port_atom_start[static_cast<size_t>(at) + 1]);
    }
    // An atom of one port node, the usual sink, needs no search.
    if (last - first == 1)
    {
        if (!(m_port_keys[first] == key))
            return {};
        return {m_port_node_list.data() + first, 1};
    }
    // The run of the atom holds its few terminals in order: a short scan,
    // or a binary search over the whole list without the atom table.
    const auto less = [](const TERM_KEY &a, const TERM_KEY &b) {
        return std::tie(a.atom, a.port_type, a.term_index) < std::tie(b.atom, b.port_type, b.term_index);
    };
    const auto begin = m_port_keys.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = m_port_keys.begin() + static_cast<std::ptrdiff_t>(last);
    const auto lo = std::lower_bound(begin, end, key, less);
    auto hi = lo;
    while (hi != end && *hi == key)
        ++hi;
    if (lo == hi)
        return {};
    return {m_port_node_list.data() + (lo - m_port_keys.begin()), static_cast<size_t>(hi - lo)};
}

std::span<const int> CDB_RE_ROUTING::find_sink_elements(const CDB_ATOM_ITERM *iterm,
                                                        const CDB_ATOM_LOGICAL_PORT &port) const
{
    if (m_atom_netlist == nullptr)
        MSG_INTERNAL_ERROR::report("m_atom_netlist", "CDB_RE_ROUTING", __FILE__, __LINE__);
    if (iterm == nullptr || !(CDB_ATOM_LOGICAL_PORT::of(*iterm) == port))
        return {};
    const CDB_ATOM_NODE *atom = iterm->get_atom();
    // The usual sink, read here without the two calls: an atom that the
    // table by id answers, in a dense port index as made for the routing as
    // it is, with one port node.
    if (atom != nullptr && m_atom_numbers_built.get() && m_port_index_stamp.get() == port_index_stamp() &&
        !m_number_by_id.empty() && !m_port_atom_start.empty())
    {
        const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(atom->get_id()) - m_first_atom_id);
        if (at < m_number_by_id.size())
        {
            const int k = m_number_by_id[static_cast<size_t>(at)];
            if (k >= 0 && m_bound_atoms[static_cast<size_t>(k)] == atom)
            {
                const int64_t a = static_cast<int64_t>(k) - m_first_port_atom;
                if (a < 0 || a + 1 >= static_cast<int64_t>(m_port_atom_start.size()))
                    return {};
                const size_t first = static_cast<size_t>(m_port_atom_start[static_cast<size_t>(a)]);
                const size_t last = static_cast<size_t>(m_port_atom_start[static_cast<size_t>(a) + 1]);
                if (last - first == 1)
                {
                    const TERM_KEY &key = m_port_keys[first];
                    if (key.port_type != port.port_type || key.term_index != port.index)
                        return {};
                    return {m_port_node_list.data() + first, 1};
                }
            }
        }
    }
    return find_port_nodes({get_atom_number(atom), port.port_type, port.index});
}

std::vector<int> CDB_RE_ROUTING::get_sink_elements(const CDB_ATOM_ITERM *iterm, const CDB_ATOM_LOGICAL_PORT &port) const
{
    const std::span<const int> nodes = find_sink_elements(iterm, port);
    return std::vector<int>(nodes.begin(), nodes.end());
}

int CDB_RE_ROUTING::get_source_element(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_LOGICAL_PORT &port) const
{
    if (m_atom_netlist == nullptr)
        MSG_INTERNAL_ERROR::report("m_atom_netlist", "CDB_RE_ROUTING", __FILE__, __LINE__);
    if (oterm == nullptr || !(CDB_ATOM_LOGICAL_PORT::of(*oterm) == port))
        return -1;
    const std::span<const int> nodes = find_port_nodes(
        {get_atom_number(oterm->get_atom()), DB_INPUT_PORT_TYPE_COUNT + port.port_type, port.index});
    return nodes.empty() ? -1 : nodes.front();
}

void CDB_RE_ROUTING::extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target,
                                       const ID_SET &clock_path_ids, const SCLK_SET &others_sclks,
                                       const SCLK_SET &own_sclks) const
{
    target.m_cut_clock_path_ids = clock_path_ids;
    target.m_cut_others_sclks = others_sclks;
    target.m_cut_own_sclks = own_sclks;
    cut_into(netlist, target, {});
}

void CDB_RE_ROUTING::extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target,
                                       ID_SET &&clock_path_ids, SCLK_SET &&others_sclks, SCLK_SET &&own_sclks) const
{
    extract_partition(netlist, target, std::move(clock_path_ids), std::move(others_sclks), std::move(own_sclks),
                      ID_MARKS{});
}

void CDB_RE_ROUTING::extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target,
                                       ID_SET &&clock_path_ids, SCLK_SET &&others_sclks, SCLK_SET &&own_sclks,
                                       const ID_MARKS &marks) const
{
    target.m_cut_clock_path_ids = std::move(clock_path_ids);
    target.m_cut_others_sclks = std::move(others_sclks);
    target.m_cut_own_sclks = std::move(own_sclks);
    cut_into(netlist, target, marks);
}

// The cut with the sets the target keeps.
void CDB_RE_ROUTING::cut_into(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target, const ID_MARKS &marks) const
{
    const ID_SET &clock_path_ids = target.m_cut_clock_path_ids;
    const SCLK_SET &others_sclks = target.m_cut_others_sclks;
    const SCLK_SET &own_sclks = target.m_cut_own_sclks;
    // At most the whole port table and forest are copied: the copy then
    // moves no node. An empty target starts from the room a large routing
    // left when it went, whose pages are faulted in already.
    if (target.m_tree.size() == 0 && target.m_ports.empty() && m_tree.size() >= s_kept_room_nodes)
        take_kept_room(target.m_tree, target.m_ports);
    target.m_ports.reserve(target.m_ports.size() + m_ports.size());
    target.m_tree.reserve(target.m_tree.size() + m_tree.size());
    const auto sclk_of = [](uint32_t id) { return static_cast<int>(id & 0x7fffffffu); };
    const auto is_gid = [](uint32_t id) { return id != s_no_id && (id & 0x80000000u) != 0; };
    // A target bound to the same atom list (the top partition's netlist,
    // which the flat routing is bound to as well) keeps every number; one
    // bound to a run of it (a child partition's netlist, which the
    // flattened list holds where its black box stands) moves the numbers
    // in the run by where the run starts. Neither reads an atom. A port's
    // number is its atom's first place in the list, so that within the run
    // it is the atom's first place in the target's list as well.
    const int bound = static_cast<int>(m_bound_atoms.size());
    const int run = static_cast<int>(target.m_bound_atoms.size());
    int run_first = -1;
    if (target.m_bound_atoms == m_bound_atoms)
        run_first = 0;
    else if (run != 0 && run < bound)
    {
        const int first = get_atom_number(target.m_bound_atoms.front());
        if (first >= 0 && first <= bound - run &&
            std::equal(target.m_bound_atoms.begin(), target.m_bound_atoms.end(), m_bound_atoms.begin() + first))
            run_first = first;
    }
    const auto target_number = [&](int number) {
        if (run_first >= 0 && number >= run_first && number < run_first + run)
            return number - run_first;
        if (run_first == 0 && run == bound)
            return -1;
        return target.get_atom_number(get_atom_of_number(number));
    };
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
        const int atom = target_number(p.atom_id);
        if (atom == -1)
            return false;
        target.m_ports.push_back({atom, p.port_type, p.term_index});
        out = static_cast<int>(target.m_ports.size()) - 1;
        return true;
    };
    // Copies the subtree of from as a new net, leaving out subtrees at
    // others' SCLKs when cut is set: the pre-order walk of visit_preorder,
    // written out here so that a node's copy is no call. walk_path holds the
    // path down to the node visited, copies the copy of each node on it.
    std::vector<int> path;
    std::vector<int> copies;
    const bool any_deleted = m_tree.deleted_count() != 0;
    const auto first_live = [this, any_deleted](int i) {
        while (any_deleted && i != -1 && !m_tree.is_live(i))
            i = m_tree.node(i).next_sibling;
        return i;
    };
    // A subtree copied whole (no SCLK left out, no node deleted): the walk
    // goes up by the parent links of the forest and of the copy, so that a
    // node's copy costs its value, its port and its link, with no path or
    // copies kept (the top partition's one net of the whole clock tree).
    // A port of the run keeps its place in the run; the bounds are held
    // here, where the target's appends would make the compiler read them
    // again for every port.
    const auto copy_whole_subtree = [&](int from) {
        const CDB_RE_PORT_INFO *const ports = m_ports.data();
        const int port_count = static_cast<int>(m_ports.size());
        const int run_low = run_first;
        const int run_high = run_first >= 0 ? run_first + run : -1;
        int n = from;
        int copy_parent = -1;
        while (true)
        {
            const TREE::NODE &node = m_tree.node(n);
            int value = node.value;
            bool copied = true;
            if (!is_route_element_value(value) && value != -1)
            {
                copied = false;
                if (value >= 0 && value < port_count)
                {
                    const CDB_RE_PORT_INFO &p = ports[value];
                    const int atom =
                        p.atom_id >= run_low && p.atom_id < run_high ? p.atom_id - run_low : target_number(p.atom_id);
                    if (atom != -1)
                    {
                        target.m_ports.push_back({atom, p.port_type, p.term_index});
                        value = static_cast<int>(target.m_ports.size()) - 1;
                        copied = true;
                    }
                }
            }
            if (copied)
            {
                const int copy =
                    n == from ? target.m_tree.add_root(value) : target.m_tree.add_child(copy_parent, value);
                if (node.first_child != -1)
                {
                    copy_parent = copy;
                    n = node.first_child;
                    continue;
                }
            }
            // On to the next sibling of the node or of its nearest ancestor
            // below from; the copy's parent follows up.
            while (true)
            {
                if (n == from)
                    return;
                const TREE::NODE &at = m_tree.node(n);
                if (at.next_sibling != -1)
                {
                    n = at.next_sibling;
                    break;
                }
                n = at.parent;
                if (n != from)
                    copy_parent = target.m_tree.node(copy_parent).parent;
            }
        }
    };
    const auto copy_subtree = [&](int from, bool cut, std::vector<int> &walk_path) {
        walk_path.clear();
        if (!m_tree.is_live(from))
            return;
        const bool leave_out = cut && !others_sclks.empty();
        if (!leave_out && !any_deleted)
        {
            copy_whole_subtree(from);
            return;
        }
        int n = from;
        while (true)
        {
            const int v = m_tree.value(n);
            const uint32_t id = static_cast<uint32_t>(v);
            int value = 0;
            if (!(leave_out && is_gid(id) && others_sclks.count(sclk_of(id)) != 0) && copy_value(v, value))
            {
                const size_t depth = walk_path.size();
                const int copy = depth == 0 ? target.m_tree.add_root(value)
                                            : target.m_tree.add_child(copies[depth - 1], value);
                if (copies.size() <= depth)
                    copies.resize(depth + 1);
                copies[depth] = copy;
                const int c = first_live(m_tree.node(n).first_child);
                if (c != -1)
                {
                    walk_path.push_back(n);
                    n = c;
                    continue;
                }
            }
            // On to the next live sibling of the node or of its nearest
            // ancestor below from.
            while (true)
            {
                if (walk_path.empty())
                    return;
                const int s = first_live(m_tree.node(n).next_sibling);
                if (s != -1)
                {
                    n = s;
                    break;
                }
                n = walk_path.back();
                walk_path.pop_back();
            }
        }
    };
    std::vector<int> inner_path;
    const bool any_own = !own_sclks.empty();
    // Whether a gid is among the clock path ids: its mark where the marks
    // reach it, else the set's answer.
    const uint8_t *const mark_bytes = marks.bytes;
    const int64_t mark_first = marks.first;
    const uint64_t mark_count = mark_bytes != nullptr ? marks.size : 0;
    const uint8_t mark_mask = marks.mask;
    const auto on_clock_path = [&](uint32_t id) {
        const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(id & 0x7fffffffu) - mark_first);
        if (at < mark_count)
            return (mark_bytes[at] & mark_mask) != 0;
        return clock_path_ids.count(id) != 0;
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
            copy_subtree(root, true, path);
            continue;
        }
        // Every node is visited in pre-order (the walk of visit_preorder,
        // written out), going back up by the parent links: a node reached
        // by its parent's child and sibling links has that parent as its
        // parent, so no path is kept.
        for (int n = root;;)
        {
            const TREE::NODE &node = m_tree.node(n);
            const uint32_t id = static_cast<uint32_t>(node.value);
            if (is_gid(id))
            {
                if (any_own && own_sclks.count(sclk_of(id)) != 0)
                    copy_subtree(n, false, inner_path);
                else if (on_clock_path(id))
                    target.m_tree.add_root(static_cast<int>(id));
            }
            const int c = first_live(node.first_child);
            if (c != -1)
            {
                n = c;
                continue;
            }
            int s = -1;
            while (n != root)
            {
                s = first_live(m_tree.node(n).next_sibling);
                if (s != -1)
                    break;
                n = m_tree.node(n).parent;
            }
            if (s == -1)
                break;
            n = s;
        }
    }
}

bool CDB_RE_ROUTING_INI::debug_mode() { return cfg_is_on("cdb_re_routing_debug", false); }
