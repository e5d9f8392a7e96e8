// The stored form of an atom netlist: a compact, versioned binary layout.
//
//   magic "\0KAN", varint version (2; 1 still reads), varint netlist count, then the
//   netlists: the stored one first, each owned child netlist after the
//   netlist whose black box owns it (a black box names its child by index).
//
// Per netlist: zigzag first atom id, the atom count, the atoms, the
// duplicate-name table and (version 2) the compiler-placed regions (count,
// then zigzag type, id and the rectangle's four corners each). Per atom: zigzag type, name, a mark byte
// (MARK_* below), the flag byte, zigzag id offset from its position (0, else refused),
// zigzag direction, varint bits, illegal bits and LUT mask, zigzag location
// index and element, the instance-name path (when marked), the string data,
// the trait values, the input terminal slots (state byte, zigzag port type,
// varint flags), the output terminal slots (the same, the instance-name path
// when marked, and the fan-out as atom position and terminal index pairs)
// and, for a black box, its child netlist index (0: none), its pin names and
// its pin pairings (input flag, pin index, port position in the child).
//
// Strings and lists carry their length first (varint). A length or count
// is checked against the bytes left before anything is allocated; every
// reference (a load, a child netlist, a paired port) is checked before it is
// made. A failed read leaves the netlist as it was.
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>


#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_renumber.h"
#include "netlistcore/netlistcore_report.h"

namespace
{
constexpr char k_magic[4] = {'\0', 'K', 'A', 'N'};
constexpr uint64_t k_version = 2;
constexpr uint64_t k_oldest_version = 1;

enum : uint8_t
{
    MARK_UNRESOLVED = 1,
    MARK_TERMINATION_BLOCK = 2,
    MARK_TERMINATION_LOGIC = 4,
    MARK_CLKBUF = 8,
    MARK_LUTRAM = 16,
    MARK_INAME = 32,
};
enum : uint8_t
{
    TERM_PRESENT = 1,
    TERM_GLOBAL = 2,
    TERM_TIED_OFF = 4,   // input terminals
    TERM_REGISTERED = 4, // output terminals
    TERM_INAME = 8,      // output terminals
};

// Writes the stored form's values into a string, emptied first: into room
// made ahead (hint bytes, then twice the size each time it lacks room), the
// string cut to what was written by finish().
//
// byte, varint and room are inlined where they are called: a large
// netlist's write makes some twenty values an atom, and the compiler leaves
// them calls in a file this size (the netlist's write took about 1.4 times
// as long with them as calls).
class WRITER
{
public:
    WRITER(std::string &out, size_t hint) : m_out(out)
    {
        m_out.clear();
        m_out.resize(hint);
    }
    [[gnu::always_inline]] void byte(uint8_t b) { *room(1) = static_cast<char>(b); }
    [[gnu::always_inline]] void varint(uint64_t v)
    {
        char *const at = room(10); // the longest varint
        size_t n = 0;
        while (v >= 0x80)
        {
            at[n++] = static_cast<char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        at[n++] = static_cast<char>(v);
        m_end -= 10 - n; // the room not taken
    }
    void zigzag(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    void text(std::string_view s)
    {
        varint(s.size());
        raw(s.data(), s.size());
    }
    void raw(const char *p, size_t n)
    {
        if (n != 0)
            std::memcpy(room(n), p, n);
    }
    void finish() { m_out.resize(m_end); }

private:
    // n bytes of room at the end.
    [[gnu::always_inline]] char *room(size_t n)
    {
        if (m_out.size() - m_end < n)
            grow(n);
        char *at = m_out.data() + m_end;
        m_end += n;
        return at;
    }
    void grow(size_t n) { m_out.resize(std::max(m_out.size() * 2, m_end + n + 4096)); }

    std::string &m_out;
    size_t m_end = 0;
};

// Reads the stored form's values; each read answers false, the place
// unchanged or not, where the bytes left do not hold the value.
//
// varint, int32 and count are inlined where they are called: a large
// netlist's read asks them some twenty times an atom, and the compiler
// leaves them calls in a file this size (the design load bench's repeated
// load took about 1.5 times as long with them as calls).
class READER
{
public:
    READER(const char *p, size_t n) : m_p(reinterpret_cast<const uint8_t *>(p)), m_end(m_p + n) {}
    size_t left() const { return static_cast<size_t>(m_end - m_p); }
    bool byte(uint8_t &b)
    {
        if (m_p == m_end)
            return false;
        b = *m_p++;
        return true;
    }
    // Up to ten bytes of seven bits each, low bits first; a value beyond
    // 64 bits is refused. Most values are one byte: read here, the longer
    // ones by varint_long.
    [[gnu::always_inline]] bool varint(uint64_t &v)
    {
        if (m_p != m_end && *m_p < 0x80)
        {
            v = *m_p++;
            return true;
        }
        return varint_long(v);
    }
    bool zigzag(int64_t &v)
    {
        uint64_t u = 0;
        if (!varint(u))
            return false;
        v = from_zigzag(u);
        return true;
    }
    [[gnu::always_inline]] bool int32(int &v)
    {
        uint64_t u = 0;
        if (!varint(u))
            return false;
        const int64_t w = from_zigzag(u);
        if (w < std::numeric_limits<int32_t>::min() || w > std::numeric_limits<int32_t>::max())
            return false;
        v = static_cast<int>(w);
        return true;
    }
    // A count of items of at least min_bytes each: no more than the bytes left can hold.
    [[gnu::always_inline]] bool count(size_t &n, size_t min_bytes)
    {
        uint64_t v = 0;
        if (!varint(v) || v > left() / min_bytes)
            return false;
        n = static_cast<size_t>(v);
        return true;
    }
    bool text(std::string &s)
    {
        std::string_view v;
        if (!view(v))
            return false;
        s.assign(v);
        return true;
    }
    // A length-prefixed text left in place.
    bool view(std::string_view &s)
    {
        size_t n = 0;
        if (!count(n, 1))
            return false;
        s = std::string_view(reinterpret_cast<const char *>(m_p), n);
        m_p += n;
        return true;
    }
    bool skip(const char *bytes, size_t n)
    {
        if (left() < n || std::memcmp(m_p, bytes, n) != 0)
            return false;
        m_p += n;
        return true;
    }

private:
    static int64_t from_zigzag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }
    bool varint_long(uint64_t &v)
    {
        uint64_t x = 0;
        for (int shift = 0; shift < 64; shift += 7)
        {
            if (m_p == m_end)
                return false;
            const uint8_t b = *m_p++;
            if (shift == 63 && b > 1)
                return false;
            x |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (b < 0x80)
            {
                v = x;
                return true;
            }
        }
        return false;
    }

    const uint8_t *m_p;
    const uint8_t *m_end;
};

// Positions of a netlist's atoms in its atom list.
class POSITIONS
{
public:
    explicit POSITIONS(const CDB_ATOM_NETLIST &netlist) : m_nodes(netlist.raw_nodes())
    {
        if (!m_nodes.empty())
            m_base = m_nodes.front()->get_id();
        for (size_t i = 0; i < m_nodes.size() && m_dense; ++i)
            m_dense = m_nodes[i]->get_id() == m_base + static_cast<int64_t>(i);
        if (!m_dense)
        {
            m_map.reserve(m_nodes.size());
            for (size_t i = 0; i < m_nodes.size(); ++i)
                m_map.emplace(m_nodes[i], i);
        }
    }
    // The position, or size() for an atom not listed.
    size_t of(const CDB_ATOM_NODE *node) const
    {
        if (m_dense)
        {
            const int64_t i = node->get_id() - m_base;
            return i >= 0 && static_cast<size_t>(i) < m_nodes.size() && m_nodes[static_cast<size_t>(i)] == node
                       ? static_cast<size_t>(i)
                       : m_nodes.size();
        }
        const auto it = m_map.find(node);
        return it == m_map.end() ? m_nodes.size() : it->second;
    }

private:
    const std::vector<CDB_ATOM_NODE *> &m_nodes;
    int64_t m_base = 0;
    bool m_dense = true;
    std::unordered_map<const CDB_ATOM_NODE *, size_t> m_map;
};
} // namespace

namespace
{
thread_local CDB_ATOM_READ_NUMBERING *t_read_numbering = nullptr;
} // namespace

CDB_ATOM_READ_NUMBERING::CDB_ATOM_READ_NUMBERING(std::function<int64_t(size_t)> first_for)
    : m_first_for(std::move(first_for)), m_outer(t_read_numbering)
{
    t_read_numbering = this;
}

CDB_ATOM_READ_NUMBERING::~CDB_ATOM_READ_NUMBERING()
{
    t_read_numbering = m_outer;
}

struct CDB_ATOM_STORED_FORM
{
    // ---- shared views of what is stored

    // The instance-name paths read and not yet bound, by atom and output
    // terminal (-1 for the atom's own).
    class UNBOUND_INDEX
    {
    public:
        explicit UNBOUND_INDEX(const CDB_ATOM_NETLIST &nl)
        {
            m_map.reserve(nl.m_unbound_names.size());
            for (const CDB_ATOM_NETLIST::UNBOUND_NAME &u : nl.m_unbound_names)
                m_map.emplace(KEY{u.atom, u.oterm}, &u.path);
        }
        // The path of an atom or terminal: its bound name's, else the one
        // read and not yet bound; false for neither.
        bool path(const CDB_ATOM_NODE *atom, int oterm, const HDB_INSTANCE_NAME *iname, std::string &out) const
        {
            if (iname != nullptr)
            {
                out = iname->get_short_hpath();
                return true;
            }
            if (m_map.empty())
                return false;
            const auto it = m_map.find(KEY{atom, oterm});
            if (it == m_map.end())
                return false;
            out = *it->second;
            return true;
        }

    private:
        using KEY = std::pair<const CDB_ATOM_NODE *, int>;
        struct HASH
        {
            size_t operator()(const KEY &k) const
            {
                return std::hash<const void *>()(k.first) * 31u + static_cast<size_t>(k.second);
            }
        };
        std::unordered_map<KEY, const std::string *, HASH> m_map;
    };

    // Every pairing of a black box's pins, made ones and unlinked ones, in order.
    static std::vector<CDB_ATOM_BLACKBOX::STORED_PAIRING> pairings(const CDB_ATOM_BLACKBOX &bb)
    {
        // An unlinked pairing whose pin was removed since goes with the pin.
        std::vector<CDB_ATOM_BLACKBOX::STORED_PAIRING> list;
        for (const auto &p : bb.m_unlinked_pairings)
        {
            if (p.input ? bb.get_input_term(p.pin) != nullptr : bb.get_output_term(p.pin) != nullptr)
                list.push_back(p);
        }
        const CDB_ATOM_NETLIST *child = bb.get_child_netlist();
        if (child != nullptr)
        {
            std::unique_ptr<POSITIONS> positions;
            auto position = [&](const CDB_ATOM_NODE *port) {
                if (!positions)
                    positions = std::make_unique<POSITIONS>(*child);
                return positions->of(port);
            };
            for (const auto &pin : bb.m_iterms)
            {
                const CDB_ATOM_OTERM *inner = pin ? bb.equivalent_of(*pin) : nullptr;
                if (inner != nullptr)
                {
                    const size_t at = position(inner->get_atom());
                    if (at < child->size())
                        list.push_back({true, pin->m_index, static_cast<uint32_t>(at)});
                }
            }
            for (const auto &pin : bb.m_oterms)
            {
                const CDB_ATOM_ITERM *inner = pin ? bb.equivalent_of(*pin) : nullptr;
                if (inner != nullptr)
                {
                    const size_t at = position(inner->get_atom());
                    if (at < child->size())
                        list.push_back({false, pin->m_index, static_cast<uint32_t>(at)});
                }
            }
        }
        std::sort(list.begin(), list.end());
        return list;
    }

    static const std::map<int, std::string> &string_data(const CDB_ATOM_NODE &n)
    {
        static const std::map<int, std::string> none;
        return n.m_extras ? n.m_extras->string_data : none;
    }

    // The atom as a black box, or null: as_blackbox, inline (a call for
    // every atom written or read otherwise). An atom of the black-box type
    // is made as one (make_node).
    template <class NODE>
    static auto blackbox_of(NODE &n)
    {
        using BOX = std::conditional_t<std::is_const_v<NODE>, const CDB_ATOM_BLACKBOX, CDB_ATOM_BLACKBOX>;
        return n.m_type == CDB_ATOM_TYPE_BLACKBOX ? static_cast<BOX *>(&n) : nullptr;
    }

    static uint8_t marks(const CDB_ATOM_NODE &n)
    {
        return static_cast<uint8_t>((n.m_unresolved ? MARK_UNRESOLVED : 0) |
                                    (n.m_termination_block ? MARK_TERMINATION_BLOCK : 0) |
                                    (n.m_termination_logic ? MARK_TERMINATION_LOGIC : 0) |
                                    (n.m_is_clkbuf ? MARK_CLKBUF : 0) | (n.m_lutram ? MARK_LUTRAM : 0));
    }

    // ---- writing

    static void write_netlist(WRITER &w, const CDB_ATOM_NETLIST &nl, std::vector<const CDB_ATOM_NETLIST *> &order)
    {
        const POSITIONS positions(nl);
        const UNBOUND_INDEX unbound(nl);
        w.zigzag(nl.m_id_base);
        w.varint(nl.m_nodes.size());
        std::string path;
        for (size_t i = 0; i < nl.m_nodes.size(); ++i)
        {
            const CDB_ATOM_NODE &n = *nl.m_nodes[i];
            w.zigzag(n.m_type);
            w.text(n.get_name());
            const bool named = unbound.path(&n, -1, n.m_iname, path);
            w.byte(static_cast<uint8_t>(marks(n) | (named ? MARK_INAME : 0)));
            w.byte(n.m_flag_byte);
            w.zigzag(static_cast<int64_t>(n.m_id) - nl.m_id_base - static_cast<int64_t>(i));
            w.zigzag(n.m_direction);
            w.varint(n.m_bits);
            w.varint(n.illegal_bits());
            w.varint(n.m_lut_mask);
            w.zigzag(n.m_location_index);
            w.zigzag(n.m_location_element);
            if (named)
                w.text(path);
            const std::map<int, std::string> &data = string_data(n);
            w.varint(data.size());
            for (const auto &[id, value] : data)
            {
                w.zigzag(id);
                w.text(value);
            }
            const std::map<std::string, std::string> &traits = n.get_trait_texts();
            w.varint(traits.size());
            for (const auto &[name, value] : traits)
            {
                w.text(name);
                w.text(value);
            }
            w.varint(n.m_iterms.size());
            for (const auto &t : n.m_iterms)
            {
                if (!t)
                {
                    w.byte(0);
                    continue;
                }
                w.byte(static_cast<uint8_t>(TERM_PRESENT | (t->m_global ? TERM_GLOBAL : 0) |
                                            (t->m_tied_off ? TERM_TIED_OFF : 0)));
                w.zigzag(t->m_port_type);
                w.varint(t->m_flags);
            }
            w.varint(n.m_oterms.size());
            for (const auto &t : n.m_oterms)
            {
                if (!t)
                {
                    w.byte(0);
                    continue;
                }
                const bool term_named = unbound.path(&n, t->m_index, t->m_iname, path);
                w.byte(static_cast<uint8_t>(TERM_PRESENT | (t->m_global ? TERM_GLOBAL : 0) |
                                            (t->m_registered ? TERM_REGISTERED : 0) | (term_named ? TERM_INAME : 0)));
                w.zigzag(t->m_port_type);
                w.varint(t->m_flags);
                if (term_named)
                    w.text(path);
                w.varint(t->m_fanout.size());
                for (const CDB_ATOM_ITERM *load : t->m_fanout)
                {
                    w.varint(positions.of(load->m_atom));
                    w.varint(static_cast<uint64_t>(load->m_index));
                }
            }
            if (const CDB_ATOM_BLACKBOX *bb = blackbox_of(n))
            {
                if (bb->m_child)
                {
                    order.push_back(bb->m_child.get());
                    w.varint(order.size() - 1);
                }
                else
                {
                    w.varint(0);
                }
                w.varint(bb->m_pin_names.size());
                for (const auto &[key, name] : bb->m_pin_names)
                {
                    w.byte(key.first ? 1 : 0);
                    w.varint(static_cast<uint64_t>(key.second));
                    w.text(name);
                }
                const auto list = pairings(*bb);
                w.varint(list.size());
                for (const auto &p : list)
                {
                    w.byte(p.input ? 1 : 0);
                    w.varint(static_cast<uint64_t>(p.pin));
                    w.varint(p.port);
                }
            }
        }
        std::vector<std::pair<std::string, std::string>> dups(nl.m_duplicate_names.begin(),
                                                              nl.m_duplicate_names.end());
        std::sort(dups.begin(), dups.end());
        w.varint(dups.size());
        for (const auto &[dup, path_of] : dups)
        {
            w.text(dup);
            w.text(path_of);
        }
        const std::vector<CDB_COMPILER_PLACED_REGION> placed = cdb_get_compiler_placed_regions(nl);
        w.varint(placed.size());
        for (const CDB_COMPILER_PLACED_REGION &region : placed)
        {
            w.zigzag(region.type);
            w.zigzag(region.id);
            w.zigzag(region.rectangle.get_min_x());
            w.zigzag(region.rectangle.get_min_y());
            w.zigzag(region.rectangle.get_max_x());
            w.zigzag(region.rectangle.get_max_y());
        }
    }

    static void write(const CDB_ATOM_NETLIST &top, std::string &out)
    {
        // The count of netlists comes first: the stored one and every owned
        // child netlist below it.
        size_t count = 0;
        std::vector<const CDB_ATOM_NETLIST *> todo{&top};
        while (!todo.empty())
        {
            const CDB_ATOM_NETLIST *nl = todo.back();
            todo.pop_back();
            ++count;
            for (const CDB_ATOM_NODE *node : nl->m_blackboxes)
            {
                const CDB_ATOM_BLACKBOX *bb = blackbox_of(*node);
                if (bb != nullptr && bb->m_child)
                    todo.push_back(bb->m_child.get());
            }
        }
        WRITER w(out, top.m_nodes.size() * 40 + 32); // about 40 bytes an atom
        w.raw(k_magic, sizeof k_magic);
        w.varint(k_version);
        w.varint(count);
        std::vector<const CDB_ATOM_NETLIST *> order{&top};
        for (size_t i = 0; i < order.size(); ++i)
            write_netlist(w, *order[i], order);
        w.finish();
    }

    // ---- reading

    struct CHILD_REF
    {
        CDB_ATOM_BLACKBOX *bb;
        size_t parent;
        size_t child; // 0: none
        std::vector<CDB_ATOM_BLACKBOX::STORED_PAIRING> pairings;
    };
    // The loads of atoms not yet read, each linked as soon as its atom is
    // (while the driver and the load are still in the cache): the loads
    // waiting for an atom form a chain from its entry in first (made at
    // the read's first such load); a linked load's place is reused.
    class WAITING_LOADS
    {
    public:
        explicit WAITING_LOADS(size_t atoms) : m_atoms(atoms) {}
        // False when more loads wait at once than their places can number.
        bool wait(size_t atom, CDB_ATOM_OTERM *source, uint32_t slot, uint32_t iterm)
        {
            if (m_first.empty())
                m_first.assign(m_atoms, k_none);
            uint32_t at = m_free;
            if (at != k_none)
                m_free = m_loads[at].next;
            else
            {
                if (m_loads.size() >= k_none)
                    return false;
                at = static_cast<uint32_t>(m_loads.size());
                m_loads.emplace_back();
            }
            m_loads[at] = {source, slot, iterm, m_first[atom]};
            m_first[atom] = at;
            return true;
        }
        // Links the loads waiting for the atom just read.
        bool link(size_t atom, CDB_ATOM_NODE &node)
        {
            if (m_first.empty())
                return true;
            for (uint32_t at = m_first[atom]; at != k_none;)
            {
                LOAD &load = m_loads[at];
                if (!link_load(node, load.iterm, *load.source, load.slot))
                    return false;
                const uint32_t next = load.next;
                load.next = m_free;
                m_free = at;
                at = next;
            }
            m_first[atom] = k_none;
            return true;
        }

    private:
        static constexpr uint32_t k_none = std::numeric_limits<uint32_t>::max();
        struct LOAD
        {
            CDB_ATOM_OTERM *source;
            uint32_t slot;  // in the source's fan-out
            uint32_t iterm; // of the load's atom
            uint32_t next;  // the next load waiting for the same atom
        };
        size_t m_atoms;
        std::vector<uint32_t> m_first;
        std::vector<LOAD> m_loads;
        uint32_t m_free = k_none;
    };
    // Every load an input terminal of its atom, driven once.
    static bool link_load(CDB_ATOM_NODE &atom, uint64_t iterm, CDB_ATOM_OTERM &source, size_t slot)
    {
        CDB_ATOM_ITERM *load = iterm < atom.m_iterms.size() ? atom.m_iterms[static_cast<size_t>(iterm)] : nullptr;
        if (load == nullptr || load->m_source != nullptr)
            return false;
        load->m_source = &source;
        source.m_fanout.set_slot(slot, load);
        return true;
    }

    // A terminal slot's state byte and, for a slot that holds a terminal,
    // its port type and flags; the state is 0 for an empty slot.
    static bool read_slot(READER &r, uint8_t &state, int &port_type, uint32_t &flags)
    {
        uint64_t word = 0;
        if (!r.byte(state))
            return false;
        if ((state & TERM_PRESENT) == 0)
            return state == 0;
        if (!r.int32(port_type) || !r.varint(word) || word > 0xffffffffu)
            return false;
        flags = static_cast<uint32_t>(word);
        return true;
    }

    // Reads one side's terminal slots; an empty slot keeps its place. fill
    // sets up a live terminal from its state byte and reads what follows it.
    // The terminals and a run of more than one slot are made in the
    // netlist's room.
    template <class TERM, class FILL>
    static bool read_slots(READER &r, CDB_ATOM_NETLIST &nl, CDB_ATOM_NODE &n, CDB_ATOM_TERM_SLOTS<TERM> &terms,
                           FILL &&fill)
    {
        size_t slots = 0;
        if (!r.count(slots, 1) || slots > std::numeric_limits<int32_t>::max())
            return false;
        if (slots > 1)
            terms.use_storage(static_cast<TERM **>(nl.m_room.take(slots * sizeof(TERM *))),
                              static_cast<uint32_t>(slots));
        for (size_t k = 0; k < slots; ++k)
        {
            uint8_t state = 0;
            int port_type = 0;
            uint32_t flags = 0;
            if (!read_slot(r, state, port_type, flags))
                return false;
            if (state == 0)
            {
                terms.push_back(nullptr);
                continue;
            }
            auto *t = new (nl.m_room.take(sizeof(TERM))) TERM(&n, port_type, static_cast<int>(k));
            t->m_in_block = true;
            terms.push_back(t);
            t->m_flags = flags;
            t->m_global = (state & TERM_GLOBAL) != 0;
            if (!fill(*t, state, static_cast<int>(k)))
                return false;
        }
        return true;
    }

    // The few atoms with more than the usual facts: their string data and
    // trait values, count given.
    static bool read_string_data(READER &r, CDB_ATOM_NODE &n, size_t data)
    {
        for (size_t k = 0; k < data; ++k)
        {
            int id_of = 0;
            std::string value;
            if (!r.int32(id_of) || !r.text(value) || !n.extras().string_data.emplace(id_of, std::move(value)).second)
                return false;
        }
        return true;
    }
    static bool read_traits(READER &r, CDB_ATOM_NODE &n, size_t traits)
    {
        std::map<std::string, std::string> &kept = n.extras().traits;
        for (size_t k = 0; k < traits; ++k)
        {
            std::string key, value;
            if (!r.text(key) || !r.text(value))
                return false;
            kept.emplace_hint(kept.end(), std::move(key), std::move(value));
        }
        return kept.size() == traits; // not a trait named twice
    }
    // A black box's child, pin names and pairings.
    static bool read_child_ref(READER &r, CDB_ATOM_BLACKBOX &box, size_t index, std::vector<CHILD_REF> &children)
    {
        CDB_ATOM_BLACKBOX *bb = &box;
        CHILD_REF ref{bb, index, 0, {}};
        uint64_t child = 0;
        size_t names = 0;
        if (!r.varint(child) || !r.count(names, 3))
            return false;
        ref.child = static_cast<size_t>(std::min<uint64_t>(child, std::numeric_limits<size_t>::max()));
        for (size_t k = 0; k < names; ++k)
        {
            uint8_t input = 0;
            uint64_t pin = 0;
            std::string pin_name;
            if (!r.byte(input) || input > 1 || !r.varint(pin) || pin > static_cast<uint64_t>(INT32_MAX) ||
                !r.text(pin_name) ||
                !bb->m_pin_names.emplace(std::make_pair(input != 0, static_cast<int>(pin)), pin_name).second)
                return false;
        }
        size_t pairs = 0;
        if (!r.count(pairs, 3))
            return false;
        ref.pairings.reserve(pairs);
        for (size_t k = 0; k < pairs; ++k)
        {
            uint8_t input = 0;
            uint64_t pin = 0, port = 0;
            if (!r.byte(input) || input > 1 || !r.varint(pin) || !r.varint(port) ||
                pin > static_cast<uint64_t>(INT32_MAX) || port > 0xffffffffu)
                return false;
            const bool has_pin = input != 0 ? bb->get_input_term(static_cast<int>(pin)) != nullptr
                                            : bb->get_output_term(static_cast<int>(pin)) != nullptr;
            if (!has_pin)
                return false; // a pairing of a pin the black box lacks
            ref.pairings.push_back({input != 0, static_cast<int>(pin), static_cast<uint32_t>(port)});
        }
        children.push_back(std::move(ref));
        return true;
    }

    // owner is the netlist the atoms will belong to: the read one, or for
    // the stored netlist itself the target that takes them once all is read.
    // numbering: the numbering open on this thread, for the stored netlist
    // (null for the others); asked for the id the atoms start at.
    static bool read_netlist(READER &r, CDB_ATOM_NETLIST &nl, CDB_ATOM_NETLIST &owner, size_t index,
                             std::vector<CHILD_REF> &children, uint64_t version,
                             CDB_ATOM_READ_NUMBERING *numbering = nullptr)
    {
        int first = 0;
        size_t count = 0;
        // An atom takes at least 14 bytes.
        if (!r.int32(first) || !r.count(count, 14) || first < 0 ||
            static_cast<int64_t>(first) + static_cast<int64_t>(count) > std::numeric_limits<int32_t>::max())
            return false;
        // The atoms are made numbered from the base (the id offsets are
        // checked against their positions, not their ids).
        int32_t base = first;
        if (numbering != nullptr)
        {
            const int64_t asked = numbering->m_first_for(count);
            if (asked >= 0 && asked + static_cast<int64_t>(count) <= std::numeric_limits<int32_t>::max())
            {
                base = static_cast<int32_t>(asked);
                numbering->m_numbered = &owner;
                numbering->m_stored_first = first;
            }
        }
        nl.m_id_base = base;
        nl.m_nodes.reserve(count);
        // The first block of room holds the atoms with a terminal a side
        // each (nearly every atom has one) and a little more.
        nl.m_room.start(count * (sizeof(CDB_ATOM_NODE) + sizeof(CDB_ATOM_ITERM) + sizeof(CDB_ATOM_OTERM) + 48));
        WAITING_LOADS waiting(count);
        // The summary the caller takes (take_read_summary): a name's mark
        // written as the name is read.
        nl.m_read_summary.first_id = base;
        nl.m_read_summary.name_marks.resize(count);
        std::string_view name;
        for (size_t i = 0; i < count; ++i)
        {
            int type = 0;
            uint8_t mark = 0, flag_byte = 0;
            int id_offset = 0;
            // Every id must find its atom (the design load relies on it): an
            // atom's id is the first id plus its position, so its stored
            // offset from there is 0.
            if (!r.int32(type) || !r.view(name) || !r.byte(mark) || !r.byte(flag_byte) || !r.int32(id_offset) ||
                id_offset != 0)
                return false;
            nl.m_read_summary.name_marks[i] = static_cast<uint8_t>(
                std::min<size_t>(name.size() + 1, CDB_ATOM_NETLIST::READ_SUMMARY::k_long_name));
            CDB_ATOM_NODE &n = *nl.make_node(name, type, nullptr);
            n.m_netlist = &owner;
            n.m_unresolved = (mark & MARK_UNRESOLVED) != 0;
            n.m_termination_block = (mark & MARK_TERMINATION_BLOCK) != 0;
            n.m_termination_logic = (mark & MARK_TERMINATION_LOGIC) != 0;
            n.m_is_clkbuf = (mark & MARK_CLKBUF) != 0;
            n.m_lutram = (mark & MARK_LUTRAM) != 0;
            n.m_flag_byte = flag_byte;
            int64_t location = 0;
            int direction = 0, element = 0;
            uint64_t illegal = 0;
            // A direction is one of the four, an element a small number.
            if (!r.int32(direction) || direction < 0 || direction > CDB_PORT_DIRECTION_BIDIR || !r.varint(n.m_bits) ||
                !r.varint(illegal) || !r.varint(n.m_lut_mask) || !r.zigzag(location) || !r.int32(element) ||
                element < std::numeric_limits<int16_t>::min() || element > std::numeric_limits<int16_t>::max() ||
                location < std::numeric_limits<int32_t>::min() || location > std::numeric_limits<int32_t>::max())
                return false;
            n.m_direction = static_cast<uint8_t>(direction);
            n.set_illegal_bits(illegal);
            n.m_location_element = static_cast<int16_t>(element);
            n.m_location_index = static_cast<int32_t>(location);
            if ((mark & MARK_INAME) != 0)
            {
                nl.m_unbound_names.push_back({&n, -1, {}});
                if (!r.text(nl.m_unbound_names.back().path))
                    return false;
            }
            size_t data = 0, traits = 0;
            if (!r.count(data, 2) || (data != 0 && !read_string_data(r, n, data)) || !r.count(traits, 2) ||
                (traits != 0 && !read_traits(r, n, traits)))
                return false;
            const auto read_oterm = [&](CDB_ATOM_OTERM &t, uint8_t state, int k) {
                t.m_registered = (state & TERM_REGISTERED) != 0;
                if ((state & TERM_INAME) != 0)
                {
                    nl.m_unbound_names.push_back({&n, k, {}});
                    if (!r.text(nl.m_unbound_names.back().path))
                        return false;
                }
                size_t fanout = 0;
                if (!r.count(fanout, 2) || fanout > std::numeric_limits<int32_t>::max())
                    return false;
                // The run of loads is made here, in the room; a load of an
                // atom read already (this one included: its input terminals
                // are) is linked now, any other once its atom is read.
                if (fanout > 1)
                    t.m_fanout.use_storage(static_cast<CDB_ATOM_ITERM **>(nl.m_room.take(fanout * sizeof(CDB_ATOM_ITERM *))),
                                           static_cast<uint32_t>(fanout));
                for (size_t f = 0; f < fanout; ++f)
                {
                    uint64_t atom = 0, iterm = 0;
                    if (!r.varint(atom) || !r.varint(iterm) || atom >= count || iterm > 0xffffffffu)
                        return false;
                    t.m_fanout.push_back(nullptr);
                    if (atom <= i)
                    {
                        if (!link_load(*nl.m_nodes[static_cast<size_t>(atom)], iterm, t, f))
                            return false;
                    }
                    else
                    {
                        if (!waiting.wait(static_cast<size_t>(atom), &t, static_cast<uint32_t>(f),
                                          static_cast<uint32_t>(iterm)))
                            return false;
                    }
                }
                return true;
            };
            const auto read_iterm = [](CDB_ATOM_ITERM &t, uint8_t state, int) {
                t.m_tied_off = (state & TERM_TIED_OFF) != 0;
                return true;
            };
            if (!read_slots(r, nl, n, n.m_iterms, read_iterm) || !waiting.link(i, n) ||
                !read_slots(r, nl, n, n.m_oterms, read_oterm))
                return false;
            if (CDB_ATOM_BLACKBOX *bb = blackbox_of(n); bb != nullptr && !read_child_ref(r, *bb, index, children))
                return false;
        }
        size_t dups = 0;
        if (!r.count(dups, 2))
            return false;
        for (size_t k = 0; k < dups; ++k)
        {
            std::string dup, path;
            if (!r.text(dup) || !r.text(path) || !nl.m_duplicate_names.emplace(std::move(dup), std::move(path)).second)
                return false;
        }
        if (version < 2)
            return true;
        size_t regions = 0;
        if (!r.count(regions, 6))
            return false;
        std::vector<CDB_COMPILER_PLACED_REGION> placed;
        for (size_t k = 0; k < regions; ++k)
        {
            int64_t v[6];
            for (int64_t &x : v)
            {
                if (!r.zigzag(x) || x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                    return false;
            }
            placed.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]),
                              KTL::BBOX(static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]),
                                        static_cast<int>(v[5]))});
        }
        cdb_set_compiler_placed_regions(nl, std::move(placed));
        return true;
    }

    // Moves what a freshly read netlist holds into the target, which keeps
    // its name space, instance and parent black box.
    static void take(CDB_ATOM_NETLIST &to, CDB_ATOM_NETLIST &from)
    {
        to.clear();
        to.m_id_base = from.m_id_base;
        to.m_room.take_over(from.m_room);
        to.m_nodes = std::move(from.m_nodes);
        to.m_blackboxes = std::move(from.m_blackboxes);
        to.m_blackbox_positions = std::move(from.m_blackbox_positions);
        to.m_duplicate_names = std::move(from.m_duplicate_names);
        cdb_set_compiler_placed_regions(to, cdb_get_compiler_placed_regions(from));
        cdb_clear_compiler_placed_regions(from);
        to.m_unbound_names = std::move(from.m_unbound_names);
        to.m_read_summary = std::move(from.m_read_summary);
        from.m_read_summary = {};
        from.m_nodes.clear();
        from.m_blackboxes.clear();
        from.m_blackbox_positions.clear();
        // The atoms were made belonging to the target (read_netlist's owner).
        if (to.m_namespace != nullptr && !to.m_unbound_names.empty())
            to.bind_stored_names();
    }

    static bool read(CDB_ATOM_NETLIST &target, std::string_view in)
    {
        // The numbering open on this thread is asked by one read only, and
        // tells of a read that succeeded; one without a question numbers none.
        CDB_ATOM_READ_NUMBERING *numbering = t_read_numbering;
        if (numbering != nullptr && (numbering->m_asked || !numbering->m_first_for))
            numbering = nullptr;
        if (numbering != nullptr)
            numbering->m_asked = true;
        const bool read = read_numbered(target, in, numbering);
        if (!read && numbering != nullptr)
            numbering->m_numbered = nullptr;
        return read;
    }

    static bool read_numbered(CDB_ATOM_NETLIST &target, std::string_view in, CDB_ATOM_READ_NUMBERING *numbering)
    {
        READER r(in.data(), in.size());
        uint64_t version = 0;
        size_t count = 0;
        if (!r.skip(k_magic, sizeof k_magic) || !r.varint(version) || version < k_oldest_version || version > k_version || !r.count(count, 3) ||
            count == 0)
            return false;
        std::vector<std::unique_ptr<CDB_ATOM_NETLIST>> netlists;
        std::vector<CHILD_REF> children;
        for (size_t i = 0; i < count; ++i)
        {
            netlists.push_back(std::make_unique<CDB_ATOM_NETLIST>());
            if (!read_netlist(r, *netlists.back(), i == 0 ? target : *netlists.back(), i, children, version,
                              i == 0 ? numbering : nullptr))
                return false;
        }
        if (r.left() != 0)
            return false;
        // Each child netlist is owned by exactly one black box of a netlist
        // stored before it: no loop, no netlist twice, none left over.
        std::vector<bool> owned(count, false);
        for (const CHILD_REF &ref : children)
        {
            if (ref.child == 0)
                continue;
            if (ref.child >= count || ref.child <= ref.parent || owned[ref.child])
                return false;
            owned[ref.child] = true;
        }
        if (std::count(owned.begin() + 1, owned.end(), false) != 0)
            return false;
        for (CHILD_REF &ref : children)
        {
            if (ref.child == 0)
            {
                ref.bb->m_unlinked_pairings = std::move(ref.pairings);
                continue;
            }
            CDB_ATOM_NETLIST *child = ref.bb->set_child_netlist(std::move(netlists[ref.child]));
            for (const auto &p : ref.pairings)
            {
                if (!ref.bb->pair_pin(*child, p))
                    return false;
            }
        }
        take(target, *netlists[0]);
        return true;
    }

    // ---- equality

    struct COMPARE
    {
        std::string *why;
        bool fail(const std::string &what) const
        {
            if (why != nullptr)
                *why = what;
            return false;
        }
    };

    static std::string where(const CDB_ATOM_NODE &n) { return "atom " + std::string(n.get_name()) + ": "; }

    static bool equal_netlists(const CDB_ATOM_NETLIST &a, const CDB_ATOM_NETLIST &b, const COMPARE &c)
    {
        if (a.m_nodes.size() != b.m_nodes.size())
            return c.fail("atom counts " + std::to_string(a.m_nodes.size()) + " and " +
                          std::to_string(b.m_nodes.size()));
        if (a.m_duplicate_names != b.m_duplicate_names)
            return c.fail("duplicate-name tables differ");
        if (cdb_get_compiler_placed_regions(a) != cdb_get_compiler_placed_regions(b))
            return c.fail("compiler-placed regions differ");
        const POSITIONS pa(a), pb(b);
        const UNBOUND_INDEX ua(a), ub(b);
        std::string path_a, path_b;
        for (size_t i = 0; i < a.m_nodes.size(); ++i)
        {
            const CDB_ATOM_NODE &x = *a.m_nodes[i];
            const CDB_ATOM_NODE &y = *b.m_nodes[i];
            if (x.get_name() != y.get_name() || x.m_type != y.m_type || x.m_id != y.m_id)
                return c.fail("atom " + std::to_string(i) + ": name, type or id");
            if (marks(x) != marks(y) || x.m_flag_byte != y.m_flag_byte || x.m_direction != y.m_direction)
                return c.fail(where(x) + "marks, flag byte or direction");
            if (x.m_bits != y.m_bits || x.illegal_bits() != y.illegal_bits() || x.m_lut_mask != y.m_lut_mask)
                return c.fail(where(x) + "bits or LUT mask");
            if (x.m_location_index != y.m_location_index || x.m_location_element != y.m_location_element)
                return c.fail(where(x) + "location");
            if (string_data(x) != string_data(y) || x.get_trait_texts() != y.get_trait_texts())
                return c.fail(where(x) + "string data or trait values");
            const bool na = ua.path(&x, -1, x.m_iname, path_a);
            const bool nb = ub.path(&y, -1, y.m_iname, path_b);
            if (na != nb || (na && path_a != path_b))
                return c.fail(where(x) + "instance name");
            if (x.m_iterms.size() != y.m_iterms.size() || x.m_oterms.size() != y.m_oterms.size())
                return c.fail(where(x) + "terminal counts");
            for (size_t k = 0; k < x.m_iterms.size(); ++k)
            {
                const CDB_ATOM_ITERM *s = x.m_iterms[k];
                const CDB_ATOM_ITERM *t = y.m_iterms[k];
                if ((s == nullptr) != (t == nullptr))
                    return c.fail(where(x) + "input terminal slot " + std::to_string(k));
                if (s == nullptr)
                    continue;
                if (s->m_port_type != t->m_port_type || s->m_flags != t->m_flags || s->m_global != t->m_global ||
                    s->m_tied_off != t->m_tied_off)
                    return c.fail(where(x) + "input terminal " + std::to_string(k));
                if ((s->m_source == nullptr) != (t->m_source == nullptr) ||
                    (s->m_source != nullptr && (pa.of(s->m_source->m_atom) != pb.of(t->m_source->m_atom) ||
                                                s->m_source->m_index != t->m_source->m_index)))
                    return c.fail(where(x) + "source of input terminal " + std::to_string(k));
            }
            for (size_t k = 0; k < x.m_oterms.size(); ++k)
            {
                const CDB_ATOM_OTERM *s = x.m_oterms[k];
                const CDB_ATOM_OTERM *t = y.m_oterms[k];
                if ((s == nullptr) != (t == nullptr))
                    return c.fail(where(x) + "output terminal slot " + std::to_string(k));
                if (s == nullptr)
                    continue;
                if (s->m_port_type != t->m_port_type || s->m_flags != t->m_flags || s->m_global != t->m_global ||
                    s->m_registered != t->m_registered)
                    return c.fail(where(x) + "output terminal " + std::to_string(k));
                const bool ta = ua.path(&x, static_cast<int>(k), s->m_iname, path_a);
                const bool tb = ub.path(&y, static_cast<int>(k), t->m_iname, path_b);
                if (ta != tb || (ta && path_a != path_b))
                    return c.fail(where(x) + "instance name of output terminal " + std::to_string(k));
                if (s->m_fanout.size() != t->m_fanout.size())
                    return c.fail(where(x) + "fan-out of output terminal " + std::to_string(k));
                for (size_t f = 0; f < s->m_fanout.size(); ++f)
                {
                    if (pa.of(s->m_fanout[f]->m_atom) != pb.of(t->m_fanout[f]->m_atom) ||
                        s->m_fanout[f]->m_index != t->m_fanout[f]->m_index)
                        return c.fail(where(x) + "fan-out of output terminal " + std::to_string(k));
                }
            }
            const CDB_ATOM_BLACKBOX *bx = x.as_blackbox();
            const CDB_ATOM_BLACKBOX *by = y.as_blackbox();
            if ((bx == nullptr) != (by == nullptr))
                return c.fail(where(x) + "black box");
            if (bx == nullptr)
                continue;
            if (bx->m_pin_names != by->m_pin_names || pairings(*bx) != pairings(*by))
                return c.fail(where(x) + "pin names or pairings");
            if ((bx->m_child == nullptr) != (by->m_child == nullptr))
                return c.fail(where(x) + "child netlist");
            if (bx->m_child && !equal_netlists(*bx->m_child, *by->m_child, c))
                return false;
        }
        return true;
    }

    // ---- renumbering

    using ID_CHANGES = std::vector<std::pair<int32_t, int32_t>>;

    static void renumber(CDB_ATOM_NETLIST &nl, ID_CHANGES *found)
    {
        number_from(nl, found, CDB_ATOM_NODE::s_next_id);
        CDB_ATOM_NODE::s_next_id = nl.m_id_base + static_cast<int32_t>(nl.m_nodes.size());
    }

    static void number_from(CDB_ATOM_NETLIST &nl, ID_CHANGES *found, int32_t first)
    {
        if (found != nullptr)
            found->clear();
        for (size_t i = 0; i < nl.m_nodes.size(); ++i)
        {
            CDB_ATOM_NODE &node = *nl.m_nodes[i];
            const int32_t id = first + static_cast<int32_t>(i);
            if (node.m_id == id)
                continue;
            if (found != nullptr)
                found->emplace_back(node.m_id, id);
            node.m_id = id;
        }
        nl.m_id_base = first;
    }
};

void cdb_atom_netlist_renumber(CDB_ATOM_NETLIST &netlist, std::vector<std::pair<int32_t, int32_t>> *changes)
{
    CDB_ATOM_STORED_FORM::renumber(netlist, changes);
}

void cdb_atom_netlist_number_from(CDB_ATOM_NETLIST &netlist, int32_t first)
{
    CDB_ATOM_STORED_FORM::number_from(netlist, nullptr, first);
}

bool CDB_ATOM_NETLIST::write_bytes(std::string &out) const
{
    CDB_ATOM_STORED_FORM::write(*this, out);
    return true;
}

bool cdb_atom_netlist_read_binary(CDB_ATOM_NETLIST &netlist, std::string_view in)
{
    return CDB_ATOM_STORED_FORM::read(netlist, in);
}

bool cdb_atom_netlist_is_binary(std::string_view in)
{
    return in.size() >= sizeof k_magic && std::memcmp(in.data(), k_magic, sizeof k_magic) == 0;
}

bool cdb_atom_netlists_equal(const CDB_ATOM_NETLIST &a, const CDB_ATOM_NETLIST &b, std::string *why)
{
    return CDB_ATOM_STORED_FORM::equal_netlists(a, b, {why});
}

void CDB_ATOM_NETLIST::bind_stored_names()
{
    std::vector<UNBOUND_NAME> left;
    for (UNBOUND_NAME &u : m_unbound_names)
    {
        HDB_INSTANCE_NAME *iname = m_namespace->find_instance(u.path);
        CDB_ATOM_OTERM *oterm = u.oterm < 0 ? nullptr : u.atom->get_output_term(u.oterm);
        if (iname == nullptr || (u.oterm >= 0 && oterm == nullptr))
        {
            left.push_back(std::move(u));
            continue;
        }
        if (oterm != nullptr)
            oterm->set_instance_name(iname);
        else
            u.atom->set_instance_name(iname);
    }
    m_unbound_names = std::move(left);
}

bool CDB_ATOM_BLACKBOX::pair_pin(CDB_ATOM_NETLIST &child, const STORED_PAIRING &p)
{
    if (p.port >= child.m_nodes.size())
        return false;
    CDB_ATOM_NODE *port = child.m_nodes[p.port];
    if (!port->is_boundary_port())
        return false;
    if (p.input)
    {
        CDB_ATOM_ITERM *pin = get_input_term(p.pin);
        CDB_ATOM_OTERM *inner = port->get_output_term_by_type(DB_OUTPUT_PORT_TYPE_BOUNDARY_PORT);
        if (pin == nullptr || inner == nullptr || equivalent_of(*pin) != nullptr ||
            cdb_hier_get_equivalent_iterm(inner) != nullptr)
            return false;
        pair(pin, inner);
        return true;
    }
    CDB_ATOM_OTERM *pin = get_output_term(p.pin);
    CDB_ATOM_ITERM *inner = port->get_input_term_by_type(DB_INPUT_PORT_TYPE_BOUNDARY_PORT);
    if (pin == nullptr || inner == nullptr || equivalent_of(*pin) != nullptr ||
        cdb_hier_get_equivalent_oterm(inner) != nullptr)
        return false;
    pair(inner, pin);
    return true;
}

void CDB_ATOM_BLACKBOX::link_child_netlist(CDB_ATOM_NETLIST *child)
{
    m_linked_child = child;
    if (child == nullptr)
        return;
    child->m_parent_blackbox = this;
    // The pairings stored with this black box cross into the child now.
    std::vector<STORED_PAIRING> left;
    for (const STORED_PAIRING &p : m_unlinked_pairings)
    {
        if (!pair_pin(*child, p))
            left.push_back(p);
    }
    m_unlinked_pairings = std::move(left);
}

void CDB_ATOM_BLACKBOX::unlink_child()
{
    if (m_linked_child == nullptr)
        return;
    m_unlinked_pairings = CDB_ATOM_STORED_FORM::pairings(*this);
    unpair_pins_into(*m_linked_child);
    m_linked_child = nullptr;
}

void CDB_ATOM_BLACKBOX::unpair_pins_into(const CDB_ATOM_NETLIST &child)
{
    for (CDB_ATOM_ITERM *pin : iterms())
    {
        const CDB_ATOM_OTERM *inner = equivalent_of(*pin);
        if (inner != nullptr && inner->get_atom()->get_parent_netlist() == &child)
            unpair(pin);
    }
    for (CDB_ATOM_OTERM *pin : oterms())
    {
        const CDB_ATOM_ITERM *inner = equivalent_of(*pin);
        if (inner != nullptr && inner->get_atom()->get_parent_netlist() == &child)
            unpair(pin);
    }
}

std::unique_ptr<CDB_ATOM_NETLIST> CDB_ATOM_BLACKBOX::release_child_netlist()
{
    std::unique_ptr<CDB_ATOM_NETLIST> child = std::move(m_child);
    if (child)
        m_linked_child = child.get();
    return child;
}
