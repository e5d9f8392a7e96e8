#include "routinggraph/routinggraph.h"

int DYGR_PLACE_INFO::add_location(int element_type, int x, int y)
{
    const auto id = static_cast<int>(m_locations.size());
    m_locations.push_back({element_type, x, y});
    m_by_type[element_type].push_back(id);
    return id;
}

const std::vector<int> &DYGR_PLACE_INFO::get_locations_of_type(int element_type) const
{
    static const std::vector<int> none;
    auto it = m_by_type.find(element_type);
    return it == m_by_type.end() ? none : it->second;
}

std::vector<int> DYGR_PLACE_INFO::get_locations_at(int x, int y) const
{
    std::vector<int> ids;
    for (size_t i = 0; i < m_locations.size(); ++i)
    {
        if (m_locations[i].x == x && m_locations[i].y == y)
        {
            ids.push_back(static_cast<int>(i));
        }
    }
    return ids;
}

int DYGR_PLACE_INFO::get_x(int location) const
{
    return location >= 0 && static_cast<size_t>(location) < m_locations.size() ? m_locations[static_cast<size_t>(location)].x : -1;
}

int DYGR_PLACE_INFO::get_y(int location) const
{
    return location >= 0 && static_cast<size_t>(location) < m_locations.size() ? m_locations[static_cast<size_t>(location)].y : -1;
}

int DYGR_PLACE_INFO::get_element_type(int location) const
{
    return location >= 0 && static_cast<size_t>(location) < m_locations.size()
               ? m_locations[static_cast<size_t>(location)].element_type
               : -1;
}
