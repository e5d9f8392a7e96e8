#pragma once
// Stand-in of the port-map database: per atom id, the port names the atom
// answers to in the timing and top-level views and where it was placed; and
// the mapping model that stores a partition's port map and location map.
#include <cstdint>
#include <map>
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
    // "<atom id> <in|out> <port type> <index>:" and the values. False when
    // the file cannot be written.
    bool debug_dump(const std::string &file_name, U2B2_PORT_MAP_TYPE_ENUM view, const DBCM_DEVICE *device) const;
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

// A partition's port map and location map (atom id to coordinate).
class U2B2_MAPPING_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "u2b2_mapping";
    using LOC_MAP = std::map<int32_t, U2B2_COORD>;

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
