/*
 * Answers blacklist queries by set lookup, and element value queries where a missing entry reads
 * 0.
 */
#include "routinggraph/dygr_blacklisting.h"

#include "routinggraph/routinggraph.h"

bool DYGR_BLACKLISTING::is_location_blacklisted(int64_t location_index) const
{
    // The range test precedes the narrowing cast, so 4294967296 cannot turn into location 0.
    if (location_index < 0 || location_index >= m_num_locations)
        return false;
    return m_locations.count(static_cast<int>(location_index)) != 0;
}

bool DYGR_BLACKLISTING::is_gid_blacklisted(uint32_t gid) const { return m_gids.count(gid & 0x7fffffffu) != 0; }

int DYGR_ROUTE_INFO::query_element_value(int element_enum, int index) const
{
    auto it = m_element_values.find({element_enum, index});
    return it == m_element_values.end() ? 0 : it->second;
}
