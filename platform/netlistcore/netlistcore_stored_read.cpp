// The read of the stored form (netlistcore_stored_form.h). A unit of its
// own (compiled alone, cmake/unity_files.cmake) leaves the compiler room to
// inline the reader's small steps in the loop over the atoms: in one file
// with the write and the comparison they stayed calls, and the design load
// bench's repeated load took about a tenth longer.
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "netlistcore/netlistcore_renumber.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore_stored_form.h"

namespace
{
// Reads the stored form's values; each read answers false, the place
// unchanged or not, where the bytes left do not hold the value.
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
    bool varint(uint64_t &v)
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
    bool int32(int &v)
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
    bool count(size_t &n, size_t min_bytes)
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
} // namespace

struct CDB_ATOM_STORED_FORM::READING
{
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
    // numbering: the numbering the read was handed, for the stored netlist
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
                {
                    void *run = nl.m_room.take(fanout * sizeof(CDB_ATOM_ITERM *));
                    t.m_fanout.use_storage(static_cast<CDB_ATOM_ITERM **>(run), static_cast<uint32_t>(fanout));
                }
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

    static bool read(CDB_ATOM_NETLIST &target, std::string_view in, CDB_ATOM_READ_NUMBERING *numbering)
    {
        // A numbering is asked by one read only, and tells of a read that
        // succeeded; one without a question numbers none.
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
        if (!r.skip(k_magic, sizeof k_magic) || !r.varint(version) || version < k_oldest_version ||
            version > k_version || !r.count(count, 3) || count == 0)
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
};

bool cdb_atom_netlist_read_binary(CDB_ATOM_NETLIST &netlist, std::string_view in, CDB_ATOM_READ_NUMBERING *numbering)
{
    return CDB_ATOM_STORED_FORM::READING::read(netlist, in, numbering);
}

bool cdb_atom_netlist_is_binary(std::string_view in)
{
    using FORM = CDB_ATOM_STORED_FORM;
    return in.size() >= sizeof FORM::k_magic && std::memcmp(in.data(), FORM::k_magic, sizeof FORM::k_magic) == 0;
}
