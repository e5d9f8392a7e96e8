#pragma once
// Stand-in of the graph-language emulator: per device, whether the emulator's
// graph may be unloaded; and the emulator of a device (installed by the
// device data or a test), whose edges name the routing graph's edges with a
// unique id and the ports of the multiplexer that implements them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DEV_DEVICE;

namespace DYGR_KDL
{
// An element of the emulator's graph; a default one is not valid.
class EM_GID
{
public:
    EM_GID() = default;
    explicit EM_GID(int64_t value) : m_value(value) {}
    bool valid() const { return m_value >= 0; }
    int64_t value() const { return m_value; }

private:
    int64_t m_value = -1;
};

// A port of an instance in the emulator's hierarchy; a default one is not valid.
class EM_HIER_NODE
{
public:
    EM_HIER_NODE() = default;
    explicit EM_HIER_NODE(int value) : m_value(value) {}
    bool valid() const { return m_value >= 0; }
    int value() const { return m_value; }

private:
    int m_value = -1;
};

class EMULATOR;

// The edge between two elements, once update_edge found it.
class EDGE_API
{
public:
    explicit EDGE_API(const EMULATOR *emulator) : m_emulator(emulator) {}
    // Selects the edge from -> to; false when the emulator has none.
    bool update_edge(const EM_GID &from, const EM_GID &to);
    std::string get_uid() const;
    EM_HIER_NODE get_mux_input() const;
    EM_HIER_NODE get_mux_output() const;
    // The hierarchy ports that the path between two routing-graph gids
    // passes, in path order; empty when none is recorded.
    std::vector<EM_HIER_NODE> trace_edge(uint32_t from, uint32_t to) const;

private:
    const EMULATOR *m_emulator;
    int m_edge = -1;
};

class NODE_API
{
public:
    explicit NODE_API(const EMULATOR *emulator) : m_emulator(emulator) {}
    // The port a hierarchy port maps to (map type 0: itself); not valid for
    // an unknown port or map type.
    EM_HIER_NODE get_mapped_port(const EM_HIER_NODE &node, int map_type) const;
    // The ports a hierarchy port maps to (map type 0): the ones recorded
    // for it, else the port itself; empty for an unknown port or map type.
    std::vector<EM_HIER_NODE> get_mapped_ports(const EM_HIER_NODE &node, int map_type) const;
    // The (instance, port) names of a port; empty texts for an unknown one.
    std::pair<std::string, std::string> get_inst_port_pair(const EM_HIER_NODE &node) const;
    // The uid of the block of an element; "" for an unknown one.
    std::string get_uid(const EM_GID &gid) const;

private:
    const EMULATOR *m_emulator;
};

class EMULATOR
{
public:
    // The device's emulator; null when none is installed.
    static std::shared_ptr<EMULATOR> obtain(const DEV_DEVICE *device, bool load);
    // Installs (null: removes) the device's emulator.
    static void install(const DEV_DEVICE *device, std::shared_ptr<EMULATOR> emulator);

    // 0 the graph-language mode, 1 the emulator's own graph.
    int get_mode() const { return m_mode; }
    void set_mode(int mode) { m_mode = mode; }
    // The emulator's element of a routing-graph gid; not valid for a gid the
    // emulator does not model.
    EM_GID get_emulator_gid(uint32_t gid, bool strict) const;
    EDGE_API get_edge_api(const EM_GID &, const EM_GID &) const { return EDGE_API(this); }
    // The port path of a gid ("<block>:<port path>"); "" when none is
    // recorded.
    std::string get_port_path(uint32_t gid, bool full) const;
    NODE_API get_node_api() const { return NODE_API(this); }

    // ---- building
    // Models the gid (its element is the gid itself).
    void add_element(uint32_t gid) { m_elements.insert({gid, true}); }
    // A port of an instance; answers its hierarchy node.
    int add_port(const std::string &instance, const std::string &port);
    // An edge with its id and multiplexer ports (-1: none).
    void add_edge(uint32_t from, uint32_t to, const std::string &uid, int mux_input, int mux_output);
    // What a hierarchy port maps to (entries may be -1: not valid); an
    // empty list maps it to nothing.
    void map_port(int node, std::vector<int> targets) { m_port_maps[node] = std::move(targets); }
    void add_trace(uint32_t from, uint32_t to, std::vector<int> nodes) { m_traces[{from, to}] = std::move(nodes); }
    void set_port_path(uint32_t gid, const std::string &path) { m_port_paths[gid] = path; }
    void set_element_uid(uint32_t gid, const std::string &uid) { m_element_uids[gid] = uid; }
    const std::vector<int> *get_port_map(int node) const
    {
        auto it = m_port_maps.find(node);
        return it == m_port_maps.end() ? nullptr : &it->second;
    }
    const std::vector<int> *get_trace(uint32_t from, uint32_t to) const
    {
        auto it = m_traces.find({from, to});
        return it == m_traces.end() ? nullptr : &it->second;
    }
    std::string get_element_uid(int64_t gid) const
    {
        auto it = m_element_uids.find(static_cast<uint32_t>(gid));
        return it == m_element_uids.end() ? std::string() : it->second;
    }

    struct EDGE
    {
        std::string uid;
        int mux_input;
        int mux_output;
    };
    const EDGE *get_edge(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_edges.size() ? &m_edges[static_cast<size_t>(index)] : nullptr;
    }
    int find_edge(int64_t from, int64_t to) const;
    const std::pair<std::string, std::string> *get_port(int node) const
    {
        return node >= 0 && static_cast<size_t>(node) < m_ports.size() ? &m_ports[static_cast<size_t>(node)] : nullptr;
    }

    // Marks the device's graph as unloadable; a null device changes nothing.
    static void allow_unload(const DEV_DEVICE *device);
    static bool is_unload_allowed(const DEV_DEVICE *device);
    static void reset();

private:
    int m_mode = 1;
    std::map<uint32_t, bool> m_elements;
    std::vector<EDGE> m_edges;
    std::map<std::pair<int64_t, int64_t>, int> m_edge_of;
    std::vector<std::pair<std::string, std::string>> m_ports;
    std::map<int, std::vector<int>> m_port_maps;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<int>> m_traces;
    std::map<uint32_t, std::string> m_port_paths;
    std::map<uint32_t, std::string> m_element_uids;
};
} // namespace DYGR_KDL
