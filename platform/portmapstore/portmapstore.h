#pragma once
// Stand-in of the port-map database: per atom id, the port names the atom
// answers to in the timing and top-level views and where it was placed; and
// the mapping model that stores a partition's port map and location map.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelstore/modelstore.h"
#include "portmapsetup/portmapsetup.h"
#include "templatekit/ktl_id_remap.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class DBCM_DEVICE;
struct FIO_WRITE_FAILURE;

enum U2B2_PORT_MAP_TYPE_ENUM : int
{
    U2B2_PORT_MAP_TYPE_TIMING = 0,
    U2B2_PORT_MAP_TYPE_TOP_LEVEL = 1,
};

struct U2B2_PORT_ENTRY
{
    std::string timing_port;
    std::string top_level_port;
    int32_t location = -1; // the atom's location index; -1 unplaced
    bool operator==(const U2B2_PORT_ENTRY &) const = default;
};

// A terminal as the port-map database knows it: its atom, its side and its
// port type and position on the atom.
struct U2B2_LOGICAL_PORT
{
    int32_t atom_id = -1;
    bool output = false;
    int port_type = 0;
    int index = 0;
    auto operator<=>(const U2B2_LOGICAL_PORT &) const = default;
};

class U2B2_LOGICAL_PORT_FACTORY
{
public:
    static U2B2_LOGICAL_PORT create(const CDB_ATOM_OTERM &oterm);
    static U2B2_LOGICAL_PORT create(const CDB_ATOM_ITERM &iterm);
};

class U2B2_PORT_MAP_DB
{
public:
    using ENTRIES = std::map<int32_t, U2B2_PORT_ENTRY>;
    // Port-map values (top-level port numbers of the device) of a logical
    // port, by type (0 timing, 1 top level), in the order added.
    using VALUES = std::vector<int64_t>;
    using PORT_VALUES = std::map<std::pair<U2B2_LOGICAL_PORT, int>, VALUES>;

    // The values of that type of the port; empty when it has none.
    const VALUES &get(const U2B2_LOGICAL_PORT &port, U2B2_PORT_MAP_TYPE_ENUM type) const;
    void add_value(const U2B2_LOGICAL_PORT &port, U2B2_PORT_MAP_TYPE_ENUM type, int64_t value);
    const PORT_VALUES &port_values() const { return m_values; }

    const ENTRIES &entries() const { return m_entries; }
    void set_entry(int32_t atom_id, U2B2_PORT_ENTRY entry) { m_entries[atom_id] = std::move(entry); }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    void reset()
    {
        m_entries.clear();
        m_values.clear();
    }
    bool operator==(const U2B2_PORT_MAP_DB &) const = default;

    // Adds the other map's entries; an atom in both takes the other's entry
    // (and a port in both the other's values).
    void merge(const U2B2_PORT_MAP_DB &other);
    // Puts into out the entries (and port values) of atoms of the netlist, at
    // every level.
    void filter(const CDB_ATOM_NETLIST &netlist, U2B2_PORT_MAP_DB &out) const;
    // Re-keys the entries and port values by the map; an id the map lacks is
    // dropped when drop_unmapped, kept as it is otherwise.
    void remap_atom_ids(const KTL_ID_REMAP &map, bool drop_unmapped);
    // Each entry takes its atom's location index in the netlist; entries of
    // atoms the netlist lacks keep theirs.
    void relocate_portmap(const CDB_ATOM_NETLIST &netlist);
    // One line per entry in atom order: "<id> <port of the view> @<location>",
    // after a line naming the view and the device's part.
    void debug_dump(std::ostream &out, U2B2_PORT_MAP_TYPE_ENUM view, const DBCM_DEVICE *device) const;
    // The same into the file, followed by the port values of that type:
    // "<atom id> <in|out> <port type> <index>:" and the values, through the
    // replacing writer. False when the file cannot be written (*failure,
    // when given, says why; an old file then stays as it was).
    bool debug_dump(const std::string &file_name, U2B2_PORT_MAP_TYPE_ENUM view, const DBCM_DEVICE *device,
                    FIO_WRITE_FAILURE *failure = nullptr) const;
    // Prints the map's size statistics on the "U2B2" debug channel
    // (portmapstore_stats.cpp).
    void dump_stats() const;

    // Stored form: "ports <n>\n", then per entry "<id> <location> <len>:<timing> <len>:<top>\n";
    // when some port has values, "values <n>\n" and per port and type
    // "<id> <output 0|1> <port type> <index> <type> <count> <value>...\n"
    // (older forms have no values section).
    void write(std::ostream &out) const;
    // False on malformed text; the map is then unchanged.
    bool read(std::istream &in, size_t limit);

private:
    ENTRIES m_entries;
    PORT_VALUES m_values;
};

// Atom id to coordinate, one array in rising id order (a map's node per
// atom cost a commit an allocation per atom). A commit fills it in rising id
// order, each entry at the end; an id out of that order goes in at its place,
// and a fill in no order takes its entries at once (assign_unordered).
class U2B2_LOC_MAP
{
public:
    using key_type = int32_t;
    using mapped_type = U2B2_COORD;
    using value_type = std::pair<int32_t, U2B2_COORD>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    U2B2_LOC_MAP() = default;
    // As a map's: the first of two entries of one id is kept.
    U2B2_LOC_MAP(std::initializer_list<value_type> entries)
    {
        for (const value_type &entry : entries)
            emplace(entry.first, entry.second);
    }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    void reserve(size_t count) { m_entries.reserve(count); }
    void swap(U2B2_LOC_MAP &other) noexcept { m_entries.swap(other.m_entries); }
    bool operator==(const U2B2_LOC_MAP &) const = default;

    iterator find(int32_t id)
    {
        const iterator it = lower(id);
        return it != m_entries.end() && it->first == id ? it : m_entries.end();
    }
    const_iterator find(int32_t id) const { return const_cast<U2B2_LOC_MAP *>(this)->find(id); }
    size_t count(int32_t id) const { return find(id) != end() ? 1 : 0; }
    U2B2_COORD &at(int32_t id)
    {
        const iterator it = find(id);
        if (it == m_entries.end())
            throw std::out_of_range("U2B2_LOC_MAP::at");
        return it->second;
    }
    const U2B2_COORD &at(int32_t id) const { return const_cast<U2B2_LOC_MAP *>(this)->at(id); }
    U2B2_COORD &operator[](int32_t id) { return emplace(id, U2B2_COORD{}).first->second; }
    // The entry of the id, made from coord when there was none.
    std::pair<iterator, bool> emplace(int32_t id, const U2B2_COORD &coord)
    {
        if (m_entries.empty() || m_entries.back().first < id)
        {
            m_entries.emplace_back(id, coord);
            return {m_entries.end() - 1, true};
        }
        const iterator it = lower(id);
        if (it->first == id)
            return {it, false};
        return {m_entries.insert(it, value_type(id, coord)), true};
    }
    // The hint is not needed: an id past the last goes at the end anyway.
    iterator insert_or_assign(const_iterator, int32_t id, const U2B2_COORD &coord)
    {
        const auto [it, made] = emplace(id, coord);
        if (!made)
            it->second = coord;
        return it;
    }
    // Takes entries in any order, sorted by id once; of two entries of one
    // id the later one is kept, as by operator[] one after another.
    void assign_unordered(std::vector<value_type> entries)
    {
        const auto by_id = [](const value_type &a, const value_type &b) { return a.first < b.first; };
        if (!std::is_sorted(entries.begin(), entries.end(), by_id))
            std::stable_sort(entries.begin(), entries.end(), by_id);
        m_entries.clear();
        m_entries.reserve(entries.size());
        for (const value_type &entry : entries)
        {
            if (!m_entries.empty() && m_entries.back().first == entry.first)
                m_entries.back().second = entry.second;
            else
                m_entries.push_back(entry);
        }
    }

private:
    iterator lower(int32_t id)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                [](const value_type &entry, int32_t key) { return entry.first < key; });
    }

    std::vector<value_type> m_entries;
};

// A partition's port map and location map (atom id to coordinate).
class U2B2_MAPPING_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "u2b2_mapping";
    using LOC_MAP = U2B2_LOC_MAP;

    std::string get_type() const override { return s_model_type_string; }
    // The port map, then "locs <n>\n" and "<id> <x> <y> <z> <layer>\n" per entry.
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    U2B2_PORT_MAP_DB &get_port_map() { return m_port_map; }
    const U2B2_PORT_MAP_DB &get_port_map() const { return m_port_map; }
    LOC_MAP &get_loc_map() { return m_loc_map; }
    const LOC_MAP &get_loc_map() const { return m_loc_map; }

private:
    U2B2_PORT_MAP_DB m_port_map;
    LOC_MAP m_loc_map;
};

class U2B2_MAPPING_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<U2B2_MAPPING_MODEL>
{
};

// The process's port-map interface (the later stages' view of the maps).
class U2B2_PORT_MAP_INTERFACE
{
public:
    static U2B2_PORT_MAP_INTERFACE *create_instance();
    static U2B2_PORT_MAP_INTERFACE *get_instance();
    static void destroy_instance();
};
