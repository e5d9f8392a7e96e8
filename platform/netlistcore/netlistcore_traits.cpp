#include "netlistcore/netlistcore_traits.h"

#include "netlistcore/netlistcore.h"

namespace
{
bool read_counted(std::istream &is, size_t limit, std::string &out)
{
    size_t len = 0;
    if (!(is >> len) || is.get() != ' ' || len > limit)
        return false;
    out.assign(len, '\0');
    is.read(out.data(), static_cast<std::streamsize>(len));
    return static_cast<size_t>(is.gcount()) == len;
}
} // namespace

const std::string *CDB_ATOM_NODE::find_trait_text(const std::string &trait) const
{
    auto it = m_traits.find(trait);
    return it == m_traits.end() ? nullptr : &it->second;
}

std::string CDB_ATOM_BLACKBOX::get_port_by_index(int index) const
{
    for (CDB_ATOM_ITERM *pin : iterms())
    {
        if (pin->get_index() == index)
            return get_port_name(pin);
    }
    return std::string();
}

void write_trait_texts(std::ostream &os, const std::vector<CDB_ATOM_NODE *> &nodes)
{
    size_t count = 0;
    for (const CDB_ATOM_NODE *n : nodes)
        count += n->get_trait_texts().size();
    if (count == 0)
        return;
    os << "traits " << count << "\n";
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (const auto &[name, value] : nodes[i]->get_trait_texts())
            os << i << ' ' << name.size() << ' ' << name << ' ' << value.size() << ' ' << value << "\n";
    }
}

bool read_trait_texts(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out)
{
    std::string key;
    if (!(is >> key))
        return true; // no trait section
    size_t count = 0;
    if (key != "traits" || !(is >> count) || count > limit)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        STORED_TRAIT t;
        if (!(is >> t.atom) || t.atom >= atom_count || is.get() != ' ' || !read_counted(is, limit, t.name) ||
            is.get() != ' ' || !read_counted(is, limit, t.value))
            return false;
        out.push_back(std::move(t));
    }
    return true;
}
