// The atom netlist and its model.
#include "netlistcore/netlistcore.h"

#include <algorithm>
#include <sstream>

int32_t CDB_ATOM_NETLIST::add_atom(const std::string &name, int type)
{
    CDB_ATOM_NODE n;
    n.id = static_cast<int32_t>(m_atoms.size());
    n.name = name;
    n.type = type;
    m_atoms.push_back(n);
    return n.id;
}

const CDB_ATOM_NODE *CDB_ATOM_NETLIST::get_atom(int32_t id) const
{
    return id >= 0 && static_cast<size_t>(id) < m_atoms.size() ? &m_atoms[static_cast<size_t>(id)] : nullptr;
}

const CDB_ATOM_NODE *CDB_ATOM_NETLIST::find_atom(const std::string &name) const
{
    auto it = std::find_if(m_atoms.begin(), m_atoms.end(), [&](const CDB_ATOM_NODE &n) { return n.name == name; });
    return it == m_atoms.end() ? nullptr : &*it;
}

size_t CDB_ATOM_NETLIST::count_atoms_of_type(int type) const
{
    return static_cast<size_t>(
        std::count_if(m_atoms.begin(), m_atoms.end(), [&](const CDB_ATOM_NODE &n) { return n.type == type; }));
}

// Stored form: "atoms <count>\n", then per atom "<type> <name length> <name>\n".
bool CDB_ATOM_NETLIST::write_bytes(std::string &out) const
{
    std::ostringstream os;
    os << "atoms " << m_atoms.size() << "\n";
    for (const CDB_ATOM_NODE &n : m_atoms)
    {
        os << n.type << ' ' << n.name.size() << ' ' << n.name << "\n";
    }
    out = os.str();
    return true;
}

bool CDB_ATOM_NETLIST::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t count = 0;
    if (!(is >> key >> count) || key != "atoms" || count > in.size())
    {
        return false;
    }
    std::vector<CDB_ATOM_NODE> atoms;
    for (size_t i = 0; i < count; ++i)
    {
        CDB_ATOM_NODE n;
        size_t len = 0;
        if (!(is >> n.type >> len) || is.get() != ' ' || len > in.size())
        {
            return false;
        }
        n.name.resize(len);
        is.read(n.name.data(), static_cast<std::streamsize>(len));
        if (static_cast<size_t>(is.gcount()) != len)
        {
            return false;
        }
        n.id = static_cast<int32_t>(i);
        atoms.push_back(std::move(n));
    }
    m_atoms = std::move(atoms);
    return true;
}

bool CDB_ATOM_KDB_MODEL::write_bytes(std::string &out) const
{
    if (!m_netlist)
    {
        out = "none\n";
        return true;
    }
    return m_netlist->write_bytes(out);
}

bool CDB_ATOM_KDB_MODEL::read_bytes(const std::string &in)
{
    if (in == "none\n")
    {
        m_netlist.reset();
        return true;
    }
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    if (!nl->read_bytes(in))
    {
        return false;
    }
    m_netlist = std::move(nl);
    return true;
}
