#include "netlistcore/netlistcore_traits.h"

#include "netlistcore/netlistcore.h"

#include <map>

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
        if (pin->get_index() != index)
            continue;
        const CDB_ATOM_OTERM *inner = cdb_hier_get_equivalent_oterm(pin);
        return inner == nullptr ? std::string() : inner->get_atom()->get_name();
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

namespace
{
bool read_trait_entries(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out)
{
    size_t count = 0;
    if (!(is >> count) || count > limit)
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

bool read_net_entries(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_NET> &out)
{
    size_t count = 0;
    if (!(is >> count) || count > limit)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        STORED_NET n;
        if (!(is >> n.driver >> n.oterm >> n.oterm_type >> n.load >> n.iterm >> n.iterm_type) ||
            n.driver >= atom_count || n.load >= atom_count || n.oterm >= CDB_MAX_STORED_TERMINALS ||
            n.iterm >= CDB_MAX_STORED_TERMINALS)
            return false;
        out.push_back(n);
    }
    return true;
}

bool is_crossing(const CDB_ATOM_NODE *atom)
{
    return atom->is_blackbox() || atom->is_boundary_port();
}
} // namespace

bool read_trait_texts(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out)
{
    std::string key;
    if (!(is >> key))
        return true; // no trait section
    return key == "traits" && read_trait_entries(is, limit, atom_count, out);
}

bool read_stored_sections(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &traits,
                          std::vector<STORED_NET> &nets)
{
    std::string key;
    if (!(is >> key))
        return true;
    if (key == "traits")
    {
        if (!read_trait_entries(is, limit, atom_count, traits))
            return false;
        if (!(is >> key))
            return true;
    }
    if (key != "nets" || !read_net_entries(is, limit, atom_count, nets))
        return false;
    std::string extra;
    return !(is >> extra);
}

void write_net_texts(std::ostream &os, const std::vector<CDB_ATOM_NODE *> &nodes)
{
    std::map<const CDB_ATOM_NODE *, size_t> position;
    for (size_t i = 0; i < nodes.size(); ++i)
        position[nodes[i]] = i;
    std::vector<STORED_NET> nets;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (is_crossing(nodes[i]))
            continue;
        for (const CDB_ATOM_OTERM *oterm : nodes[i]->oterms())
        {
            for (const CDB_ATOM_ITERM *iterm : oterm->raw_fanout())
            {
                const auto it = position.find(iterm->get_atom());
                if (it == position.end() || is_crossing(iterm->get_atom()))
                    continue;
                nets.push_back({i, static_cast<size_t>(oterm->get_index()), oterm->get_port_type(), it->second,
                                static_cast<size_t>(iterm->get_index()), iterm->get_port_type()});
            }
        }
    }
    if (nets.empty())
        return;
    os << "nets " << nets.size() << "\n";
    for (const STORED_NET &n : nets)
    {
        os << n.driver << ' ' << n.oterm << ' ' << n.oterm_type << ' ' << n.load << ' ' << n.iterm << ' '
           << n.iterm_type << "\n";
    }
}
