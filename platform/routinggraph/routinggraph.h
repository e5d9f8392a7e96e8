#pragma once
// Stand-in of the device routing graph: per die, the placement information
// (a grid of columns and rows) and the routing information, plus a small
// table of integer values by index that tools query and set.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "routinggraph/dygr_blacklisting.h"
#include "routinggraph/dygr_clock_regions.h"
#include "routinggraph/dygr_route_graph.h"

// A placement block of a die: a block of an element kind at x, y, z, which
// is also a route element (its gid) and a placement location (its location
// id). A sub-block names the block it belongs to; top-level blocks have none.
class DYGR_PLACE_BLOCK
{
public:
    DYGR_PLACE_BLOCK(int element, int x, int y, int z, uint32_t gid, int location, uint32_t parent_gid)
        : m_element(element), m_x(x), m_y(y), m_z(z), m_gid(gid), m_location(location), m_parent_gid(parent_gid)
    {
    }
    int get_element_enum() const { return m_element; }
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_z() const { return m_z; }
    uint32_t get_gid() const { return m_gid; }
    int get_location() const { return m_location; }
    // The gid of the block this one belongs to; DEV_ILLEGAL_GLOBAL_ID for a
    // top-level block.
    uint32_t get_parent_gid() const { return m_parent_gid; }

private:
    int m_element;
    int m_x;
    int m_y;
    int m_z;
    uint32_t m_gid;
    int m_location;
    uint32_t m_parent_gid;
};

// Placement information of a die: a grid of columns by rows.
class DYGR_PLACE_INFO
{
public:
    DYGR_PLACE_INFO(int columns, int rows) : m_columns(columns), m_rows(rows) {}
    int get_num_columns() const { return m_columns; }
    int get_num_rows() const { return m_rows; }
    // A floorplan of another size (large-device benchmarks and tests).
    void set_grid_size(int columns, int rows)
    {
        m_columns = columns;
        m_rows = rows;
    }

    // Placement locations: each has an id (from 0 in creation order), a
    // device element type (a DEV_ELEMENT_ENUM value) and a grid position. A
    // location may be placed off the grid; readers check the range.
    int add_location(int element_type, int x, int y);
    // The ids of the locations of that element type, in creation order.
    const std::vector<int> &get_locations_of_type(int element_type) const;
    // The ids at a grid position, in creation order.
    std::vector<int> get_locations_at(int x, int y) const;
    int get_num_locations() const { return static_cast<int>(m_locations.size()); }
    // -1 for an unknown id.
    int get_x(int location) const;
    int get_y(int location) const;
    int get_element_type(int location) const;

    // The placement data are those the device loader read: loading marks
    // them loaded and succeeds.
    bool load_data(const std::string & = std::string())
    {
        m_data_loaded = true;
        return true;
    }
    bool is_data_loaded() const { return m_data_loaded; }

    // ---- place blocks (DYGR_DIE_INFO::add_place_block makes them)
    using PLACE_BLOCK_RANGE = DYGR_FORWARD_ITERATOR_RANGE<std::vector<DYGR_PLACE_BLOCK>::const_iterator>;
    // Every place block in creation order.
    PLACE_BLOCK_RANGE get_place_blocks() const { return PLACE_BLOCK_RANGE(m_blocks.begin(), m_blocks.end()); }
    int get_num_place_blocks() const { return static_cast<int>(m_blocks.size()); }
    // The gid of the block of the element kind at x, y, z; DEV_ILLEGAL_GLOBAL_ID
    // when none.
    uint32_t get_block_gid(int element, int x, int y, int z) const;
    // Null when no place block has the gid.
    const DYGR_PLACE_BLOCK *get_place_block(uint32_t gid) const;
    // Records a block whose route element is gid; answers false (and records
    // nothing) when the gid or the element kind at x, y, z is taken.
    bool record_place_block(int element, int x, int y, int z, uint32_t gid, uint32_t parent_gid);
    // The gids of the place blocks at grid point (x, y), every z and
    // element kind, in creation order; empty when none.
    std::vector<uint32_t> get_block_gids_at(int x, int y) const;

    // The die's clock regions.
    const DYGR_CLOCK_REGION_INFO *get_clock_region_info() const { return &m_clock_regions; }
    DYGR_CLOCK_REGION_INFO *get_clock_region_info() { return &m_clock_regions; }

private:
    struct LOCATION
    {
        int element_type;
        int x;
        int y;
    };
    int m_columns;
    int m_rows;
    std::vector<LOCATION> m_locations;
    std::map<int, std::vector<int>> m_by_type;
    bool m_data_loaded = false;
    std::vector<DYGR_PLACE_BLOCK> m_blocks;
    std::map<uint32_t, size_t> m_block_of_gid;
    std::map<std::tuple<int, int, int, int>, uint32_t> m_block_at;
    std::map<std::pair<int, int>, std::vector<uint32_t>> m_blocks_at_point;
    DYGR_CLOCK_REGION_INFO m_clock_regions;
};

// Routing information of a die; its route graph is the base.
class DYGR_ROUTE_INFO : public DYGR_ROUTE_GRAPH
{
public:
    DYGR_ROUTE_INFO() = default;
    // The routing grid: the die's columns by rows.
    DYGR_ROUTE_INFO(int columns, int rows) : m_columns(columns), m_rows(rows) {}
    int get_num_columns() const { return m_columns; }
    int get_num_rows() const { return m_rows; }
    void set_grid_size(int columns, int rows)
    {
        m_columns = columns;
        m_rows = rows;
    }

    // The routing data are those the device loader read: loading marks them
    // loaded and succeeds.
    bool load_data(const std::string & = std::string())
    {
        m_data_loaded = true;
        return true;
    }
    bool is_data_loaded() const { return m_data_loaded; }

    // Per-element values by (element enumeration, element index); 0 when
    // never set.
    int query_element_value(int element_enum, int index) const;
    void set_element_value(int element_enum, int index, int value) { m_element_values[{element_enum, index}] = value; }

    // IC design names of route elements, by (element kind, location entry):
    // the element kind the name belongs to, a description and the IC name
    // ("name" or "name[index]"). False (outputs untouched) when none is known.
    bool get_icname(int element, int location_entry, int &kind, std::string &description, std::string &icname) const;
    void set_icname(int element, int location_entry, int kind, const std::string &description,
                    const std::string &icname);

    // The route element through which an atom's output terminal of that port
    // type and literal index leaves a block: one set by the device data,
    // else the index-th output BLC port (ascending gid) at the block's x, y,
    // z whose block element is the block's. DEV_ILLEGAL_GLOBAL_ID when none.
    uint32_t get_output_port_id(uint32_t block_gid, int port_type, int literal_index,
                                const DYGR_PLACE_INFO &place) const;
    void set_output_port_id(uint32_t block_gid, int port_type, int literal_index, uint32_t gid)
    {
        m_output_port_ids[{block_gid, port_type, literal_index}] = gid;
    }

private:
    struct ICNAME
    {
        int kind;
        std::string description;
        std::string icname;
    };
    int m_columns = 0;
    int m_rows = 0;
    bool m_data_loaded = false;
    std::map<std::pair<int, int>, int> m_element_values;
    std::map<std::pair<int, int>, ICNAME> m_icnames;
    std::map<std::tuple<uint32_t, int, int>, uint32_t> m_output_port_ids;
};

class DYGR_ROUTE_ASM_INFO;

// The routing-graph information of one die. Owns its place and route
// information.
class DYGR_DIE_INFO
{
public:
    DYGR_DIE_INFO(int columns, int rows) : m_place(columns, rows), m_route(columns, rows) {}

    const DYGR_PLACE_INFO *get_place_info() const { return &m_place; }
    DYGR_PLACE_INFO *get_place_info() { return &m_place; }
    // Null while the routing data is marked absent.
    const DYGR_ROUTE_INFO *get_route_info() const { return m_route_absent ? nullptr : &m_route; }
    DYGR_ROUTE_INFO *get_route_info() { return m_route_absent ? nullptr : &m_route; }
    // Test hook: a die whose routing data is missing (true) or back (false).
    void set_route_info_absent(bool absent) { m_route_absent = absent; }

    // A place block of the element kind at x, y, z (with the block it
    // belongs to, or DEV_ILLEGAL_GLOBAL_ID): a route element of that kind
    // (index 0) and a placement location. Answers its gid;
    // DEV_ILLEGAL_GLOBAL_ID when a block of that kind sits there already.
    uint32_t add_place_block(int element, int x, int y, int z, uint32_t parent_gid = DEV_ILLEGAL_GLOBAL_ID);
    // A routing element: a route element that is no place block. False for
    // a gid that names no element.
    bool is_router_id(uint32_t gid) const;

    // Loads the die's routing-graph data of a kind (1 to 4; 4 placement, 2
    // routing) from the path (empty: the installed data). The data are
    // those the device loader read; the call marks the kind loaded and
    // answers false for a kind outside 1 to 4.
    bool load_data(int kind, const std::string &path);
    bool is_data_loaded(int kind) const { return kind >= 1 && kind <= 4 && m_loaded_kinds[kind]; }

    // Values by small integer index; an index never set reads as "".
    std::string query(int index) const;
    void set(int index, const std::string &value) { m_values[index] = value; }
    // Whether the index was set (with any text, the empty one included).
    bool is_set(int index) const { return m_values.count(index) != 0; }

    // The die's blacklist as the loader set it up, and what the device data
    // declares unusable (tests fill it); the loader copies the one into the
    // other.
    const DYGR_BLACKLISTING *get_blacklisting() const { return &m_blacklisting; }
    DYGR_BLACKLISTING *get_blacklisting() { return &m_blacklisting; }
    DYGR_BLACKLISTING &declared_blacklist() { return m_declared_blacklist; }
    const DYGR_BLACKLISTING &declared_blacklist() const { return m_declared_blacklist; }
    // Power tiles: the grid cut into blocks of that many columns by rows
    // (0 by 0, the default, means the die has no tiles). See dygr_tiles.h.
    void set_tile_size(int columns, int rows)
    {
        m_tile_columns = columns;
        m_tile_rows = rows;
    }
    int get_tile_columns() const { return m_tile_columns; }
    int get_tile_rows() const { return m_tile_rows; }

    // The die's route assembly information: the programming bits of each
    // routing edge (dygr_route_asm.h). Never null.
    DYGR_ROUTE_ASM_INFO *get_route_asm_info();
    const DYGR_ROUTE_ASM_INFO *get_route_asm_info() const;

private:
    DYGR_BLACKLISTING m_blacklisting;
    DYGR_BLACKLISTING m_declared_blacklist;
    DYGR_PLACE_INFO m_place;
    DYGR_ROUTE_INFO m_route;
    bool m_route_absent = false;
    int m_tile_columns = 0;
    int m_tile_rows = 0;
    std::map<int, std::string> m_values;
    bool m_loaded_kinds[5] = {};
    // Made on first use (shared: the type stays incomplete here).
    mutable std::shared_ptr<DYGR_ROUTE_ASM_INFO> m_route_asm;
};
