#pragma once
// The route graph of a die's routing information: route elements (nodes)
// with their element type, position, length, direction, z and index; fanins
// and fanouts; FXPI (pipelining) partners and the pair table; clock regions
// of elements; and a further per-element flag that routers test on fanins.
//
// Ids: a node id counts route elements from 0 in creation order. An
// element's global id equals its node id. A gid as the route information
// accepts it is the global id, or the node id with bit 31 set; both name the
// same node.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

enum DEV_DIRECTION_ENUM : int
{
    DEV_DIRECTION_INVALID = 0,
    DEV_DIRECTION_LEFT = 1,
    DEV_DIRECTION_RIGHT = 2,
    DEV_DIRECTION_UP = 3,
    DEV_DIRECTION_DOWN = 4,
};

constexpr uint32_t DYGR_NODE_ID_BIT = 0x80000000u;

class DYGR_ROUTE_ELEMENT
{
public:
    int get_type() const { return m_type; }
    // The element's enumeration value: its type.
    int get_element_enum() const { return m_type; }
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_length() const { return m_length; }
    DEV_DIRECTION_ENUM get_direction() const { return m_direction; }
    int get_z() const { return m_z; }
    int get_index() const { return m_index; }

private:
    friend class DYGR_ROUTE_GRAPH;
    int m_type = 0;
    int m_x = 0;
    int m_y = 0;
    int m_length = 1;
    DEV_DIRECTION_ENUM m_direction = DEV_DIRECTION_INVALID;
    int m_z = 0;
    int m_index = 0;
};

class DYGR_ROUTE_GRAPH
{
public:
    using FXPI_PAIRS = std::vector<std::pair<uint32_t, uint32_t>>;

    // ---- building
    // A new element; answers its node id.
    int add_element(int type, int x, int y, int index = 0, int length = 1,
                    DEV_DIRECTION_ENUM direction = DEV_DIRECTION_INVALID, int z = 0);
    // An edge from the element driving to the element driven (node ids or gids).
    void add_edge(uint32_t from, uint32_t to);
    // Makes a and b each other's FXPI partner and appends (a, b) to the pair table.
    void add_fxpi_pair(uint32_t a, uint32_t b);
    // A clock region of the given extent; answers its id (from 0).
    int add_clock_region(int xmin, int ymin, int xmax, int ymax);
    void set_clock_region(uint32_t gid, int clock_region);
    // The further per-element flag (true unless cleared).
    void set_fanin_test(uint32_t gid, bool value);

    // ---- queries
    int get_num_route_nodes() const { return static_cast<int>(m_elements.size()); }
    // The node id of a gid; -1 when it names no element.
    int get_node_id(uint32_t gid) const;
    uint32_t get_global_id(int node_id) const { return static_cast<uint32_t>(node_id); }
    // Null when the gid names no element.
    const DYGR_ROUTE_ELEMENT *get_route_element(uint32_t gid) const;
    // Node ids (without bit 31) of the element's fanins / fanouts, in edge order.
    const std::vector<int> &get_fanins(uint32_t gid) const;
    const std::vector<int> &get_fanouts(uint32_t gid) const;
    // Global ids of the elements of that type, in creation order.
    const std::vector<uint32_t> &gids(int type) const;
    // Element types with at least one element, ascending.
    std::vector<int> get_element_types() const;
    // "<type>:X<x>Y<y>I<index>"; "?" for an unknown gid.
    std::string get_name(uint32_t gid) const;
    // The gid of the element of that type, position and index; -1 when none.
    int64_t find_element(int type, int x, int y, int index = 0) const;

    bool has_fxpi_partner(uint32_t gid) const;
    // The partner's global id; the gid itself when it has none.
    uint32_t get_fxpi_partner(uint32_t gid) const;
    FXPI_PAIRS::const_iterator get_begin_itr_fxpi_hash() const { return m_fxpi_pairs.begin(); }
    FXPI_PAIRS::const_iterator get_end_itr_fxpi_hash() const { return m_fxpi_pairs.end(); }

    // -1 for an element outside every clock region.
    int get_clock_region(uint32_t gid) const;
    // False for an unknown clock region.
    bool get_clock_region_size(int clock_region, int &xmin, int &ymin, int &xmax, int &ymax) const;
    bool get_fanin_test(uint32_t gid) const;

private:
    int checked_node(uint32_t gid) const;

    std::vector<DYGR_ROUTE_ELEMENT> m_elements;
    std::vector<std::vector<int>> m_fanins;
    std::vector<std::vector<int>> m_fanouts;
    std::map<int, std::vector<uint32_t>> m_by_type;
    std::map<std::tuple<int, int, int, int>, uint32_t> m_by_position;
    std::map<uint32_t, uint32_t> m_partner;
    FXPI_PAIRS m_fxpi_pairs;
    std::vector<std::tuple<int, int, int, int>> m_clock_regions;
    std::map<uint32_t, int> m_clock_region_of;
    std::map<uint32_t, bool> m_fanin_test;
};
