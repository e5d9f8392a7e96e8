#pragma once
// Route-element networks of the chip database: the stitched network (route
// elements and atom ports of every net), a chip's routing trees with their
// port table, CRF and BLC route-element networks, and the per-element
// queries of partial-reconfiguration mask generation.
#include <cstdint>
#include <set>
#include <string>
#include <map>
#include <vector>

#include "partcatalog/partcatalog.h"
#include "templatekit/kgl_index_forest.h"

class DEV_BASIC_INFO;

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
    bool is_input_atom_port() const { return port_type >= 0 && port_type < DB_INPUT_PORT_TYPE_COUNT; }
};

// A chip's routing: trees whose node values are route elements (gid with
// bit 31 set) or indexes into the port table.
class CDB_RE_ROUTING
{
public:
    using TREE = KGL::INDEX_FOREST<int, int>;
    static bool is_route_element_value(int value) { return value != -1 && (static_cast<uint32_t>(value) & 0x80000000u); }

    TREE &tree() { return m_tree; }
    const TREE &tree() const { return m_tree; }
    // Appends a port; answers its index.
    int add_port(int atom_id, int port_type);
    const std::vector<CDB_RE_PORT_INFO> &get_port_info() const { return m_ports; }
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
    bool empty() const { return m_tree.size() == 0 && m_used.empty(); }

private:
    TREE m_tree;
    std::vector<CDB_RE_PORT_INFO> m_ports;
    std::map<int, int> m_used;
};

class CDB_RE_ROUTING_INI
{
public:
    // INI switch "cdb_re_routing_enabled" (default on).
    static bool use_cdb_re_routing();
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
