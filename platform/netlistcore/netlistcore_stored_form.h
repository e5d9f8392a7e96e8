#pragma once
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
//
// What the writer (netlistcore_stored_write.cpp), the reader
// (netlistcore_stored_read.cpp) and the comparison and renumbering
// (netlistcore_stored.cpp) share. The netlist's classes make
// CDB_ATOM_STORED_FORM their friend: its members and nested classes reach
// their fields.
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"

struct CDB_ATOM_STORED_FORM
{
    static constexpr char k_magic[4] = {'\0', 'K', 'A', 'N'};
    static constexpr uint64_t k_version = 2;
    static constexpr uint64_t k_oldest_version = 1;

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

    // Positions of a netlist's atoms in its atom list. An atom's id is
    // mostly the netlist's first id plus its position: that place is looked
    // at first, and a table of every position is made only for an atom not
    // found there.
    class POSITIONS
    {
    public:
        explicit POSITIONS(const CDB_ATOM_NETLIST &netlist)
            : m_nodes(netlist.raw_nodes()), m_base(m_nodes.empty() ? 0 : m_nodes.front()->get_id())
        {
        }
        // The position, or size() for an atom not listed.
        size_t of(const CDB_ATOM_NODE *node) const
        {
            const int64_t i = node->get_id() - m_base;
            if (i >= 0 && static_cast<size_t>(i) < m_nodes.size() && m_nodes[static_cast<size_t>(i)] == node)
                return static_cast<size_t>(i);
            if (m_map.empty())
            {
                m_map.reserve(m_nodes.size());
                for (size_t k = 0; k < m_nodes.size(); ++k)
                    m_map.emplace(m_nodes[k], k);
            }
            const auto it = m_map.find(node);
            return it == m_map.end() ? m_nodes.size() : it->second;
        }

    private:
        const std::vector<CDB_ATOM_NODE *> &m_nodes;
        int64_t m_base;
        mutable std::unordered_map<const CDB_ATOM_NODE *, size_t> m_map;
    };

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
    static std::vector<CDB_ATOM_BLACKBOX::STORED_PAIRING> pairings(const CDB_ATOM_BLACKBOX &bb);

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

    // The write (netlistcore_stored_write.cpp), the read
    // (netlistcore_stored_read.cpp), the comparison and the renumbering
    // (netlistcore_stored.cpp).
    struct WRITING;
    struct READING;
    struct COMPARING;
    struct NUMBERING;
};
