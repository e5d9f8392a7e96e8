/*
 * Reads a die's indexed values without inserting an entry for a missing index.
 */
#include "routinggraph/routinggraph.h"

std::string DYGR_DIE_INFO::query(int index) const
{
    auto it = m_values.find(index);
    return it == m_values.end() ? std::string() : it->second;
}
