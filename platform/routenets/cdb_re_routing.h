#pragma once
// Route-element networks of the chip database: the stitched network (route
// elements and atom ports of every net), a chip's routing trees with their
// port table, CRF and BLC route-element networks, and the per-element
// queries of partial-reconfiguration mask generation.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "partcatalog/partcatalog.h"
#include "templatekit/kgl_index_forest.h"
#include "templatekit/ktl_id_remap.h"
#include "templatekit/ktl_offset_array.h"

class DEV_BASIC_INFO;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
struct CDB_ATOM_LOGICAL_PORT;
enum class CDB_TRAVERSE : int;

// Port types of the stitched network: below this count an input atom port
// (a DB_INPUT_PORT_TYPE), from it on an output atom port (the count plus a
// DB_OUTPUT_PORT_TYPE).
constexpr int DB_INPUT_PORT_TYPE_COUNT = 64;

// A node of the stitched network: a route element (port type -1, value its
// gid) or an atom port (value the atom id).
struct CDB_RE_STITCHED_NETWORK_NODE
{
    int value = -1;
    int port_type = -1;

    bool is_route_element() const { return port_type == -1; }
    bool is_input_atom_port() const { return port_type >= 0 && port_type < DB_INPUT_PORT_TYPE_COUNT; }
    bool is_output_atom_port() const { return port_type >= DB_INPUT_PORT_TYPE_COUNT; }
};

using CDB_RE_STITCHED_NETWORK = KGL::INDEX_FOREST<int, CDB_RE_STITCHED_NETWORK_NODE>;
// CRF and BLC networks: node values are route-graph node ids.
using CDB_RE_NETWORK = KGL::INDEX_FOREST<int, int>;
using CDB_RE_GLOBAL_NODE_SET = std::set<int>;

// An atom port that a routing tree reaches.
struct CDB_RE_PORT_INFO
{
    int atom_id = -1;
    int port_type = 0;
    // The terminal's position on its atom (CDB_ATOM_LOGICAL_PORT::index).
    int term_index = 0;
    bool is_input_atom_port() const { return port_type >= 0 && port_type < DB_INPUT_PORT_TYPE_COUNT; }
};

// Which elements a text dump of a routing leaves out: those whose id, bit 31
// cleared, is in the set (the cross-partition stubs of a split check).
class CDB_RE_ROUTING_FXPI_SKIP
{
public:
    CDB_RE_ROUTING_FXPI_SKIP() = default;
    explicit CDB_RE_ROUTING_FXPI_SKIP(std::unordered_set<uint32_t> node_ids) : m_node_ids(std::move(node_ids)) {}
    bool skips(uint32_t id_word) const { return m_node_ids.count(id_word & 0x7fffffffu) != 0; }
    size_t size() const { return m_node_ids.size(); }

private:
    std::unordered_set<uint32_t> m_node_ids;
};

// A set of routing ids kept in flat arrays: the values in insertion order,
// and a table from value to position. No allocation per element, so the
// sets of a partition split, which hold an id per clock sink, are filled,
// searched and freed at the cost of a few arrays. Iteration runs in
// insertion order.
//
// Where the values span a range at most a few times their number (the gids
// of one clock tree are made one after the other), the table is an array
// indexed by value less the lowest: 4 bytes a value, read in order, so that
// a set of hundreds of thousands of ids stays in the cache. Values spread
// wider go to an open-addressing hash table, and come back to the array once
// they fill their range again.
template <class T>
class CDB_RE_FLAT_SET
{
public:
    using value_type = T;
    using key_type = T;
    using size_type = size_t;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    CDB_RE_FLAT_SET() = default;
    CDB_RE_FLAT_SET(std::initializer_list<T> values)
    {
        for (T v : values)
            insert(v);
    }

    // The usual insertion, a value within the array with room for it, is
    // done here; the rest (the array or the values grown, the hash table)
    // by insert_elsewhere.
    std::pair<const_iterator, bool> insert(T value)
    {
        const int64_t v = static_cast<int64_t>(value);
        const uint64_t at = static_cast<uint64_t>(v - m_first);
        if (m_hashed || at >= m_pos.size()) [[unlikely]]
            return insert_elsewhere(value);
        int32_t &pos = m_pos[static_cast<size_t>(at)];
        if (pos >= 0)
            return {m_values.begin() + pos, false};
        if (m_values.size() == m_values.capacity()) [[unlikely]]
            return insert_elsewhere(value);
        pos = static_cast<int32_t>(m_values.size());
        m_low = m_values.empty() ? v : std::min(m_low, v);
        m_high = m_values.empty() ? v : std::max(m_high, v);
        m_values.push_back(value);
        return {m_values.end() - 1, true};
    }
    const_iterator find(T value) const
    {
        if (m_values.empty())
            return m_values.end();
        if (!m_hashed)
        {
            const int64_t at = static_cast<int64_t>(value) - m_first;
            if (at < 0 || at >= static_cast<int64_t>(m_pos.size()) || m_pos[static_cast<size_t>(at)] < 0)
                return m_values.end();
            return m_values.begin() + m_pos[static_cast<size_t>(at)];
        }
        for (size_t i = home(value); m_slots[i].pos >= 0; i = (i + 1) & (m_slots.size() - 1))
        {
            if (m_slots[i].value == value)
                return m_values.begin() + m_slots[i].pos;
        }
        return m_values.end();
    }
    size_t count(T value) const { return find(value) == m_values.end() ? 0 : 1; }
    bool contains(T value) const { return count(value) != 0; }
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    void clear()
    {
        m_values.clear();
        m_slots.clear();
        m_pos.clear();
        m_hashed = false;
        m_first = 0;
    }
    void reserve(size_t n)
    {
        if (m_hashed && n * 2 > m_slots.size())
            rehash(n * 2);
        m_values.reserve(n);
    }
    // Room for count values, most of them within [low, high]: an empty set
    // makes its array over the range at once, when the array pays for that
    // count, instead of doubling it as the values come. Values outside the
    // range still go in.
    void reserve_range(T low, T high, size_t count)
    {
        reserve(count);
        if (m_values.empty() && !m_hashed && low <= high &&
            dense_enough(static_cast<int64_t>(low), static_cast<int64_t>(high), count))
        {
            m_pos.assign(static_cast<size_t>(static_cast<int64_t>(high) - static_cast<int64_t>(low) + 1), -1);
            m_first = static_cast<int64_t>(low);
        }
    }
    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }
    // Same elements, whatever the order they came in.
    bool operator==(const CDB_RE_FLAT_SET &other) const
    {
        if (size() != other.size())
            return false;
        for (T v : m_values)
        {
            if (other.count(v) == 0)
                return false;
        }
        return true;
    }

private:
    struct SLOT
    {
        T value{};
        int32_t pos = -1; // -1: a free slot
    };
    std::pair<const_iterator, bool> insert_elsewhere(T value)
    {
        const int64_t v = static_cast<int64_t>(value);
        if (m_hashed)
        {
            if ((m_values.size() + 1) * 2 > m_slots.size())
            {
                // The values may have filled their range since they spread.
                if (dense_enough(std::min(m_low, v), std::max(m_high, v), m_values.size() + 1))
                    to_array(std::min(m_low, v), std::max(m_high, v));
                else
                    rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
            }
        }
        else if (v < m_first || v >= m_first + static_cast<int64_t>(m_pos.size()))
        {
            const int64_t low = m_values.empty() ? v : std::min(m_low, v);
            const int64_t high = m_values.empty() ? v : std::max(m_high, v);
            if (dense_enough(low, high, m_values.size() + 1))
                grow_array(low, high);
            else
                rehash(16);
        }
        if (!m_hashed)
        {
            int32_t &pos = m_pos[static_cast<size_t>(v - m_first)];
            if (pos >= 0)
                return {m_values.begin() + pos, false};
            pos = static_cast<int32_t>(m_values.size());
        }
        else
        {
            size_t i = home(value);
            while (m_slots[i].pos >= 0)
            {
                if (m_slots[i].value == value)
                    return {m_values.begin() + m_slots[i].pos, false};
                i = (i + 1) & (m_slots.size() - 1);
            }
            m_slots[i] = {value, static_cast<int32_t>(m_values.size())};
        }
        m_low = m_values.empty() ? v : std::min(m_low, v);
        m_high = m_values.empty() ? v : std::max(m_high, v);
        m_values.push_back(value);
        return {m_values.end() - 1, true};
    }
    // The array pays while the range is at most four times the count.
    static bool dense_enough(int64_t low, int64_t high, size_t count)
    {
        return high - low < static_cast<int64_t>(count) * 4 + 1024;
    }
    // The array over at least [low, high], within T's range.
    void grow_array(int64_t low, int64_t high)
    {
        auto [first, last] = ktl_grown_range(m_first, static_cast<int64_t>(m_pos.size()), low, high);
        first = std::max(first, static_cast<int64_t>(std::numeric_limits<T>::min()));
        last = std::min(last, static_cast<int64_t>(std::numeric_limits<T>::max()));
        // An array made ahead (reserve_range) over a range far from the
        // values is made anew over theirs; grown as values come, an array
        // spans at most about four times their range.
        if (last - first > (high - low) * 8 + 4096)
        {
            to_array(low, high);
            return;
        }
        ktl_reseat(m_pos, m_first, first, last, int32_t{-1});
    }
    void to_array(int64_t low, int64_t high)
    {
        m_hashed = false;
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_pos.assign(static_cast<size_t>(high - low + 1), -1);
        m_first = low;
        for (size_t p = 0; p < m_values.size(); ++p)
            m_pos[static_cast<size_t>(static_cast<int64_t>(m_values[p]) - low)] = static_cast<int32_t>(p);
    }
    // Ids that run in order (the gids of one clock tree) keep together in
    // blocks of 64, eight cache lines of slots read in order, so that
    // filling or searching a run of them reads memory in order instead of a
    // random slot per id; the blocks themselves are spread by Fibonacci
    // hashing (the top bits of the product), so that no long runs form for
    // linear probing to walk through.
    static constexpr int s_block_bits = 6;
    size_t home(T value) const
    {
        const uint32_t v = static_cast<uint32_t>(value);
        // Shifted in two steps, so that a shift of 64 (one block) is 0.
        const size_t block = static_cast<size_t>((((v >> s_block_bits) * 0x9E3779B97F4A7C15ull) >> 1) >> (m_shift - 1));
        return (block << s_block_bits | (v & ((1u << s_block_bits) - 1))) & (m_slots.size() - 1);
    }
    void rehash(size_t slots)
    {
        if (!m_hashed)
        {
            m_hashed = true;
            m_pos.clear();
            m_pos.shrink_to_fit();
            slots = std::max(slots, (m_values.size() + 1) * 2);
        }
        // m_shift leaves the block number: the bits of the slot count less
        // those of a block (a table smaller than a block has one block).
        size_t size = 16;
        m_shift = 64;
        while (size < slots)
        {
            size *= 2;
            if (size > (size_t{1} << s_block_bits))
                --m_shift;
        }
        m_slots.assign(size, SLOT{});
        for (size_t p = 0; p < m_values.size(); ++p)
        {
            size_t i = home(m_values[p]);
            while (m_slots[i].pos >= 0)
                i = (i + 1) & (size - 1);
            m_slots[i] = {m_values[p], static_cast<int32_t>(p)};
        }
    }

    std::vector<T> m_values;
    // The array: the position of value m_first + k at k, -1 for none.
    std::vector<int32_t> m_pos;
    int64_t m_first = 0;
    // The hash table, once the values spread.
    bool m_hashed = false;
    std::vector<SLOT> m_slots;
    int m_shift = 64; // 64 less the bits of the block count
    // The lowest and highest value held (while any is).
    int64_t m_low = 0;
    int64_t m_high = 0;
};

// A chip's routing: trees whose node values are route elements (gid with
// bit 31 set) or indexes into the port table.
class CDB_RE_ROUTING
{
    // A port node's terminal, as the port index sorts them.
    struct TERM_KEY
    {
        int atom;
        int port_type;
        int term_index;
        bool operator==(const TERM_KEY &other) const = default;
    };

public:
    using TREE = KGL::INDEX_FOREST<int, int>;
    using PORT_TABLE = std::vector<CDB_RE_PORT_INFO>;
    static bool is_route_element_value(int value) { return value != -1 && (static_cast<uint32_t>(value) & 0x80000000u); }

    CDB_RE_ROUTING() = default;
    CDB_RE_ROUTING(const CDB_RE_ROUTING &) = default;
    CDB_RE_ROUTING(CDB_RE_ROUTING &&) = default;
    CDB_RE_ROUTING &operator=(const CDB_RE_ROUTING &) = default;
    CDB_RE_ROUTING &operator=(CDB_RE_ROUTING &&) = default;
    // A large forest and its port table leave their room to the next cut.
    ~CDB_RE_ROUTING();

    TREE &tree() { return m_tree; }
    const TREE &tree() const { return m_tree; }
    // Appends a port; answers its index.
    int add_port(int atom_id, int port_type);
    const PORT_TABLE &get_port_info() const { return m_ports; }
    // Whether the node is a port node: its value indexes the port table.
    bool is_input_atom_port(int node) const;

    // Wires used, by routing-graph element (the routing usage report reads
    // these counts).
    void add_used_wires(int element, int count) { m_used[element] += count; }
    int get_used_wires(int element) const
    {
        auto it = m_used.find(element);
        return it == m_used.end() ? 0 : it->second;
    }
    // Every element's wire count, by element.
    const std::map<int, int> &get_used_wire_counts() const { return m_used; }
    bool empty() const { return m_tree.size() == 0 && m_used.empty(); }
    // ---- elements and terminals
    // The value of an element that carries no id.
    static constexpr uint32_t s_no_id = 0xffffffffu;
    using ID_SET = CDB_RE_FLAT_SET<uint32_t>;
    using SCLK_SET = CDB_RE_FLAT_SET<int>;

    // A port whose atom is numbered as in the bound netlist (attach_atom_netlist):
    // port_type below DB_INPUT_PORT_TYPE_COUNT for an input terminal, else the
    // count plus the output port type; term_index the terminal's position.
    int add_term_port(int atom_number, int port_type, int term_index);
    // Whether the forest holds a net.
    bool has_routing() const { return m_tree.get_first_root() != -1; }
    // The id word of an element, as stored.
    uint32_t get_id(int element) const { return static_cast<uint32_t>(m_tree.value(element)); }
    // The next element toward the driver; -1 at the root.
    int get_parent(int element) const { return m_tree.node(element).parent; }
    // The element and its descendants in pre-order.
    std::vector<int> preorder(int element) const { return m_tree.preorder(element); }
    // Binds the port table to the netlist: atoms are numbered by their
    // position in the netlist's node list of that traversal.
    void attach_atom_netlist(const CDB_ATOM_NETLIST *netlist, CDB_TRAVERSE traverse);
    const CDB_ATOM_NETLIST *get_atom_netlist() const { return m_atom_netlist; }
    // The atom's number in the bound netlist, -1 when it is not in it.
    int get_atom_number(const CDB_ATOM_NODE *node) const;
    // The same, tried first at number hint (the number after the last one
    // answered, for atoms asked in the list's order): the usual answer is
    // then one read of the list, once the numbers are made and no atom is
    // listed twice.
    int get_atom_number(const CDB_ATOM_NODE *node, int hint) const
    {
        if (m_atom_numbers_built.get() && m_atoms_distinct && static_cast<size_t>(hint) < m_bound_atoms.size() &&
            node != nullptr && m_bound_atoms[static_cast<size_t>(hint)] == node)
            return hint;
        return get_atom_number(node);
    }
    const CDB_ATOM_NODE *get_atom_of_number(int number) const;
    // The port nodes recorded for the terminal when the port matches the
    // terminal's own; empty otherwise. An internal error without a bound
    // netlist.
    std::vector<int> get_sink_elements(const CDB_ATOM_ITERM *iterm, const CDB_ATOM_LOGICAL_PORT &port) const;
    // The same list without a copy: valid until the routing next changes.
    std::span<const int> find_sink_elements(const CDB_ATOM_ITERM *iterm, const CDB_ATOM_LOGICAL_PORT &port) const;
    // The port nodes of the terminal (port_type, term_index) of the atom
    // numbered number (get_atom_number), as find_sink_elements answers for
    // an input terminal and its own port: the usual one, an atom of one port
    // node in a dense index, read inline.
    std::span<const int> find_port_nodes_of(int number, int port_type, int term_index) const
    {
        if (m_port_index_stamp.get() == port_index_stamp() && !m_port_atom_start.empty())
        {
            // A number below the first wraps to a huge index: the one just
            // below must not wrap a + 1 back to 0.
            const uint64_t a = static_cast<uint64_t>(static_cast<int64_t>(number) - m_first_port_atom);
            if (a >= m_port_atom_start.size() - 1)
                return {};
            const size_t first = static_cast<size_t>(m_port_atom_start[static_cast<size_t>(a)]);
            if (static_cast<size_t>(m_port_atom_start[static_cast<size_t>(a) + 1]) - first == 1)
            {
                const TERM_KEY &key = m_port_keys[first];
                if (key.port_type != port_type || key.term_index != term_index)
                    return {};
                return {m_port_node_list.data() + first, 1};
            }
        }
        return find_port_nodes({number, port_type, term_index});
    }
    // The two look-ups above over plain arrays, for a walk that asks them of
    // many atoms while the routing and its binding stay as they are (a
    // partition split): the tables are made, and found current, once when
    // the view is made, where each call above checks the index again and
    // then reads the routing's members anew. Valid until the routing or its
    // binding next changes.
    class LOOKUP_VIEW
    {
    public:
        // get_atom_number(node, hint).
        int atom_number(const CDB_ATOM_NODE *node, int hint) const
        {
            if (static_cast<size_t>(hint) < m_hinted_atoms && node != nullptr && m_atoms[hint] == node)
                return hint;
            return m_routing->get_atom_number(node);
        }
        // find_port_nodes_of(number, port_type, term_index).
        std::span<const int> port_nodes_of(int number, int port_type, int term_index) const
        {
            if (m_atom_start != nullptr)
            {
                // A number below the first wraps to a huge index.
                const uint64_t a = static_cast<uint64_t>(static_cast<int64_t>(number) - m_first_port_atom);
                if (a >= m_port_atoms)
                    return {};
                const int first = m_atom_start[a];
                if (m_atom_start[a + 1] - first == 1)
                {
                    const TERM_KEY &key = m_keys[first];
                    if (key.port_type != port_type || key.term_index != term_index)
                        return {};
                    return {m_nodes + first, 1};
                }
            }
            return m_routing->find_port_nodes({number, port_type, term_index});
        }

    private:
        friend class CDB_RE_ROUTING;
        const CDB_RE_ROUTING *m_routing = nullptr;
        const CDB_ATOM_NODE *const *m_atoms = nullptr;
        // The bound list's size where its atoms are distinct, else 0: a
        // hint is then never taken.
        size_t m_hinted_atoms = 0;
        // The dense index (null without one): atoms' runs from
        // m_first_port_atom on, m_port_atoms of them.
        const int *m_atom_start = nullptr;
        int64_t m_first_port_atom = 0;
        uint64_t m_port_atoms = 0;
        const TERM_KEY *m_keys = nullptr;
        const int *m_nodes = nullptr;
    };
    LOOKUP_VIEW make_lookup_view() const;
    // The lowest and highest id (bit 31 cleared) of the live route elements,
    // read with the port index; false when there is none.
    bool get_gid_range(int64_t &low, int64_t &high) const;
    // The port node recorded for the terminal (the root of its net), or -1.
    int get_source_element(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_LOGICAL_PORT &port) const;
    // The look-ups above make their tables on first use, and may run on
    // several threads at once while the routing does not change. This makes
    // the tables of the atom numbers and of the port nodes now, so that the
    // look-ups of several threads that follow only read them. run_parts,
    // when given, runs part(0) .. part(count - 1), beside each other where it
    // can, and returns once every one has ended: the atoms' ids, a read from
    // memory each, are then read in blocks beside each other and beside the
    // making of the port index.
    using RUN_PARTS = std::function<void(size_t count, const std::function<void(size_t)> &part)>;
    void build_lookup_tables(const RUN_PARTS &run_parts = nullptr) const;

    // Fills target, which must be bound to the partition's netlist, with the
    // partition's share. The rule: every net whose root is a port of an atom
    // of that netlist (its own node list) is copied, leaving out the subtree
    // of every element whose id, bit 31 cleared, is in others_sclks; from
    // the other nets, each element whose id, bit 31 cleared, is in own_sclks
    // is copied with its subtree as a net of its own, and each element whose
    // id is in clock_path_ids is copied as a net of one element. Ports are
    // renumbered for the target's netlist; a port of an atom outside it is
    // dropped. The target keeps the three sets it was cut with.
    void extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target, const ID_SET &clock_path_ids,
                           const SCLK_SET &others_sclks, const SCLK_SET &own_sclks) const;
    // The same cut, the sets moved into the target instead of copied.
    void extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target, ID_SET &&clock_path_ids,
                           SCLK_SET &&others_sclks, SCLK_SET &&own_sclks) const;
    // Marks of clock_path_ids by gid, kept beside the set by the walk that
    // filled it: a gid g (bit 31 cleared) with first <= g < first + size is
    // in the set exactly when bytes[g - first] & mask; the set answers for
    // the others. The cut then reads a byte for an id instead of the set.
    struct ID_MARKS
    {
        const uint8_t *bytes = nullptr;
        int64_t first = 0;
        size_t size = 0;
        uint8_t mask = 0;
    };
    void extract_partition(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target, ID_SET &&clock_path_ids,
                           SCLK_SET &&others_sclks, SCLK_SET &&own_sclks, const ID_MARKS &marks) const;
    const ID_SET &get_extracted_clock_path_ids() const { return m_cut_clock_path_ids; }
    const SCLK_SET &get_extracted_others_sclks() const { return m_cut_others_sclks; }
    const SCLK_SET &get_extracted_own_sclks() const { return m_cut_own_sclks; }

    // ---- whole routings: load, merge, commit
    // Old atom number to new one.
    using ATOM_ID_MAP = KTL_ID_REMAP;
    // Maps a route-element value (bit 31 set) to the value to use instead.
    using GID_MAP = std::function<int(int)>;
    // Live nodes: the node count less the removed ones.
    int get_size() const { return m_tree.size() - m_tree.deleted_count(); }
    // Renumbers the atoms of the port table; numbers not in the table stay.
    void remap_atom_ids(const ATOM_ID_MAP &remap);
    // Appends the nets of part, element values passed through map and ports
    // renumbered from part's bound netlist to this one's. False, with this
    // routing unchanged, when an element maps to no element, a port's atom
    // is not in this routing's netlist or a value names no port.
    bool merge_partition(const CDB_RE_ROUTING &part, const GID_MAP &map);
    // Drops removed nodes and unreferenced ports; old_to_new, when given,
    // receives each old node's new index (-1 for dropped ones).
    void compress(std::vector<int> *old_to_new = nullptr);
    // Empties the nets, ports and wire counts; the netlist binding stays.
    void clear();
    // Same nets in the same order, ports compared by their terminals.
    bool operator==(const CDB_RE_ROUTING &other) const;
    // The route elements alone (ports stepped over), every sibling list in
    // ascending order of value: equal for routings that differ only in the
    // order of nets and branches or in port numbering.
    CDB_RE_NETWORK get_canonical_unified_network() const;
    // One line per node, indented by depth. skip leaves out the terminals of
    // port nodes.
    void debug_dump(std::ostream &os, bool skip) const;
    // Stored form (the routing model's); read answers false on malformed text,
    // counts above limit or a node value that is neither an element, a port
    // index nor -1, leaving the routing unchanged.
    void write_text(std::ostream &os) const;
    bool read_text(std::istream &is, size_t limit);

    // The routing's own critical section, made with it.
    std::mutex &get_mutex() const { return *m_mutex; }

    // ---- element records in storage order (cdb_re_routing_check.cpp)
    // Slots, free ones (removed elements) included.
    int get_element_count() const { return m_tree.size(); }
    bool is_free_element(int element) const { return !m_tree.is_live(element); }
    // The element that drives this one: its nearest live ancestor, so that a
    // link through removed elements still finds it; -1 for a net's root and
    // for a free or unknown slot.
    int get_driver(int element) const;
    // The port-table entry of an element that stands for an output port of
    // an atom; null for route elements, input ports and free slots.
    const CDB_RE_PORT_INFO *get_output_port(int element) const;
    // The text dump above, leaving out the elements the descriptor names
    // (their subtrees are kept).
    void debug_dump(std::ostream &os, const CDB_RE_ROUTING_FXPI_SKIP &skip) const;

    // ---- hidden entries (cdb_re_routing_hidden.cpp): entries that stand in
    // for others, which walks over the routing's entries step over. An index
    // beyond the hidden set is not hidden. A hidden entry names the entry it
    // stands for by an offset kept for its id, else by the index map.
    static constexpr int16_t s_no_hidden_offset = -32768;
    void set_hidden(int element, bool hidden);
    bool is_hidden(int element) const;
    int get_hidden_set_size() const { return static_cast<int>(m_hidden.size()); }
    void set_hidden_offset(uint32_t id, int16_t offset);
    // s_no_hidden_offset for an id without one.
    int16_t get_hidden_offset(uint32_t id) const;
    void set_index_map_entry(int hidden, int entry);
    // -1 for an index the map lacks.
    int get_index_map_entry(int hidden) const;

private:
    std::vector<bool> m_hidden;
    std::unordered_map<uint32_t, int16_t> m_hidden_offsets;
    std::unordered_map<int, int> m_index_map;

    std::span<const int> find_port_nodes(const TERM_KEY &key) const;
    void index_port_nodes() const;
    // The tables below are made on first use under m_lookup_lock, each
    // published by a flag set last, which a look-up reads before the table:
    // const look-ups on several threads make a table once and otherwise
    // only read. A copy gets a lock of its own and the flags' values.
    template <class T>
    struct PUBLISHED
    {
        std::atomic<T> value;
        explicit PUBLISHED(T v) : value(v) {}
        PUBLISHED(const PUBLISHED &other) : value(other.value.load(std::memory_order_acquire)) {}
        PUBLISHED &operator=(const PUBLISHED &other)
        {
            value.store(other.value.load(std::memory_order_acquire), std::memory_order_release);
            return *this;
        }
        T get() const { return value.load(std::memory_order_acquire); }
        void set(T v) { value.store(v, std::memory_order_release); }
    };
    struct LOOKUP_LOCK
    {
        std::mutex mutex;
        LOOKUP_LOCK() = default;
        LOOKUP_LOCK(const LOOKUP_LOCK &) {}
        LOOKUP_LOCK &operator=(const LOOKUP_LOCK &) { return *this; }
    };
    // The look-up tables of a large routing, made once and kept with it.
    template <class T>
    using LARGE_ARRAY = std::vector<T>;
    struct PORT_INDEX
    {
        LARGE_ARRAY<TERM_KEY> keys;
        LARGE_ARRAY<int> nodes;
        int64_t first_atom = 0;
        LARGE_ARRAY<int> atom_start;
        int64_t gid_low = 0;
        int64_t gid_high = -1;
    };
    // Made from the forest and the port table, which it only reads.
    PORT_INDEX make_port_index() const;
    // These two with m_lookup_lock held.
    void set_port_index(PORT_INDEX &&index, uint64_t stamp) const;
    void set_atom_numbers(const LARGE_ARRAY<int32_t> &ids) const;
    void build_atom_numbers() const;
    void build_atom_slots() const;
    // The sizes of the forest and the port table that an index made now
    // would record; s_no_port_index when none is made.
    static constexpr uint64_t s_no_port_index = ~uint64_t{0};
    uint64_t port_index_stamp() const
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(m_tree.size())) << 32 |
               static_cast<uint32_t>(m_ports.size());
    }
    void forget_port_index() { m_port_index_stamp.set(s_no_port_index); }
    void cut_into(const CDB_ATOM_NETLIST &netlist, CDB_RE_ROUTING &target, const ID_MARKS &marks) const;
    // A cut of a large routing fills fresh pages as large as the forest it
    // copies; faulting them in again for every split costs more than the
    // copy. So the room of a large forest and its port table is kept,
    // within a bound, when its routing goes, and a cut into an empty
    // routing takes it (cdb_re_routing.cpp).
    static constexpr int s_kept_room_nodes = 1 << 16;
    static void keep_room(TREE &tree, PORT_TABLE &ports);
    static void take_kept_room(TREE &tree, PORT_TABLE &ports);

    TREE m_tree;
    PORT_TABLE m_ports;
    std::map<int, int> m_used;
    std::shared_ptr<std::mutex> m_mutex = std::make_shared<std::mutex>();
    const CDB_ATOM_NETLIST *m_atom_netlist = nullptr;
    LARGE_ARRAY<const CDB_ATOM_NODE *> m_bound_atoms;
    // The bound atoms' numbers, made on the first look-up (binding a large
    // netlist whose numbers nobody asks for costs only the list). First by
    // atom id, when the ids are dense: an array read in id order as a walk
    // over the atoms visits them, each answer checked against the bound
    // list, since ids repeat across netlists and may change.
    mutable LARGE_ARRAY<int> m_number_by_id;
    mutable int64_t m_first_atom_id = 0;
    mutable PUBLISHED<bool> m_atom_numbers_built{false};
    // Made with the numbers: whether no atom is listed twice, so that an
    // atom found at a number has its first number there.
    mutable bool m_atoms_distinct = false;
    // Then, for an atom that the array does not answer, by address: open
    // addressing over a prime number of slots, so that atoms made one after
    // the other land close together and no allocation stride clusters them.
    // Made on the first such look-up; no allocation per atom.
    struct ATOM_SLOT
    {
        const CDB_ATOM_NODE *atom = nullptr;
        int number = -1;
    };
    mutable LARGE_ARRAY<ATOM_SLOT> m_atom_slots;
    // The atoms whose id an atom before them in the list holds, by address,
    // when they are few; complete when every such atom is listed.
    static constexpr size_t s_max_id_repeats = 4096;
    mutable std::vector<ATOM_SLOT> m_id_repeats;
    mutable bool m_id_repeats_complete = false;
    mutable PUBLISHED<bool> m_atom_slots_built{false};
    // Port nodes by terminal, rebuilt when the forest has grown: the port
    // nodes sorted by terminal (node order within one), their terminals
    // alongside; when the atom numbers are dense, where each atom's run
    // starts (m_port_atom_start[atom - m_first_port_atom]), else the runs
    // are found by binary search.
    mutable LARGE_ARRAY<TERM_KEY> m_port_keys;
    mutable LARGE_ARRAY<int> m_port_node_list;
    mutable int64_t m_first_port_atom = 0;
    mutable LARGE_ARRAY<int> m_port_atom_start;
    // The live route elements' ids span [m_gid_low, m_gid_high] (empty when
    // low > high), as the forest was when the index was made.
    mutable int64_t m_gid_low = 0;
    mutable int64_t m_gid_high = -1;
    // port_index_stamp() as it was when the index was made.
    mutable PUBLISHED<uint64_t> m_port_index_stamp{s_no_port_index};
    mutable LOOKUP_LOCK m_lookup_lock;
    ID_SET m_cut_clock_path_ids;
    SCLK_SET m_cut_others_sclks;
    SCLK_SET m_cut_own_sclks;
};

// A preserved router slack: the routing node value it belongs to and the
// slack kept for it.
struct CDB_RE_PRESSLACK
{
    int32_t key = 0;
    int64_t slack = 0;
    bool operator==(const CDB_RE_PRESSLACK &) const = default;
};

// Preserved router slacks in the order they were added.
class CDB_RE_PRESSLACK_CONTAINER
{
public:
    void add(const CDB_RE_PRESSLACK &slack) { m_slacks.push_back(slack); }
    size_t size() const { return m_slacks.size(); }
    bool empty() const { return m_slacks.empty(); }
    void clear() { m_slacks.clear(); }
    std::vector<CDB_RE_PRESSLACK>::const_iterator begin() const { return m_slacks.begin(); }
    std::vector<CDB_RE_PRESSLACK>::const_iterator end() const { return m_slacks.end(); }
    bool operator==(const CDB_RE_PRESSLACK_CONTAINER &) const = default;

private:
    std::vector<CDB_RE_PRESSLACK> m_slacks;
};

// Power-supply voltages as the chip keeps them.
using CDB_POWER_SUPPLY_VOLTAGES = std::vector<std::vector<std::vector<int>>>;

class CDB_RE_ROUTING_INI
{
public:
    // INI switch "cdb_re_routing_enabled" (default on).
    static bool use_cdb_re_routing();
    // INI switch "cdb_re_routing_debug" (default off): routing debug lines.
    static bool debug_mode();
};

// Per-element queries of mask generation. Inter-block elements are the
// wire types 287 to 289, 1930 and 1931 and the clock types 311, 318 and 659;
// of these, the clock types are global. FXPI types are 266 and 1929.
class CDB_RE_PR_NODE_QUERIES
{
public:
    static bool is_inter_block_element(int type);
    static bool get_is_node_global(const DEV_BASIC_INFO *basic_info, DEV_FAMILY_ENUM family, int type);
    // "global clock", "inter-block wire" or "local".
    static std::string get_element_category(int type);
    // An inter-block element that no device-clock step claimed.
    static bool is_inter_block_gid(const DEV_BASIC_INFO *basic_info, const CDB_RE_GLOBAL_NODE_SET &global_nodes,
                                   DEV_FAMILY_ENUM family, int type, uint32_t gid);
    static bool is_fxpi_type(int type);
};
