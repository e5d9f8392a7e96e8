#include "cellaccess/cellaccess.h"

bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE *atom, int datum, int &value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_enum_data.find({atom, datum});
    if (it == m_enum_data.end())
        return false;
    value = it->second;
    return true;
}

void CGA_INTERFACE::set_enum_data(const CDB_ATOM_NODE *atom, int datum, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enum_data[{atom, datum}] = value;
}

void CGA_INTERFACE::forget(const CDB_ATOM_NODE *atom)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_enum_data.begin(); it != m_enum_data.end();)
        it = it->first.first == atom ? m_enum_data.erase(it) : std::next(it);
}

void CGA_INTERFACE::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enum_data.clear();
}

CGA_INTERFACE *cga_current_interface()
{
    static CGA_INTERFACE s_interface;
    return &s_interface;
}
