// The stored form's comparison and renumbering, and the links its read
// leaves for later: the instance names bound once the name space is known,
// the pin pairings made once a child netlist is linked.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netlistcore/netlistcore_renumber.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore_stored_form.h"

// Decides whether two atom netlists hold the same stored facts, hands out runs of atom ids, and
// moves black-box pin pairings between live links and a list of pin index and port position.
// Position in the atom list is the shared currency: comparison uses it to match atoms across
// netlists, and a waiting pairing uses it to name its port. pairings() gives both kinds as one
// sorted list, which comparison and unlinking rely on. Linking a child turns waiting pairings into
// live ones, and unlinking turns them back. Names read before they could be resolved wait in a
// similar list until bind_stored_names finds them.
std::vector<CDB_ATOM_BLACKBOX::STORED_PAIRING> CDB_ATOM_STORED_FORM::pairings(const CDB_ATOM_BLACKBOX &bb)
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
        // A pairing stores its port by position in the child's atom list, so each live partner is
        // translated from a pointer. A partner whose atom is not listed there yields size() and is
        // left out.
        const POSITIONS positions(*child);
        for (const auto &pin : bb.m_iterms)
        {
            const CDB_ATOM_OTERM *inner = pin ? bb.equivalent_of(*pin) : nullptr;
            if (inner != nullptr)
            {
                const size_t at = positions.of(inner->get_atom());
                if (at < child->size())
                    list.push_back({true, pin->m_index, static_cast<uint32_t>(at)});
            }
        }
        for (const auto &pin : bb.m_oterms)
        {
            const CDB_ATOM_ITERM *inner = pin ? bb.equivalent_of(*pin) : nullptr;
            if (inner != nullptr)
            {
                const size_t at = positions.of(inner->get_atom());
                if (at < child->size())
                    list.push_back({false, pin->m_index, static_cast<uint32_t>(at)});
            }
        }
    }
    // Waiting pairings come first in the list, then live inputs, then live outputs. Sorting
    // removes that trace, so a linked box and an unlinked one with the same pairings give equal
    // lists.
    std::sort(list.begin(), list.end());
    return list;
}

struct CDB_ATOM_STORED_FORM::COMPARING
{
    // Carries the caller's optional message through the recursion. fail() returns false so that a
    // check can report and leave in one statement; the first difference found ends the comparison.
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

    // Compares atom i of one netlist with atom i of the other, so the same atoms in another order
    // count as different. Cheap whole-netlist checks come first, and the equal atom counts make
    // indexing b by a's positions valid.
    static bool equal(const CDB_ATOM_NETLIST &a, const CDB_ATOM_NETLIST &b, const COMPARE &c)
    {
        if (a.m_nodes.size() != b.m_nodes.size())
            return c.fail("atom counts " + std::to_string(a.m_nodes.size()) + " and " +
                          std::to_string(b.m_nodes.size()));
        if (a.m_duplicate_names != b.m_duplicate_names)
            return c.fail("duplicate-name tables differ");
        if (cdb_get_compiler_placed_regions(a) != cdb_get_compiler_placed_regions(b))
            return c.fail("compiler-placed regions differ");
        // Pointers can't match between two netlists, so terminals are compared by their atom's
        // position and their own index: a source at position 3, index 0 must be at 3, 0 in both.
        const POSITIONS pa(a), pb(b);
        // Lets a name already bound in one netlist match the same path still waiting in the other.
        const UNBOUND_INDEX ua(a), ub(b);
        std::string path_a, path_b;
        for (size_t i = 0; i < a.m_nodes.size(); ++i)
        {
            const CDB_ATOM_NODE &x = *a.m_nodes[i];
            const CDB_ATOM_NODE &y = *b.m_nodes[i];
            // Ids count too: two otherwise equal netlists numbered from 0 and from 100 differ at
            // their first atom.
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
            // path() leaves its output alone when it finds nothing, so the reused strings may
            // still hold an earlier atom's path. They are compared only when both lookups
            // succeeded.
            if (na != nb || (na && path_a != path_b))
                return c.fail(where(x) + "instance name");
            if (x.m_iterms.size() != y.m_iterms.size() || x.m_oterms.size() != y.m_oterms.size())
                return c.fail(where(x) + "terminal counts");
            for (size_t k = 0; k < x.m_iterms.size(); ++k)
            {
                const CDB_ATOM_ITERM *s = x.m_iterms[k];
                const CDB_ATOM_ITERM *t = y.m_iterms[k];
                // An empty slot is part of the form, since terminals keep their index; a hole must
                // be at the same place on both sides.
                if ((s == nullptr) != (t == nullptr))
                    return c.fail(where(x) + "input terminal slot " + std::to_string(k));
                if (s == nullptr)
                    continue;
                if (s->m_port_type != t->m_port_type || s->m_flags != t->m_flags || s->m_global != t->m_global ||
                    s->m_tied_off != t->m_tied_off)
                    return c.fail(where(x) + "input terminal " + std::to_string(k));
                // Both inputs must be undriven, or both driven from the same atom position and
                // output index. The null test comes first because the rest dereferences both
                // sources.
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
                // Order matters here: the same loads listed in a different order are a difference.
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
            // Only an owned child is descended into. A child that is merely linked counts through
            // its pairings alone.
            if ((bx->m_child == nullptr) != (by->m_child == nullptr))
                return c.fail(where(x) + "child netlist");
            // The nested call has already written its reason, naming an atom of the child, so
            // false is passed up without another fail() that would overwrite it.
            if (bx->m_child && !equal(*bx->m_child, *by->m_child, c))
                return false;
        }
        return true;
    }
};

struct CDB_ATOM_STORED_FORM::NUMBERING
{
    using ID_CHANGES = std::vector<std::pair<int32_t, int32_t>>;

    static void renumber(CDB_ATOM_NETLIST &nl, ID_CHANGES *found)
    {
        // The run of ids is taken and the counter moved past it in one
        // step: another netlist renumbered meanwhile gets the run after it.
        const auto count = static_cast<int32_t>(nl.m_nodes.size());
        number_from(nl, found, CDB_ATOM_NODE::s_next_id.fetch_add(count));
    }

    // Gives atom i the id first + i and leaves the shared counter alone, so the caller answers for
    // the run chosen. Only real changes are reported, as old and new id: ids 7, 8, 12 numbered
    // from 7 report just 12 to 9.
    static void number_from(CDB_ATOM_NETLIST &nl, ID_CHANGES *found, int32_t first)
    {
        // Cleared even if no id changes, so the caller never sees pairs from an earlier call.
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
        // Keeps the base in step with the ids, also for an empty netlist.
        nl.m_id_base = first;
    }
};

void cdb_atom_netlist_renumber(CDB_ATOM_NETLIST &netlist, std::vector<std::pair<int32_t, int32_t>> *changes)
{
    CDB_ATOM_STORED_FORM::NUMBERING::renumber(netlist, changes);
}

void cdb_atom_netlist_number_from(CDB_ATOM_NETLIST &netlist, int32_t first)
{
    CDB_ATOM_STORED_FORM::NUMBERING::number_from(netlist, nullptr, first);
}

bool cdb_atom_netlists_equal(const CDB_ATOM_NETLIST &a, const CDB_ATOM_NETLIST &b, std::string *why)
{
    return CDB_ATOM_STORED_FORM::COMPARING::equal(a, b, {why});
}

// Needs m_namespace set, as it is dereferenced for every waiting name. It may be called again: a
// name that can't be placed yet stays in the list for the next call.
void CDB_ATOM_NETLIST::bind_stored_names()
{
    std::vector<UNBOUND_NAME> left;
    for (UNBOUND_NAME &u : m_unbound_names)
    {
        HDB_INSTANCE_NAME *iname = m_namespace->find_instance(u.path);
        // A negative oterm means the name belongs to the atom itself, so a null terminal is a
        // failure only when the index is 0 or more.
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

// Makes one stored pairing live. Every check precedes pair(), so a false return has paired nothing
// and the caller can keep the entry.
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
        // Directions cross at the boundary: an input pin of the box meets the output terminal of
        // the child's port atom, which drives the inside. Output pins mirror this below.
        CDB_ATOM_OTERM *inner = port->get_output_term_by_type(DB_OUTPUT_PORT_TYPE_BOUNDARY_PORT);
        // Pairing is one to one, so either side already having a partner refuses it.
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
    // The input terminal goes first in both calls, so here the inner terminal leads and the box's
    // pin follows.
    pair(inner, pin);
    return true;
}

// A null child only clears the link and leaves live pairings as they are; unlink_child is what
// turns them back into stored ones.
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
        // A pairing that does not fit this child is kept, so it can be tried again at a later
        // link.
        if (!pair_pin(*child, p))
            left.push_back(p);
    }
    m_unlinked_pairings = std::move(left);
}

void CDB_ATOM_BLACKBOX::unlink_child()
{
    if (m_linked_child == nullptr)
        return;
    // Must run before the pins are unpaired, because live pairings are read from the pins
    // themselves. The result also includes those still waiting, so it can replace the whole list.
    m_unlinked_pairings = CDB_ATOM_STORED_FORM::pairings(*this);
    unpair_pins_into(*m_linked_child);
    m_linked_child = nullptr;
}

// Undoes only pairs whose inner terminal belongs to the given child; a pin paired into another
// netlist keeps its partner.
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
    // Ownership passes to the caller while the box keeps a plain pointer and its pairings stay
    // live. The caller must therefore keep the child alive until unlink_child has run. With no
    // owned child, the existing link is untouched and null is returned.
    if (child)
        m_linked_child = child.get();
    return child;
}

