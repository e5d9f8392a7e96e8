#include "cellaccess/cellaccess.h"

#include <climits>
#include <cstdint>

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

bool CGA_INTERFACE::get_flag_set_param(const CDB_ATOM_NODE *atom, int param, CGA_FLAG_SET &value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_flag_params.find({atom, param});
    if (it == m_flag_params.end())
        return false;
    value = it->second;
    return true;
}

void CGA_INTERFACE::set_flag_set_param(const CDB_ATOM_NODE *atom, int param, const CGA_FLAG_SET &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flag_params[{atom, param}] = value;
}

bool CGA_INTERFACE::get_text_param(const CDB_ATOM_NODE *atom, int param, std::string &value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_text_params.find({atom, param});
    if (it == m_text_params.end())
        return false;
    value = it->second;
    return true;
}

void CGA_INTERFACE::set_text_param(const CDB_ATOM_NODE *atom, int param, const std::string &value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text_params[{atom, param}] = value;
}

namespace
{
template <class MAP> void erase_atom(MAP &map, const CDB_ATOM_NODE *atom)
{
    for (auto it = map.lower_bound({atom, INT32_MIN}); it != map.end() && it->first.first == atom;)
        it = map.erase(it);
}
} // namespace

void CGA_INTERFACE::forget(const CDB_ATOM_NODE *atom)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    erase_atom(m_enum_data, atom);
    erase_atom(m_flag_params, atom);
    erase_atom(m_text_params, atom);
}

void CGA_INTERFACE::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enum_data.clear();
    m_flag_params.clear();
    m_text_params.clear();
}

CGA_INTERFACE *cga_current_interface()
{
    static CGA_INTERFACE s_interface;
    return &s_interface;
}
