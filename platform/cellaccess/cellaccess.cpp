#include "cellaccess/cellaccess.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "netlistcore/netlistcore.h"

namespace
{
std::string enum_key(int datum) { return "cga:enum:" + std::to_string(datum); }
std::string uint_key(int datum) { return "cga:uint:" + std::to_string(datum); }

// A whole decimal text of an int (a stored trait may be anything).
bool parse_long(const std::string &text, long long &out)
{
    if (text.empty())
        return false;
    size_t used = 0;
    try
    {
        out = std::stoll(text, &used);
    }
    catch (const std::exception &)
    {
        return false;
    }
    return used == text.size();
}
} // namespace

bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE *atom, int datum, int &value) const
{
    const std::string *text = atom != nullptr ? atom->find_trait_text(enum_key(datum)) : nullptr;
    long long parsed = 0;
    if (text == nullptr || !parse_long(*text, parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void CGA_INTERFACE::set_enum_data(CDB_ATOM_NODE *atom, int datum, int value)
{
    if (atom != nullptr)
        atom->set_trait_text(enum_key(datum), std::to_string(value));
}

uint32_t CGA_INTERFACE::get_uint_data(const CDB_ATOM_NODE *atom, int datum) const
{
    const std::string *text = atom != nullptr ? atom->find_trait_text(uint_key(datum)) : nullptr;
    long long parsed = 0;
    if (text == nullptr || !parse_long(*text, parsed) || parsed < 0 || parsed > CGA_UINT_NONE)
        return CGA_UINT_NONE;
    return static_cast<uint32_t>(parsed);
}

void CGA_INTERFACE::set_uint_data(CDB_ATOM_NODE *atom, int datum, uint32_t value)
{
    if (atom != nullptr)
        atom->set_trait_text(uint_key(datum), std::to_string(value));
}

void CGA_INTERFACE::forget(CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return;
    std::vector<std::string> keys;
    for (const auto &[name, value] : atom->get_trait_texts())
    {
        if (name.rfind("cga:enum:", 0) == 0 || name.rfind("cga:uint:", 0) == 0)
            keys.push_back(name);
    }
    for (const std::string &key : keys)
        atom->remove_trait_text(key);
}

CGA_INTERFACE *cga_current_interface()
{
    static CGA_INTERFACE s_interface;
    return &s_interface;
}

void cga_init_for(int family) { cga_current_interface()->set_family(family); }
