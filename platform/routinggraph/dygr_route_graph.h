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
//
// Edges are typed by the top-level graph they belong to (DYGR_GRAPH_TYPE).
// Top-level BLC ports: route elements whose element kind and index the
// port-kind table names as a port of a block kind; the element sits at its
// block's x, y, z.
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// A global id that names no element.
constexpr uint32_t DEV_ILLEGAL_GLOBAL_ID = 0xFFFFFFFFu;

// The top-level graph of an edge: 0 an edge of no top-level graph (or no
// edge at all).
enum DYGR_GRAPH_TYPE : int
{
    DYGR_GRAPH_TYPE_NONE = 0,
    DYGR_GRAPH_TYPE_BLC = 1,
    DYGR_GRAPH_TYPE_CRF = 2,
    DYGR_GRAPH_TYPE_FCD = 3,
};

// The port lists of a block: 1 inputs, 2 outputs, 3 bidirectional.
enum BLC_PORT_TYPE : int
{
    BLC_PORT_TYPE_INVALID = 0,
    BLC_PORT_TYPE_INPUT = 1,
    BLC_PORT_TYPE_OUTPUT = 2,
    BLC_PORT_TYPE_BIDIR = 3,
};
// Names of the BLC port types by value.
extern const char *const BLC_PORT_TYPE_ENUM_TO_STRING[4];

// Global ids along a list of node ids (a fan-in or fan-out list).
class DYGR_GID_ITERATOR
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const uint32_t *;
    using reference = uint32_t;
    DYGR_GID_ITERATOR() = default;
    explicit DYGR_GID_ITERATOR(std::vector<int>::const_iterator it) : m_it(it) {}
    uint32_t operator*() const { return static_cast<uint32_t>(*m_it); }
    DYGR_GID_ITERATOR &operator++()
    {
        ++m_it;
        return *this;
    }
    DYGR_GID_ITERATOR operator++(int)
    {
        DYGR_GID_ITERATOR old = *this;
        ++m_it;
        return old;
    }
    bool operator==(const DYGR_GID_ITERATOR &o) const { return m_it == o.m_it; }
    bool operator!=(const DYGR_GID_ITERATOR &o) const { return m_it != o.m_it; }

private:
    std::vector<int>::const_iterator m_it;
};

// A range of iterators for range-for loops.
template <class IT> class DYGR_FORWARD_ITERATOR_RANGE
{
public:
    DYGR_FORWARD_ITERATOR_RANGE(IT first, IT last) : m_first(first), m_last(last) {}
    IT begin() const { return m_first; }
    IT end() const { return m_last; }

private:
    IT m_first;
    IT m_last;
};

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
    // An edge from the element driving to the element driven (node ids or
    // gids), in the top-level graph given (none by default).
    void add_edge(uint32_t from, uint32_t to, DYGR_GRAPH_TYPE graph = DYGR_GRAPH_TYPE_NONE);
    // Declares that route elements of the element kind and index are the
    // port of that name and type of a block of block_element. A kind and
    // index declared again keeps its first port.
    void add_blc_port_kind(int element, int index, int block_element, BLC_PORT_TYPE port_type,
                           const std::string &port_name);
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
    // The gid of a node id; DEV_ILLEGAL_GLOBAL_ID (all bits set) for one
    // that names no element.
    uint32_t get_global_id(int node_id) const
    {
        return node_id >= 0 && node_id < get_num_route_nodes() ? static_cast<uint32_t>(node_id) : 0xffffffffu;
    }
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
    // A fuller text of a gid: "gid <n> <type>:X<x>Y<y>Z<z>I<index>", with
    // " BLC <port name>" for a top-level BLC port; "gid <n> (none)" for a
    // gid that names no element.
    std::string get_gid_text(uint32_t gid) const;

    // ---- typed edges and gid walks
    // The top-level graph of the edge from -> to (element argument 0: the
    // whole die); DYGR_GRAPH_TYPE_NONE when there is no such edge. With
    // several edges between the pair, the first added.
    DYGR_GRAPH_TYPE get_top_level_graph_from_edge(uint32_t from, uint32_t to, int element = 0) const;
    // The gids of the fan-ins / fan-outs of a gid in edge order; an empty
    // range for an unknown gid.
    DYGR_GID_ITERATOR begin_fanin_gids(uint32_t gid) const { return DYGR_GID_ITERATOR(get_fanins(gid).begin()); }
    DYGR_GID_ITERATOR end_fanin_gids(uint32_t gid) const { return DYGR_GID_ITERATOR(get_fanins(gid).end()); }
    DYGR_GID_ITERATOR begin_fanout_gids(uint32_t gid) const { return DYGR_GID_ITERATOR(get_fanouts(gid).begin()); }
    DYGR_GID_ITERATOR end_fanout_gids(uint32_t gid) const { return DYGR_GID_ITERATOR(get_fanouts(gid).end()); }
    size_t get_num_edges() const { return m_num_edges; }

    // ---- BLC ports
    // The BLC port query: for a route element's kind and index, whether it
    // is a block port, with the block's element kind, the port type and
    // name. False (outputs untouched) when the pair names no port.
    bool get_blc_port_info(int element, int index, int &block_element, BLC_PORT_TYPE &port_type,
                           std::string &port_name) const;
    bool get_blc_port_info(int element, int index, int &block_element, std::string &port_name) const
    {
        BLC_PORT_TYPE type = BLC_PORT_TYPE_INVALID;
        return get_blc_port_info(element, index, block_element, type, port_name);
    }
    bool is_top_level_blc_port(uint32_t gid) const;
    // The gid of the block's port of that type and name: the element of the
    // port's kind and index at the block's x, y, z. DEV_ILLEGAL_GLOBAL_ID
    // when the block gid, the port or its element is unknown.
    uint32_t get_block_icd_port_gid(uint32_t block_gid, int port_type, const std::string &port_name) const;
    // The gid of the element of that type at x, y, z with that index;
    // DEV_ILLEGAL_GLOBAL_ID when none.
    uint32_t find_element_at(int type, int x, int y, int z, int index) const;
    // Declared port kinds, for writers: (element, index) -> (block element,
    // port type, name), ascending.
    struct BLC_PORT_KIND
    {
        int block_element;
        BLC_PORT_TYPE port_type;
        std::string name;
    };
    const std::map<std::pair<int, int>, BLC_PORT_KIND> &get_blc_port_kinds() const { return m_port_kinds; }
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
    // The graph of each fan-out edge, parallel to m_fanouts.
    std::vector<std::vector<uint8_t>> m_fanout_graphs;
    size_t m_num_edges = 0;
    std::map<std::tuple<int, int, int, int, int>, uint32_t> m_by_site;
    std::map<std::pair<int, int>, BLC_PORT_KIND> m_port_kinds;
    // (block element, port type, name) -> (element, index).
    std::map<std::tuple<int, int, std::string>, std::pair<int, int>> m_port_of_block;
    std::map<int, std::vector<uint32_t>> m_by_type;
    std::map<std::tuple<int, int, int, int>, uint32_t> m_by_position;
    std::map<uint32_t, uint32_t> m_partner;
    FXPI_PAIRS m_fxpi_pairs;
    std::vector<std::tuple<int, int, int, int>> m_clock_regions;
    std::map<uint32_t, int> m_clock_region_of;
    std::map<uint32_t, bool> m_fanin_test;
};
