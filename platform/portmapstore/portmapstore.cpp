// The port-map database and the mapping model.
#include "portmapstore/portmapstore.h"

#include <memory>
#include <sstream>
#include <vector>

#include "blocksettings/blocksettings.h"
#include "netlistcore/netlistcore.h"

namespace
{
// Every atom of the netlist and of its black boxes' child netlists.
std::map<int32_t, const CDB_ATOM_NODE *> atoms_of(const CDB_ATOM_NETLIST &netlist)
{
    std::map<int32_t, const CDB_ATOM_NODE *> atoms;
    std::vector<const CDB_ATOM_NETLIST *> pending{&netlist};
    while (!pending.empty())
    {
        const CDB_ATOM_NETLIST *current = pending.back();
        pending.pop_back();
        for (const CDB_ATOM_NODE *atom : current->raw_nodes())
        {
            if (atom == nullptr)
                continue;
            atoms.emplace(atom->get_id(), atom);
            if (const CDB_ATOM_BLACKBOX *bb = atom->as_blackbox(); bb && bb->get_child_netlist())
                pending.push_back(bb->get_child_netlist());
        }
    }
    return atoms;
}

void write_text(std::ostream &out, const std::string &text)
{
    out << text.size() << ':' << text;
}

bool read_text(std::istream &in, size_t limit, std::string &text)
{
    size_t n = 0;
    char colon = 0;
    if (!(in >> n) || n > limit || !in.get(colon) || colon != ':')
        return false;
    text.assign(n, '\0');
    return n == 0 || static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(n)));
}

std::unique_ptr<U2B2_PORT_MAP_INTERFACE> &interface_instance()
{
    static std::unique_ptr<U2B2_PORT_MAP_INTERFACE> s_instance;
    return s_instance;
}
} // namespace

void U2B2_PORT_MAP_DB::merge(const U2B2_PORT_MAP_DB &other)
{
    for (const auto &[id, entry] : other.m_entries)
        m_entries[id] = entry;
}

void U2B2_PORT_MAP_DB::filter(const CDB_ATOM_NETLIST &netlist, U2B2_PORT_MAP_DB &out) const
{
    for (const auto &[id, atom] : atoms_of(netlist))
    {
        const auto it = m_entries.find(id);
        if (it != m_entries.end())
            out.m_entries[id] = it->second;
    }
}

void U2B2_PORT_MAP_DB::remap_atom_ids(const std::unordered_map<int32_t, int32_t> &map, bool drop_unmapped)
{
    ENTRIES remapped;
    for (auto &[id, entry] : m_entries)
    {
        const auto it = map.find(id);
        if (it != map.end())
            remapped[it->second] = std::move(entry);
        else if (!drop_unmapped)
            remapped.emplace(id, std::move(entry));
    }
    m_entries = std::move(remapped);
}

void U2B2_PORT_MAP_DB::relocate_portmap(const CDB_ATOM_NETLIST &netlist)
{
    const auto atoms = atoms_of(netlist);
    for (auto &[id, entry] : m_entries)
    {
        const auto it = atoms.find(id);
        if (it != atoms.end())
            entry.location = it->second->get_location_index();
    }
}

void U2B2_PORT_MAP_DB::debug_dump(std::ostream &out, U2B2_PORT_MAP_TYPE_ENUM view, const DBCM_DEVICE *device) const
{
    out << "view " << (view == U2B2_PORT_MAP_TYPE_TIMING ? "timing" : "top_level") << " part "
        << (device ? static_cast<int>(device->get_part()) : 0) << '\n';
    for (const auto &[id, entry] : m_entries)
        out << id << ' ' << (view == U2B2_PORT_MAP_TYPE_TIMING ? entry.timing_port : entry.top_level_port) << " @"
            << entry.location << '\n';
}

void U2B2_PORT_MAP_DB::write(std::ostream &out) const
{
    out << "ports " << m_entries.size() << '\n';
    for (const auto &[id, entry] : m_entries)
    {
        out << id << ' ' << entry.location << ' ';
        write_text(out, entry.timing_port);
        out << ' ';
        write_text(out, entry.top_level_port);
        out << '\n';
    }
}

bool U2B2_PORT_MAP_DB::read(std::istream &in, size_t limit)
{
    std::string key;
    size_t n = 0;
    if (!(in >> key >> n) || key != "ports" || n > limit)
        return false;
    ENTRIES entries;
    for (size_t i = 0; i < n; ++i)
    {
        int32_t id = 0;
        U2B2_PORT_ENTRY entry;
        if (!(in >> id >> entry.location) || !read_text(in, limit, entry.timing_port) ||
            !read_text(in, limit, entry.top_level_port) || !entries.emplace(id, std::move(entry)).second)
            return false;
    }
    m_entries = std::move(entries);
    return true;
}

bool U2B2_MAPPING_MODEL::write_bytes(std::string &out) const
{
    std::ostringstream os;
    m_port_map.write(os);
    os << "locs " << m_loc_map.size() << '\n';
    for (const auto &[id, c] : m_loc_map)
        os << id << ' ' << c.x << ' ' << c.y << ' ' << c.z << ' ' << c.layer << '\n';
    out = os.str();
    return true;
}

bool U2B2_MAPPING_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    U2B2_PORT_MAP_DB port_map;
    if (!port_map.read(is, in.size()))
        return false;
    std::string key;
    size_t n = 0;
    if (!(is >> key >> n) || key != "locs" || n > in.size())
        return false;
    LOC_MAP locs;
    for (size_t i = 0; i < n; ++i)
    {
        int32_t id = 0;
        U2B2_COORD c;
        if (!(is >> id >> c.x >> c.y >> c.z >> c.layer) || !locs.emplace(id, c).second)
            return false;
    }
    if (is >> key)
        return false; // trailing text
    m_port_map = std::move(port_map);
    m_loc_map = std::move(locs);
    return true;
}

U2B2_PORT_MAP_INTERFACE *U2B2_PORT_MAP_INTERFACE::create_instance()
{
    interface_instance() = std::make_unique<U2B2_PORT_MAP_INTERFACE>();
    return interface_instance().get();
}

U2B2_PORT_MAP_INTERFACE *U2B2_PORT_MAP_INTERFACE::get_instance()
{
    return interface_instance().get();
}

void U2B2_PORT_MAP_INTERFACE::destroy_instance()
{
    interface_instance().reset();
}
