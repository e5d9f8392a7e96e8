#pragma once
// Stand-in of the device routing graph: per die, the placement information
// (a grid of columns and rows) and the routing information, plus a small
// table of integer values by index that tools query and set.
#include <map>
#include <string>

// Placement information of a die: a grid of columns by rows.
class DYGR_PLACE_INFO
{
public:
    DYGR_PLACE_INFO(int columns, int rows) : m_columns(columns), m_rows(rows) {}
    int get_num_columns() const { return m_columns; }
    int get_num_rows() const { return m_rows; }

private:
    int m_columns;
    int m_rows;
};

// Routing information of a die.
class DYGR_ROUTE_INFO
{
public:
    DYGR_ROUTE_INFO() = default;
};

// The routing-graph information of one die. Owns its place and route
// information.
class DYGR_DIE_INFO
{
public:
    DYGR_DIE_INFO(int columns, int rows) : m_place(columns, rows) {}

    const DYGR_PLACE_INFO *get_place_info() const { return &m_place; }
    DYGR_PLACE_INFO *get_place_info() { return &m_place; }
    const DYGR_ROUTE_INFO *get_route_info() const { return &m_route; }
    DYGR_ROUTE_INFO *get_route_info() { return &m_route; }

    // Values by small integer index; an index never set reads as "".
    std::string query(int index) const;
    void set(int index, const std::string &value) { m_values[index] = value; }

private:
    DYGR_PLACE_INFO m_place;
    DYGR_ROUTE_INFO m_route;
    std::map<int, std::string> m_values;
};
