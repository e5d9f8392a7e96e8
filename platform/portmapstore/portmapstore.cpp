// The port-map database and the mapping model.
#include "portmapstore/portmapstore.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "blocksettings/blocksettings.h"
#include "netlistcore/netlistcore.h"
#include "pathkit/pathkit.h"

namespace
{
// Every atom of the netlist and of its black boxes' child netlists.
std::map<int32_t, const CDB_ATOM_NODE *> atoms_of(const CDB_ATOM_NETLIST &netlist)
{
    std::map<int32_t, const CDB_ATOM_NODE *> atoms;
    // A work list takes the place of recursion. No netlist is marked as visited, so the walk
    // relies on child netlists not leading back to a parent.
    std::vector<const CDB_ATOM_NETLIST *> pending{&netlist};
    while (!pending.empty())
    {
        const CDB_ATOM_NETLIST *current = pending.back();
        pending.pop_back();
        for (const CDB_ATOM_NODE *atom : current->raw_nodes())
        {
            if (atom == nullptr)
                continue;
            // emplace keeps the first atom found for an id, and the outer netlist is walked before
            // its children, so its atoms win.
            atoms.emplace(atom->get_id(), atom);
            if (const CDB_ATOM_BLACKBOX *bb = atom->as_blackbox(); bb && bb->get_child_netlist())
                pending.push_back(bb->get_child_netlist());
        }
    }
    return atoms;
}

// The ids of every atom of the netlist and of its black boxes' child
// netlists, sorted, each once.
std::vector<int32_t> atom_ids_of(const CDB_ATOM_NETLIST &netlist)
{
    std::vector<int32_t> ids;
    std::vector<const CDB_ATOM_NETLIST *> pending{&netlist};
    while (!pending.empty())
    {
        const CDB_ATOM_NETLIST *current = pending.back();
        pending.pop_back();
        ids.reserve(ids.size() + current->raw_nodes().size());
        for (const CDB_ATOM_NODE *atom : current->raw_nodes())
        {
            if (atom == nullptr)
                continue;
            ids.push_back(atom->get_id());
            if (const CDB_ATOM_BLACKBOX *bb = atom->as_blackbox(); bb && bb->get_child_netlist())
                pending.push_back(bb->get_child_netlist());
        }
    }
    std::sort(ids.begin(), ids.end());
    // unique removes only neighbouring duplicates, which is why the ids are sorted first.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Reads "<length>:<bytes>". The length lets a name hold blanks or line breaks: "3:a b" gives "a
// b".
bool read_text(std::istream &in, size_t limit, std::string &text)
{
    size_t n = 0;
    char colon = 0;
    // The limit is checked before any room is made, so a damaged length fails here instead of
    // asking for a huge string.
    if (!(in >> n) || n > limit || !in.get(colon) || colon != ':')
        return false;
    text.assign(n, '\0');
    return n == 0 || static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(n)));
}

// Text made at a cursor in room grown ahead, a line's worth checked at a
// time, instead of a string call with its own capacity check for every
// number and separator.
class TEXT_OUT
{
public:
    // Longest text of a number written here (int64_t, with its sign).
    static constexpr size_t k_number = 20;

    // Writing goes on after the text already in out. Until finish() is called the string also
    // holds unwritten bytes past the cursor, so it must not be used before then.
    explicit TEXT_OUT(std::string &out) : m_out(out), m_used(out.size()) { place(); }
    // Room for n more bytes, checked once for the numbers and separators
    // that follow.
    void room(size_t n)
    {
        if (static_cast<size_t>(m_limit - m_p) < n)
            grow(n);
    }
    // Neither this nor put() checks for space: the caller must have asked room() for at least
    // k_number bytes per number and one per separator.
    template <typename T> void number(T value) { m_p = std::to_chars(m_p, m_limit, value).ptr; }
    void put(char c) { *m_p++ = c; }
    void put(std::string_view text)
    {
        std::memcpy(m_p, text.data(), text.size());
        m_p += text.size();
    }
    // Cuts the text to what was written.
    void finish() { m_out.resize(static_cast<size_t>(m_p - m_out.data())); }

private:
    // Resizing can move the string's bytes, so both pointers are taken anew after each change of
    // size.
    void place()
    {
        m_p = m_out.data() + m_used;
        m_limit = m_out.data() + m_out.size();
    }
    void grow(size_t n)
    {
        // The offset is saved before the resize, while m_p still points into the old bytes. With
        // 100000 bytes reserved and an empty text, the first growth gives 100000 bytes and the
        // next 154096, unless n needs more.
        m_used = static_cast<size_t>(m_p - m_out.data());
        // The reserved room first, then half as much again each time.
        m_out.resize(std::max({m_used + n, m_out.capacity(), m_out.size() + m_out.size() / 2 + 4096}));
        place();
    }

    std::string &m_out;
    size_t m_used;
    char *m_p = nullptr;
    char *m_limit = nullptr;
};

// The stored form of the map (see U2B2_PORT_MAP_DB::write).
void append_port_map(TEXT_OUT &out, const U2B2_PORT_MAP_DB &map)
{
    constexpr size_t n = TEXT_OUT::k_number;
    const auto text = [&out](const std::string &t) {
        out.number(t.size());
        out.put(':');
        out.put(t);
    };
    out.room(8 + n);
    out.put("ports ");
    out.number(map.entries().size());
    out.put('\n');
    for (const auto &[id, entry] : map.entries())
    {
        // Covers the id, the location and two lengths as numbers, six separators and both names. A
        // field added to the line must be added to this sum too.
        out.room(4 * n + 8 + entry.timing_port.size() + entry.top_level_port.size());
        out.number(id);
        out.put(' ');
        out.number(entry.location);
        out.put(' ');
        text(entry.timing_port);
        out.put(' ');
        text(entry.top_level_port);
        out.put('\n');
    }
    // A map without port values writes no second section, and read() accepts that.
    if (map.port_values().empty())
        return;
    out.room(8 + n);
    out.put("values ");
    out.number(map.port_values().size());
    out.put('\n');
    for (const auto &[key, values] : map.port_values())
    {
        const U2B2_LOGICAL_PORT &port = key.first;
        // Five numbers and six separator bytes fit in this; the values and the closing line break
        // ask for their own room, as the list can have any length.
        out.room(5 * n + 12);
        out.number(port.atom_id);
        out.put(port.output ? " 1 " : " 0 ");
        out.number(port.port_type);
        out.put(' ');
        out.number(port.index);
        out.put(' ');
        out.number(key.second);
        out.put(' ');
        out.number(values.size());
        for (const int64_t v : values)
        {
            out.room(n + 1);
            out.put(' ');
            out.number(v);
        }
        out.room(1);
        out.put('\n');
    }
}

std::unique_ptr<U2B2_PORT_MAP_INTERFACE> &interface_instance()
{
    static std::unique_ptr<U2B2_PORT_MAP_INTERFACE> s_instance;
    return s_instance;
}
} // namespace

U2B2_LOGICAL_PORT U2B2_LOGICAL_PORT_FACTORY::create(const CDB_ATOM_OTERM &oterm)
{
    // The two overloads differ in the output flag, which keeps an input and an output of equal
    // type and index apart as keys.
    return {oterm.get_atom()->get_id(), true, oterm.get_port_type(), oterm.get_index()};
}

U2B2_LOGICAL_PORT U2B2_LOGICAL_PORT_FACTORY::create(const CDB_ATOM_ITERM &iterm)
{
    return {iterm.get_atom()->get_id(), false, iterm.get_port_type(), iterm.get_index()};
}

const U2B2_PORT_MAP_DB::VALUES &U2B2_PORT_MAP_DB::get(const U2B2_LOGICAL_PORT &port,
                                                       U2B2_PORT_MAP_TYPE_ENUM type) const
{
    // One shared empty list lets the function return a reference even when the port has no values.
    static const VALUES s_none;
    const auto it = m_values.find({port, static_cast<int>(type)});
    return it == m_values.end() ? s_none : it->second;
}

void U2B2_PORT_MAP_DB::add_value(const U2B2_LOGICAL_PORT &port, U2B2_PORT_MAP_TYPE_ENUM type, int64_t value)
{
    m_values[{port, static_cast<int>(type)}].push_back(value);
}

void U2B2_PORT_MAP_DB::merge(const U2B2_PORT_MAP_DB &other)
{
    for (const auto &[id, entry] : other.m_entries)
        m_entries[id] = entry;
    // A port's list is replaced as a whole, not joined: {1} merged with {2} gives {2}.
    for (const auto &[key, values] : other.m_values)
        m_values[key] = values;
}

void U2B2_PORT_MAP_DB::filter(const CDB_ATOM_NETLIST &netlist, U2B2_PORT_MAP_DB &out) const
{
    // Nothing to copy, so the walk over the netlist is saved. Note that out is added to and not
    // cleared.
    if (m_entries.empty() && m_values.empty())
        return;
    // The netlist's ids sorted, walked beside the maps (both ordered by id):
    // no node per atom as a map of the atoms would need.
    const std::vector<int32_t> ids = atom_ids_of(netlist);
    auto at = ids.begin();
    // The cursor only moves forward, so ids must be asked in rising order; repeats are fine. With
    // ids 2, 5 and 9, asking for 5 stops at 5, 7 moves on to 9 and answers false, and 9 then
    // answers true.
    const auto has = [&ids, &at](int32_t id) {
        at = std::lower_bound(at, ids.end(), id);
        return at != ids.end() && *at == id;
    };
    for (const auto &[id, entry] : m_entries)
    {
        // Keys come in rising order, so the end is the right hint while out has no later keys;
        // otherwise the hint only costs time.
        if (has(id))
            out.m_entries.insert_or_assign(out.m_entries.end(), id, entry);
    }
    // Port values are ordered by port, so by atom id first.
    at = ids.begin();
    // The cursor had to go back to the start first, because the entries may have moved it past ids
    // needed here.
    for (const auto &[key, values] : m_values)
    {
        if (has(key.first.atom_id))
            out.m_values.insert_or_assign(out.m_values.end(), key, values);
    }
}

void U2B2_PORT_MAP_DB::remap_atom_ids(const KTL_ID_REMAP &map, bool drop_unmapped)
{
    // A second map is filled because map keys cannot be changed in place, and so that each id is
    // mapped once: with 1 to 2 and 2 to 3, entry 1 ends at 2 and not at 3.
    ENTRIES remapped;
    for (auto &[id, entry] : m_entries)
    {
        const auto it = map.find(id);
        // A mapped entry overwrites and an unmapped one is only emplaced, so when both land on one
        // id the mapped entry wins, whichever comes first.
        if (it != map.end())
            remapped[it->second] = std::move(entry);
        else if (!drop_unmapped)
            remapped.emplace(id, std::move(entry));
    }
    m_entries = std::move(remapped);
    PORT_VALUES values;
    for (auto &[key, list] : m_values)
    {
        const auto it = map.find(key.first.atom_id);
        if (it == map.end() && drop_unmapped)
            continue;
        // Only the atom id changes; side, port type, index and view are carried over with the
        // copied key.
        auto new_key = key;
        if (it != map.end())
            new_key.first.atom_id = it->second;
        values[new_key] = std::move(list);
    }
    m_values = std::move(values);
}

void U2B2_PORT_MAP_DB::relocate_portmap(const CDB_ATOM_NETLIST &netlist)
{
    if (m_entries.empty())
        return;
    // Covers child netlists too, so entries of atoms inside black boxes are also updated. Only the
    // location is touched, not the port names.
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
    // Without a device the part is printed as 0.
    out << "view " << (view == U2B2_PORT_MAP_TYPE_TIMING ? "timing" : "top_level") << " part "
        << (device ? static_cast<int>(device->get_part()) : 0) << '\n';
    for (const auto &[id, entry] : m_entries)
        out << id << ' ' << (view == U2B2_PORT_MAP_TYPE_TIMING ? entry.timing_port : entry.top_level_port) << " @"
            << entry.location << '\n';
}

bool U2B2_PORT_MAP_DB::debug_dump(const std::string &file_name, U2B2_PORT_MAP_TYPE_ENUM view,
                                  const DBCM_DEVICE *device, FIO_WRITE_FAILURE *failure) const
{
    // The text is completed in memory first, so the file is replaced by one call with the full
    // contents.
    std::ostringstream out;
    debug_dump(out, view, device);
    for (const auto &[key, values] : m_values)
    {
        // Both views of a port sit side by side in the map, so lists of the other view are skipped
        // here.
        if (key.second != static_cast<int>(view))
            continue;
        const U2B2_LOGICAL_PORT &port = key.first;
        out << port.atom_id << (port.output ? " out " : " in ") << port.port_type << ' ' << port.index << ':';
        for (int64_t value : values)
            out << ' ' << value;
        out << '\n';
    }
    return fio_write_file_replacing(FIO_PATH(file_name), out.str(), failure);
}

void U2B2_PORT_MAP_DB::write(std::ostream &out) const
{
    std::string text;
    TEXT_OUT cursor(text);
    append_port_map(cursor, *this);
    // Cuts off the room grown ahead; without it the unwritten bytes would go to the stream as
    // well.
    cursor.finish();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Parses into local maps and moves them into the members only at the end, which keeps this map
// unchanged on failure; the stream position is not restored then. The limit bounds each count and
// name length, and read_bytes() passes the size of its text.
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
        // emplace reports an id already present, so a duplicate makes the text malformed instead
        // of replacing the earlier entry.
        if (!(in >> id >> entry.location) || !read_text(in, limit, entry.timing_port) ||
            !read_text(in, limit, entry.top_level_port) || !entries.emplace(id, std::move(entry)).second)
            return false;
    }
    PORT_VALUES values;
    // The values section is optional: older forms go on with what follows.
    const std::streampos before = in.tellg();
    // The word read here may belong to the caller: in a mapping model without values it is "locs",
    // which read_bytes() must still find.
    if (in >> key && key == "values")
    {
        if (!(in >> n) || n > limit)
            return false;
        for (size_t i = 0; i < n; ++i)
        {
            U2B2_LOGICAL_PORT port;
            int output = 0;
            int type = 0;
            size_t count = 0;
            if (!(in >> port.atom_id >> output >> port.port_type >> port.index >> type >> count) ||
                (output != 0 && output != 1) || (type != U2B2_PORT_MAP_TYPE_TIMING && type != U2B2_PORT_MAP_TYPE_TOP_LEVEL) ||
                count > limit)
                return false;
            port.output = output == 1;
            VALUES list;
            // The list grows with the values really read, so a large count with little text behind
            // it reserves nothing ahead.
            for (size_t k = 0; k < count; ++k)
            {
                int64_t v = 0;
                if (!(in >> v))
                    return false;
                list.push_back(v);
            }
            // Fails when the same port and type are stored twice.
            if (!values.emplace(std::make_pair(port, type), std::move(list)).second)
                return false;
        }
    }
    else
    {
        // Reading at the end of the text sets the fail state, and seekg does nothing in that
        // state, so it is cleared before going back.
        in.clear();
        if (before != std::streampos(-1))
            in.seekg(before);
    }
    m_entries = std::move(entries);
    m_values = std::move(values);
    return true;
}

bool U2B2_MAPPING_MODEL::write_bytes(std::string &out) const
{
    // A line per located atom: numbers formatted straight into the text.
    out.clear();
    // Only an estimate: 100 port entries and 1000 locations reserve 32 + 2400 + 20000 = 22432
    // bytes. Long names or port values may need more, and TEXT_OUT then grows the text.
    out.reserve(32 + m_port_map.size() * 24 + m_loc_map.size() * 20);
    TEXT_OUT text(out);
    append_port_map(text, m_port_map);
    constexpr size_t n = TEXT_OUT::k_number;
    text.room(6 + n);
    text.put("locs ");
    text.number(m_loc_map.size());
    text.put('\n');
    for (const auto &[id, c] : m_loc_map)
    {
        // Exactly five numbers, four blanks and a line break.
        text.room(5 * n + 5);
        text.number(id);
        for (const int32_t v : {c.x, c.y, c.z, c.layer})
        {
            text.put(' ');
            text.number(v);
        }
        text.put('\n');
    }
    text.finish();
    return true;
}

bool U2B2_MAPPING_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    U2B2_PORT_MAP_DB port_map;
    // Must come first: it leaves the stream at the "locs" line that the next step reads.
    if (!port_map.read(is, in.size()))
        return false;
    std::string key;
    size_t n = 0;
    if (!(is >> key >> n) || key != "locs" || n > in.size())
        return false;
    // Entries are taken as they come and sorted once: stored text in falling
    // order must not cost an insert in the middle per entry.
    std::vector<LOC_MAP::value_type> entries;
    // An entry takes ten bytes at least: a count beyond the bytes reserves no more.
    entries.reserve(std::min(n, in.size() / 10));
    // The shortest entry is "0 0 0 0 0" with its line break, ten bytes, so a text of 100 bytes
    // reserves ten entries at most, whatever count it names.
    for (size_t i = 0; i < n; ++i)
    {
        int32_t id = 0;
        U2B2_COORD c;
        if (!(is >> id >> c.x >> c.y >> c.z >> c.layer))
            return false;
        entries.emplace_back(id, c);
    }
    // Blanks and line breaks after the last entry are accepted; one more word is not.
    if (is >> key)
        return false; // trailing text
    const auto by_id = [](const LOC_MAP::value_type &a, const LOC_MAP::value_type &b) { return a.first < b.first; };
    // Text from write_bytes() is already in rising order, so it normally costs one pass and no
    // sort.
    if (!std::is_sorted(entries.begin(), entries.end(), by_id))
        std::sort(entries.begin(), entries.end(), by_id);
    const auto same_id = [](const LOC_MAP::value_type &a, const LOC_MAP::value_type &b) { return a.first == b.first; };
    // Equal ids are neighbours after sorting. The check must come before assign_unordered(), which
    // would quietly keep one of the two.
    if (std::adjacent_find(entries.begin(), entries.end(), same_id) != entries.end())
        return false; // an id stored twice
    LOC_MAP locs;
    locs.assign_unordered(std::move(entries));
    // Both members change only here, after every check has passed, so a false answer leaves the
    // model as it was.
    m_port_map = std::move(port_map);
    m_loc_map = std::move(locs);
    return true;
}

U2B2_PORT_MAP_INTERFACE *U2B2_PORT_MAP_INTERFACE::create_instance()
{
    // Replaces an existing interface, which makes earlier pointers to it invalid.
    interface_instance() = std::make_unique<U2B2_PORT_MAP_INTERFACE>();
    return interface_instance().get();
}

U2B2_PORT_MAP_INTERFACE *U2B2_PORT_MAP_INTERFACE::get_instance()
{
    // Null before create_instance() and after destroy_instance().
    return interface_instance().get();
}

void U2B2_PORT_MAP_INTERFACE::destroy_instance()
{
    interface_instance().reset();
}
