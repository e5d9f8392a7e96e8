// Hidden entries of a chip's routing.
#include "routenets/cdb_re_routing.h"

// Keeps hidden flags by element, offsets by id and an index map, each with a default for entries
// never set. Flags read as false, offsets as s_no_hidden_offset and map entries as -1.
void CDB_RE_ROUTING::set_hidden(int element, bool hidden)
{
    if (element < 0)
        return;
    // Only hiding grows the list: hiding element 5 in an empty list makes six flags, with 0 to 4
    // false.
    if (hidden && static_cast<size_t>(element) >= m_hidden.size())
        m_hidden.resize(static_cast<size_t>(element) + 1, false);
    if (static_cast<size_t>(element) < m_hidden.size())
        m_hidden[static_cast<size_t>(element)] = hidden;
}

bool CDB_RE_ROUTING::is_hidden(int element) const
{
    return element >= 0 && static_cast<size_t>(element) < m_hidden.size() && m_hidden[static_cast<size_t>(element)];
}

void CDB_RE_ROUTING::set_hidden_offset(uint32_t id, int16_t offset)
{
    // Storing the default erases the entry, so the map holds only real offsets.
    if (offset == s_no_hidden_offset)
        m_hidden_offsets.erase(id);
    else
        m_hidden_offsets[id] = offset;
}

int16_t CDB_RE_ROUTING::get_hidden_offset(uint32_t id) const
{
    const auto it = m_hidden_offsets.find(id);
    return it == m_hidden_offsets.end() ? s_no_hidden_offset : it->second;
}

void CDB_RE_ROUTING::set_index_map_entry(int hidden, int entry) { m_index_map[hidden] = entry; }

int CDB_RE_ROUTING::get_index_map_entry(int hidden) const
{
    const auto it = m_index_map.find(hidden);
    return it == m_index_map.end() ? -1 : it->second;
}
