// The write of the stored form (netlistcore_stored_form.h). A unit of its
// own (compiled alone, cmake/unity_files.cmake), and the rare parts of an
// atom in functions of their own, leave the compiler room to inline the
// writer's small steps in the loop over the atoms.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore_stored_form.h"

namespace
{
// Writes the stored form's values into a string, emptied first: into room
// made ahead (hint bytes, then twice the size each time it lacks room), the
// string cut to what was written by finish().
class WRITER
{
public:
    WRITER(std::string &out, size_t hint) : m_out(out)
    {
        m_out.clear();
        m_out.resize(hint);
    }
    void byte(uint8_t b) { *room(1) = static_cast<char>(b); }
    void varint(uint64_t v)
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
    char *room(size_t n)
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
} // namespace

struct CDB_ATOM_STORED_FORM::WRITING
{
    // The few atoms with more than the usual facts: their string data and
    // trait values (counts first, 0 for none).
    static void write_extras(WRITER &w, const CDB_ATOM_NODE &n)
    {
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
    }

    // A black box's child (its index in order, where it is added), pin names
    // and pairings.
    static void write_blackbox(WRITER &w, const CDB_ATOM_BLACKBOX &bb, std::vector<const CDB_ATOM_NETLIST *> &order)
    {
        if (bb.m_child)
        {
            order.push_back(bb.m_child.get());
            w.varint(order.size() - 1);
        }
        else
        {
            w.varint(0);
        }
        w.varint(bb.m_pin_names.size());
        for (const auto &[key, name] : bb.m_pin_names)
        {
            w.byte(key.first ? 1 : 0);
            w.varint(static_cast<uint64_t>(key.second));
            w.text(name);
        }
        const auto list = pairings(bb);
        w.varint(list.size());
        for (const auto &p : list)
        {
            w.byte(p.input ? 1 : 0);
            w.varint(static_cast<uint64_t>(p.pin));
            w.varint(p.port);
        }
    }

    // The netlist's duplicate-name table (in name order) and its
    // compiler-placed regions.
    static void write_tables(WRITER &w, const CDB_ATOM_NETLIST &nl)
    {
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
            write_extras(w, n);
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
                write_blackbox(w, *bb, order);
        }
        write_tables(w, nl);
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
};

bool CDB_ATOM_NETLIST::write_bytes(std::string &out) const
{
    CDB_ATOM_STORED_FORM::WRITING::write(*this, out);
    return true;
}
