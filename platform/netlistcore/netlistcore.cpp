// The atom netlist and its model.
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_location.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_renumber.h"
#include "netlistcore/netlistcore_traits.h"

#include <algorithm>
#include <stdexcept>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <unordered_set>
#include <utility>

#include "instancetree/instancetree.h"

namespace
{
// A null atom counts as no crossing, so the walks stop there instead of looking for a partner
// terminal.
bool is_crossing(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
}

// The bit methods shift a 64-bit one by this number, and a shift by a negative or too large count
// is undefined in C++, so they ask here first.
bool valid_bit(int bit)
{
    return bit >= 0 && bit < CDB_ATOM_BITS_COUNT;
}

// A pin's direction, as a digit, kept with the stored netlist.
const std::string s_direction_trait = "direction";
} // namespace

std::string cdb_atom_type_debug_string(int type)
{
    switch (type)
    {
    case CDB_ATOM_TYPE_OTHER:
        return "OTHER";
    case CDB_ATOM_TYPE_BLACKBOX:
        return "BLACKBOX";
    case CDB_ATOM_TYPE_GLOBAL_BUFFER:
        return "GLOBAL_BUFFER";
    case CDB_ATOM_TYPE_IO_PAD:
        return "IO_PAD";
    case CDB_ATOM_TYPE_REGISTER:
        return "REGISTER";
    case CDB_ATOM_TYPE_LUT:
        return "LUT";
    case CDB_ATOM_TYPE_RAM:
        return "RAM";
    case CDB_ATOM_TYPE_DSP:
        return "DSP";
    case CDB_ATOM_TYPE_BOUNDARY_PORT:
        return "BOUNDARY_PORT";
    default:
        // A number without a case still gives a telling text: the prefix followed by its decimal
        // digits.
        return "TYPE_" + std::to_string(type);
    }
}

// ------------------------------------------------------------------ terminals

static_assert(sizeof(CDB_ATOM_ITERM) == 32 && sizeof(CDB_ATOM_OTERM) == 48, "a terminal's layout grew");

namespace
{
// A terminal's slot of its atom's pairings, grown to the atom's terminal
// count on its first pairing; clearing a slot never grows them.
template <typename TERM>
void store_equivalent(std::vector<TERM *> &slots, int index, size_t slot_count, TERM *other)
{
    const auto k = static_cast<size_t>(index);
    if (k >= slots.size())
    {
        if (other == nullptr)
            return;
        // Growing to the full terminal count at once saves a resize per pin. With 4 terminals and
        // index 1 the list gets max(2, 4) = 4 slots; k + 1 wins only if the count given is too
        // small for the index.
        slots.resize(std::max(k + 1, slot_count), nullptr);
    }
    slots[k] = other;
}
} // namespace

// Writes one side of a pairing only. pair and unpair call both overloads, so that the two
// terminals keep pointing at each other.
void CDB_ATOM_CROSSING_NODE::set_equivalent(const CDB_ATOM_ITERM &iterm, CDB_ATOM_OTERM *oterm)
{
    store_equivalent(m_iterm_equivalents, iterm.m_index, get_iterm_slot_count(), oterm);
}

void CDB_ATOM_CROSSING_NODE::set_equivalent(const CDB_ATOM_OTERM &oterm, CDB_ATOM_ITERM *iterm)
{
    store_equivalent(m_oterm_equivalents, oterm.m_index, get_oterm_slot_count(), iterm);
}

// Does nothing for a null terminal, for one whose atom has no pairings, or for one that is not
// paired, so callers need not check first.
void CDB_ATOM_CROSSING_NODE::unpair(const CDB_ATOM_ITERM *iterm)
{
    auto *at = const_cast<CDB_ATOM_CROSSING_NODE *>(iterm != nullptr ? of(iterm->m_atom) : nullptr);
    CDB_ATOM_OTERM *other = at != nullptr ? at->equivalent_of(*iterm) : nullptr;
    if (other == nullptr)
        return;
    at->set_equivalent(*iterm, nullptr);
    auto *other_at = const_cast<CDB_ATOM_CROSSING_NODE *>(of(other->m_atom));
    // The partner is cleared only if it still points back here. One that has since been paired
    // with another terminal keeps that pairing.
    if (other_at != nullptr && other_at->equivalent_of(*other) == iterm)
        other_at->set_equivalent(*other, nullptr);
}

void CDB_ATOM_CROSSING_NODE::unpair(const CDB_ATOM_OTERM *oterm)
{
    auto *at = const_cast<CDB_ATOM_CROSSING_NODE *>(oterm != nullptr ? of(oterm->m_atom) : nullptr);
    CDB_ATOM_ITERM *other = at != nullptr ? at->equivalent_of(*oterm) : nullptr;
    if (other == nullptr)
        return;
    at->set_equivalent(*oterm, nullptr);
    auto *other_at = const_cast<CDB_ATOM_CROSSING_NODE *>(of(other->m_atom));
    if (other_at != nullptr && other_at->equivalent_of(*other) == oterm)
        other_at->set_equivalent(*other, nullptr);
}

// Both terminals must be non-null and sit on crossing atoms, since the results of of() are used
// unchecked. Old pairings are dissolved first: with A-Y and B-X in place, pairing A with X leaves
// B and Y unpaired rather than pointing at partners that no longer point back.
void CDB_ATOM_CROSSING_NODE::pair(CDB_ATOM_ITERM *iterm, CDB_ATOM_OTERM *oterm)
{
    unpair(iterm);
    unpair(oterm);
    const_cast<CDB_ATOM_CROSSING_NODE *>(of(iterm->m_atom))->set_equivalent(*iterm, oterm);
    const_cast<CDB_ATOM_CROSSING_NODE *>(of(oterm->m_atom))->set_equivalent(*oterm, iterm);
}

// Finds what drives this input. Beyond LOCAL, a driver on a black box or boundary port is only a
// stopover: the walk goes to the terminal paired with it on the other side of the boundary, takes
// that one's source, and repeats until the driver sits on an ordinary atom. Null means that
// nothing drives the signal, or that it runs in a circle.
CDB_ATOM_OTERM *CDB_ATOM_ITERM::get_source(CDB_TRAVERSE traverse) const
{
    CDB_ATOM_OTERM *source = m_source;
    if (traverse == CDB_TRAVERSE::LOCAL)
    {
        return source;
    }
    // Starts with this terminal, so a loop that leads back to it is noticed as well.
    std::unordered_set<const CDB_ATOM_ITERM *> passed{this};
    while (source != nullptr && is_crossing(source->get_atom()))
    {
        const CDB_ATOM_ITERM *beyond = cdb_hier_get_equivalent_iterm(source);
        if (beyond == nullptr)
        {
            return source; // the edge of the hierarchy drives the signal
        }
        if (!passed.insert(beyond).second)
        {
            return nullptr; // a wire loop through partition boundaries
        }
        // The paired input may itself be unconnected; the source is then null, which ends the loop
        // and is the answer.
        source = beyond->m_source;
    }
    return source;
}

// Searches the source's whole list on each call, so stepping through a large fan-out this way
// takes quadratic time; take fanout() for that. The last load and an unconnected terminal give
// null.
CDB_ATOM_ITERM *CDB_ATOM_ITERM::get_next_fanout() const
{
    if (m_source == nullptr)
    {
        return nullptr;
    }
    const CDB_ATOM_FANOUT_LIST &list = m_source->raw_fanout();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
}

std::vector<CDB_ATOM_ITERM *> CDB_ATOM_OTERM::fanout(CDB_TRAVERSE traverse) const
{
    // Most fan-outs cross no boundary: they are their raw list, without the
    // walk and its set of passed terminals.
    if (traverse == CDB_TRAVERSE::LOCAL ||
        std::none_of(m_fanout.begin(), m_fanout.end(),
                     [](const CDB_ATOM_ITERM *load) { return is_crossing(load->get_atom()); }))
    {
        return std::vector<CDB_ATOM_ITERM *>(m_fanout.begin(), m_fanout.end());
    }
    std::vector<CDB_ATOM_ITERM *> result;
    // Each terminal is passed once, and a load sits in the fanout of its one
    // source only, so no load is listed twice.
    std::unordered_set<const CDB_ATOM_OTERM *> passed{this};
    // Each entry is a driver and the position of its next load, which keeps the listing depth
    // first without recursion. If this drives a, P, b and P leads through a boundary to a driver
    // of c, the result is a, c, b.
    std::vector<std::pair<const CDB_ATOM_OTERM *, size_t>> stack{{this, 0}};
    while (!stack.empty())
    {
        auto &[oterm, next] = stack.back();
        if (next == oterm->m_fanout.size())
        {
            stack.pop_back();
            continue;
        }
        // The position moves on before anything is pushed, because emplace_back may move the stack
        // and leave the references oterm and next dangling.
        CDB_ATOM_ITERM *load = oterm->m_fanout[next++];
        const CDB_ATOM_OTERM *beyond = is_crossing(load->get_atom()) ? cdb_hier_get_equivalent_oterm(load) : nullptr;
        if (beyond == nullptr)
        {
            // A load on a crossing atom that has no partner is listed itself, just as get_source
            // returns an unpaired driver.
            result.push_back(load);
        }
        else if (passed.insert(beyond).second)
        {
            stack.emplace_back(beyond, 0);
        }
    }
    return result;
}

CDB_ATOM_ITERM *CDB_ATOM_OTERM::get_first_fanout(CDB_TRAVERSE traverse) const
{
    if (traverse == CDB_TRAVERSE::LOCAL)
    {
        return m_fanout.empty() ? nullptr : m_fanout.front();
    }
    // The walk lists the raw fan-out depth first: a first load that crosses
    // no boundary is the first load.
    if (!m_fanout.empty() && !is_crossing(m_fanout.front()->get_atom()))
        return m_fanout.front();
    // The first load crosses a boundary and may lead to a driver without loads, so the answer can
    // come from a later one. The full walk settles it.
    std::vector<CDB_ATOM_ITERM *> all = fanout(traverse);
    return all.empty() ? nullptr : all.front();
}

bool CDB_ATOM_OTERM::has_fanout_greater_than(size_t count, CDB_TRAVERSE traverse) const
{
    // Beyond LOCAL the whole list is built just to be counted, whatever the threshold.
    return (traverse == CDB_TRAVERSE::LOCAL ? m_fanout.size() : fanout(traverse).size()) > count;
}

bool CDB_ATOM_OTERM::has_fanout_exactly(size_t count, CDB_TRAVERSE traverse) const
{
    return (traverse == CDB_TRAVERSE::LOCAL ? m_fanout.size() : fanout(traverse).size()) == count;
}

uint64_t CDB_ATOM_OTERM::get_lutmask() const
{
    return m_atom->get_lut_mask();
}

// ---------------------------------------------------------------------- atoms

#if defined(__x86_64__) && defined(__GLIBCXX__)
static_assert(sizeof(CDB_ATOM_NODE) == 112, "the atom's layout grew");
#endif

CDB_ATOM_NODE::~CDB_ATOM_NODE()
{
    cdb_forget_destroyed_atom_placement(this);
    // Terminals are destroyed without being disconnected or unpaired here. Taking one off a living
    // netlist is the work of remove_iterm and remove_oterm.
    for (CDB_ATOM_ITERM *t : m_iterms)
        destroy_term(t);
    for (CDB_ATOM_OTERM *t : m_oterms)
        destroy_term(t);
}

// Ends a terminal in the way it was made: one in the netlist's room has just its destructor run,
// one from add_iterm or add_oterm goes back to the heap. Null is accepted because removed
// terminals leave empty slots.
template <class TERM>
void CDB_ATOM_NODE::destroy_term(TERM *term)
{
    if (term == nullptr)
        return;
    if (term->m_in_block)
    {
        // Its room stays the netlist's; poisoned, a use after its removal
        // is caught.
        term->~TERM();
        ASAN_POISON_MEMORY_REGION(term, sizeof(TERM));
    }
    else
        delete term;
}

// make_node places atoms in the netlist's room, so deleting such an atom would free an address the
// heap never gave out. Its memory goes when the room is released.
void CDB_ATOM_NODE_DELETE::operator()(CDB_ATOM_NODE *node) const
{
    if (node == nullptr)
        return;
    if (node->m_in_block)
        node->~CDB_ATOM_NODE();
    else
        delete node;
}

std::string CDB_ATOM_NODE::get_hpath() const
{
    return m_iname != nullptr ? m_iname->get_short_hpath() : std::string(get_name());
}

bool CDB_ATOM_NODE::has_registered_oterm() const
{
    for (const auto &oterm : m_oterms)
    {
        if (oterm && oterm->is_registered())
            return true;
    }
    return false;
}

void CDB_ATOM_ITERM::set_flag(int bit, bool on)
{
    // Flags are 32 bits wide and a shift by 32 or more is undefined, so other bit numbers are
    // ignored.
    if (bit >= 0 && bit < 32)
        m_flags = on ? m_flags | (1u << bit) : m_flags & ~(1u << bit);
}

// Falls back in steps: the terminal's own instance name, then the atom's, then the plain atom
// name.
std::string CDB_ATOM_OTERM::get_string_hpath() const
{
    return m_iname != nullptr ? m_iname->get_short_hpath() : m_atom->get_hpath();
}

// The cast rests on the type number alone. It holds because make_node builds a CDB_ATOM_BLACKBOX
// for just that type; the boundary port casts below rely on the same rule.
CDB_ATOM_BLACKBOX *CDB_ATOM_NODE::as_blackbox()
{
    return is_blackbox() ? static_cast<CDB_ATOM_BLACKBOX *>(this) : nullptr;
}

const CDB_ATOM_BLACKBOX *CDB_ATOM_NODE::as_blackbox() const
{
    return is_blackbox() ? static_cast<const CDB_ATOM_BLACKBOX *>(this) : nullptr;
}

CDB_ATOM_BOUNDARY_PORT *CDB_ATOM_NODE::as_boundary_port()
{
    return is_boundary_port() ? static_cast<CDB_ATOM_BOUNDARY_PORT *>(this) : nullptr;
}

const CDB_ATOM_BOUNDARY_PORT *CDB_ATOM_NODE::as_boundary_port() const
{
    return is_boundary_port() ? static_cast<const CDB_ATOM_BOUNDARY_PORT *>(this) : nullptr;
}

// The index is the slot's position. Slots are only appended or emptied, so an index is not given
// out a second time within one atom.
CDB_ATOM_ITERM *CDB_ATOM_NODE::add_iterm(int port_type)
{
    auto *term = new CDB_ATOM_ITERM(this, port_type, static_cast<int>(m_iterms.size()));
    m_iterms.push_back(term);
    return term;
}

CDB_ATOM_OTERM *CDB_ATOM_NODE::add_oterm(int port_type)
{
    auto *term = new CDB_ATOM_OTERM(this, port_type, static_cast<int>(m_oterms.size()));
    m_oterms.push_back(term);
    return term;
}

void CDB_ATOM_NODE::remove_iterm(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_iterms.size() || !m_iterms[static_cast<size_t>(index)])
    {
        return;
    }
    CDB_ATOM_ITERM *iterm = m_iterms[static_cast<size_t>(index)];
    // Disconnecting and unpairing read the terminal and the pointers others hold to it, so both
    // come before it is destroyed.
    m_netlist->disconnect(iterm);
    CDB_ATOM_CROSSING_NODE::unpair(iterm);
    destroy_term(iterm);
    // The slot is emptied, not closed up: later terminals keep the index that pairings and pin
    // names go by.
    m_iterms.clear_slot(static_cast<size_t>(index));
}

void CDB_ATOM_NODE::remove_oterm(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_oterms.size() || !m_oterms[static_cast<size_t>(index)])
    {
        return;
    }
    CDB_ATOM_OTERM *oterm = m_oterms[static_cast<size_t>(index)];
    // Goes over a copy, since disconnect takes each load out of m_fanout while the loop runs.
    for (CDB_ATOM_ITERM *load : std::vector<CDB_ATOM_ITERM *>(oterm->m_fanout.begin(), oterm->m_fanout.end()))
    {
        m_netlist->disconnect(load);
    }
    CDB_ATOM_CROSSING_NODE::unpair(oterm);
    destroy_term(oterm);
    m_oterms.clear_slot(static_cast<size_t>(index));
}

// Leaves out emptied slots, so a position in this list need not be the terminal's index: with the
// middle one of three removed, the last stands at 1 but keeps index 2.
std::vector<CDB_ATOM_ITERM *> CDB_ATOM_NODE::iterms() const
{
    std::vector<CDB_ATOM_ITERM *> list;
    for (const auto &t : m_iterms)
    {
        if (t)
        {
            list.push_back(t);
        }
    }
    return list;
}

std::vector<CDB_ATOM_OTERM *> CDB_ATOM_NODE::oterms() const
{
    std::vector<CDB_ATOM_OTERM *> list;
    for (const auto &t : m_oterms)
    {
        if (t)
        {
            list.push_back(t);
        }
    }
    return list;
}

CDB_ATOM_ITERM *CDB_ATOM_NODE::get_first_valid_iterm() const
{
    for (const auto &t : m_iterms)
    {
        if (t)
        {
            return t;
        }
    }
    return nullptr;
}

CDB_ATOM_OTERM *CDB_ATOM_NODE::get_first_valid_oterm() const
{
    for (const auto &t : m_oterms)
    {
        if (t)
        {
            return t;
        }
    }
    return nullptr;
}

// The index counts terminals of the wanted type only, because the decrement runs just when the
// type matches. With port types A, B, A, asking for A at index 1 gives the third terminal. A
// negative index finds nothing.
CDB_ATOM_ITERM *CDB_ATOM_NODE::get_input_term_by_type(int port_type, int index) const
{
    for (const auto &t : m_iterms)
    {
        if (t && t->get_port_type() == port_type && index-- == 0)
        {
            return t;
        }
    }
    return nullptr;
}

CDB_ATOM_OTERM *CDB_ATOM_NODE::get_output_term_by_type(int port_type, int index) const
{
    for (const auto &t : m_oterms)
    {
        if (t && t->get_port_type() == port_type && index-- == 0)
        {
            return t;
        }
    }
    return nullptr;
}

bool CDB_ATOM_NODE::bit_is_legal(int bit) const
{
    // The mask stores the bits that are not legal, so an empty mask makes all valid bits legal. An
    // invalid bit number is never legal.
    return valid_bit(bit) && (illegal_bits() & (uint64_t{1} << bit)) == 0;
}

bool CDB_ATOM_NODE::test_bit(int bit) const
{
    return valid_bit(bit) && (m_bits & (uint64_t{1} << bit)) != 0;
}

void CDB_ATOM_NODE::set_bit(int bit, bool on)
{
    if (valid_bit(bit))
    {
        m_bits = on ? (m_bits | (uint64_t{1} << bit)) : (m_bits & ~(uint64_t{1} << bit));
    }
}

void CDB_ATOM_NODE::set_bit_legal(int bit, bool legal)
{
    if (valid_bit(bit))
    {
        const uint64_t illegal = illegal_bits();
        set_illegal_bits(legal ? (illegal & ~(uint64_t{1} << bit)) : (illegal | (uint64_t{1} << bit)));
    }
}

CDB_ATOM_BLACKBOX::~CDB_ATOM_BLACKBOX() = default;

// Takes ownership of the child and returns it; null just drops the old one. The pins themselves
// stay on the black box, unpaired, until bind_port or a caller's pairing gives the box new ones.
CDB_ATOM_NETLIST *CDB_ATOM_BLACKBOX::set_child_netlist(std::unique_ptr<CDB_ATOM_NETLIST> child)
{
    if (m_child)
    {
        // The pins leave with the old child: their pairings would dangle.
        forget_equivalents();
        // Cut before the old child is destroyed: its destructor runs clear, which would otherwise
        // reach back into this black box through the pointer.
        m_child->m_parent_blackbox = nullptr;
    }
    m_child = std::move(child);
    if (m_child)
    {
        m_child->m_parent_blackbox = this;
    }
    return m_child.get();
}

// Makes the outside pins for a port of the child and pairs them with the port's inner terminals.
// It refuses a port of another netlist and one that is paired already, so binding twice adds no
// second set of pins.
bool CDB_ATOM_BLACKBOX::bind_port(CDB_ATOM_BOUNDARY_PORT *port)
{
    if (port == nullptr || !m_child || port->get_parent_netlist() != m_child.get())
    {
        return false;
    }
    CDB_ATOM_OTERM *inner_oterm = port->get_inner_oterm();
    CDB_ATOM_ITERM *inner_iterm = port->get_inner_iterm();
    if (cdb_hier_get_equivalent_iterm(inner_oterm) != nullptr || cdb_hier_get_equivalent_oterm(inner_iterm) != nullptr)
    {
        return false;
    }
    if (inner_oterm != nullptr)
    {
        // The sides swap across the boundary: what is an input pin outside appears inside as a
        // driver. A port with both inner terminals gets two pins.
        pair(add_iterm(DB_INPUT_PORT_TYPE_DATAIN), inner_oterm);
    }
    if (inner_iterm != nullptr)
    {
        pair(inner_iterm, add_oterm(DB_OUTPUT_PORT_TYPE_DATAOUT));
    }
    return true;
}

CDB_ATOM_ITERM *CDB_ATOM_BLACKBOX::add_input_pin(const std::string &port)
{
    CDB_ATOM_ITERM *pin = add_iterm(DB_INPUT_PORT_TYPE_DATAIN);
    // Inputs and outputs are numbered separately, both from 0, so the key also says which side the
    // pin is on.
    m_pin_names[{true, pin->get_index()}] = port;
    return pin;
}

CDB_ATOM_OTERM *CDB_ATOM_BLACKBOX::add_output_pin(const std::string &port)
{
    CDB_ATOM_OTERM *pin = add_oterm(DB_OUTPUT_PORT_TYPE_DATAOUT);
    m_pin_names[{false, pin->get_index()}] = port;
    return pin;
}

std::string CDB_ATOM_BLACKBOX::get_port_name(const CDB_ATOM_ITERM *pin) const
{
    // A pin of another atom gets an empty name; its index could otherwise pick up the name of a
    // pin here.
    if (pin == nullptr || pin->get_atom() != this)
        return std::string();
    // The paired port's present name goes before the stored one, which serves pins without a
    // pairing.
    if (const CDB_ATOM_OTERM *inner = cdb_hier_get_equivalent_oterm(pin))
        return std::string(inner->get_atom()->get_name());
    const auto it = m_pin_names.find({true, pin->get_index()});
    return it == m_pin_names.end() ? std::string() : it->second;
}

std::string CDB_ATOM_BLACKBOX::get_port_name(const CDB_ATOM_OTERM *pin) const
{
    if (pin == nullptr || pin->get_atom() != this)
        return std::string();
    if (const CDB_ATOM_ITERM *inner = cdb_hier_get_equivalent_iterm(pin))
        return std::string(inner->get_atom()->get_name());
    const auto it = m_pin_names.find({false, pin->get_index()});
    return it == m_pin_names.end() ? std::string() : it->second;
}

CDB_ATOM_ITERM *CDB_ATOM_BLACKBOX::get_input_pin(const CDB_ATOM_BOUNDARY_PORT *port) const
{
    CDB_ATOM_OTERM *inner = port == nullptr ? nullptr : port->get_inner_oterm();
    CDB_ATOM_ITERM *pin = cdb_hier_get_equivalent_iterm(inner);
    // The port may be paired with a pin of a different black box, which does not count as a pin of
    // this one.
    return pin != nullptr && pin->get_atom() == this ? pin : nullptr;
}

CDB_ATOM_OTERM *CDB_ATOM_BLACKBOX::get_output_pin(const CDB_ATOM_BOUNDARY_PORT *port) const
{
    CDB_ATOM_ITERM *inner = port == nullptr ? nullptr : port->get_inner_iterm();
    CDB_ATOM_OTERM *pin = cdb_hier_get_equivalent_oterm(inner);
    return pin != nullptr && pin->get_atom() == this ? pin : nullptr;
}

// -------------------------------------------------------------------- netlist

CDB_ATOM_NETLIST::~CDB_ATOM_NETLIST()
{
    // Runs before clear, while the atoms still exist.
    cdb_clear_compiler_placed_regions(*this);
    clear();
}

// Empties the netlist for its destructor and for a read that replaces its atoms. The order
// matters: hierarchy links are cut while both ends exist, then the atoms are destroyed, then their
// memory goes. The first id and the duplicate names are not reset; read_bytes sets both right
// after.
void CDB_ATOM_NETLIST::clear()
{
    // Child netlists go first so that no pairing outlives its partner; a
    // child owned elsewhere loses its pairings with these pins.
    for (CDB_ATOM_NODE *node : m_blackboxes)
    {
        CDB_ATOM_BLACKBOX *bb = node->as_blackbox();
        bb->set_child_netlist(nullptr);
        if (bb->m_linked_child != nullptr)
        {
            // The linked netlist's back pointer is cleared only if it names this black box, so a
            // link from another box survives.
            if (bb->m_linked_child->m_parent_blackbox == bb)
                bb->m_linked_child->m_parent_blackbox = nullptr;
            bb->unlink_child();
        }
    }
    // A netlist that a parent's black box links to (not owns): the pins
    // paired with its ports keep the pairings as stored ones.
    if (m_parent_blackbox != nullptr && m_parent_blackbox->m_linked_child == this)
    {
        m_parent_blackbox->unlink_child();
        m_parent_blackbox = nullptr;
    }
    // One the black box owns stays its child (emptied, or about to take a
    // stored netlist's atoms), but its ports go: the pins lose them.
    else if (m_parent_blackbox != nullptr)
    {
        m_parent_blackbox->unpair_pins_into(*this);
    }
    m_blackboxes.clear();
    m_blackbox_positions.clear();
    // The atoms lie in the room's blocks, so their destructors must all have run before the
    // release below.
    for (CDB_ATOM_NODE *node : m_nodes)
        CDB_ATOM_NODE_DELETE()(node);
    m_nodes.clear();
    m_read_summary = {};
    m_room.release();
}

// ------------------------------------------------------------------ room

void CDB_ATOM_ROOM::start(size_t bytes)
{
    // The size is a hint for the first block only, and is ignored once a size is set. A hint of
    // 100 becomes 4096; a very large one is cut to k_block.
    if (m_next_size == 0)
        m_next_size = std::clamp<size_t>(bytes, 4096, k_block);
}

namespace
{
// Blocks of the usual size that emptied rooms gave back, kept (up to a
// bound) for the rooms made next: a design loaded again then reuses memory
// the process has touched already, where fresh memory costs a page fault
// for every few atoms (the allocator gives freed memory of that size back
// to the system). Poisoned while kept.
constexpr size_t k_kept_blocks = 64;

// Shared by the rooms of all netlists in the process, whichever thread they are used on, hence the
// mutex.
struct KEPT_BLOCKS
{
    std::mutex mutex;
    std::vector<std::unique_ptr<std::byte[]>> blocks;
};

KEPT_BLOCKS &kept_blocks()
{
    // Never destroyed: netlists may go after static destruction began.
    static KEPT_BLOCKS *kept = new KEPT_BLOCKS;
    return *kept;
}

// Gives null when nothing is kept, and the caller then allocates. A block comes out still
// poisoned.
std::unique_ptr<std::byte[]> take_kept_block()
{
    KEPT_BLOCKS &kept = kept_blocks();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.blocks.empty())
        return nullptr;
    std::unique_ptr<std::byte[]> block = std::move(kept.blocks.back());
    kept.blocks.pop_back();
    return block;
}

// Keeps the block (taking it) unless the bound is reached.
void keep_block(std::unique_ptr<std::byte[]> &block)
{
    KEPT_BLOCKS &kept = kept_blocks();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.blocks.size() < k_kept_blocks)
    {
        // When the bound is reached this is skipped and the block stays with the caller, which
        // frees it.
        ASAN_POISON_MEMORY_REGION(block.get(), CDB_ATOM_ROOM::k_block);
        kept.blocks.push_back(std::move(block));
    }
}
} // namespace

void CDB_ATOM_ROOM::new_block(size_t bytes)
{
    // The first block as asked (start), else 4 KiB; each later one twice
    // the last, up to the usual size. An object larger than that has a
    // block of its own. The rest of the block left behind stays unused.
    const size_t size = std::max(bytes, m_next_size == 0 ? size_t{4096} : m_next_size);
    // Without a start hint the blocks run 4096, 8192, 16384 and on up to k_block. An object of
    // 10000 bytes asked for first gets a block of just that size, and the next block is 8192.
    m_next_size = std::min(std::max(m_next_size, size_t{4096}) * 2, k_block);
    std::unique_ptr<std::byte[]> block;
    // The kept blocks are all k_block bytes long, so they can serve no other size.
    if (size == k_block)
        block = take_kept_block();
    if (!block)
        block = std::make_unique_for_overwrite<std::byte[]>(size);
    m_at = block.get();
    m_left = size;
    // Moving the pointer into the list does not move the bytes, so m_at stays right.
    m_blocks.push_back({std::move(block), size});
    ASAN_POISON_MEMORY_REGION(m_at, size);
}

// Runs no destructors: whatever was placed in the room must be destroyed already. Afterwards the
// room is as new and can be started again.
void CDB_ATOM_ROOM::release()
{
    for (BLOCK &block : m_blocks)
    {
        ASAN_UNPOISON_MEMORY_REGION(block.bytes.get(), block.size);
        // A block that is kept leaves a null pointer in the list; the others are freed when the
        // list is cleared.
        if (block.size == k_block)
            keep_block(block.bytes);
    }
    m_blocks.clear();
    m_at = nullptr;
    m_left = 0;
    m_next_size = 0;
}

// Moves the blocks, not the bytes in them, so pointers to atoms and names placed there stay valid.
// The other room must be a different one, since this room's own blocks are released first.
void CDB_ATOM_ROOM::take_over(CDB_ATOM_ROOM &other)
{
    release();
    m_blocks = std::move(other.m_blocks);
    m_at = other.m_at;
    m_left = other.m_left;
    m_next_size = other.m_next_size;
    other.m_blocks.clear();
    other.m_at = nullptr;
    other.m_left = 0;
    other.m_next_size = 0;
}

// What the room holds needs no more than pointer alignment.
static_assert(alignof(CDB_ATOM_NODE) <= alignof(void *) && alignof(CDB_ATOM_BLACKBOX) <= alignof(void *) &&
              alignof(CDB_ATOM_BOUNDARY_PORT) <= alignof(void *) && alignof(CDB_ATOM_ITERM) <= alignof(void *) &&
              alignof(CDB_ATOM_OTERM) <= alignof(void *));

CDB_ATOM_NODE *CDB_ATOM_NETLIST::add_node(const std::string &name, int type, HDB_INSTANCE_NAME *iname)
{
    return make_node(name, type, iname);
}

namespace
{
// An atom's name kept in the room after the atom: its bytes and a NUL (""
// needs no room). Names of 4 GiB or more are refused (the atom keeps 32
// bits of size).
size_t atom_name_room(std::string_view name)
{
    // The name "ab" takes 3 bytes.
    return name.empty() ? 0 : name.size() + 1;
}

std::string_view copy_atom_name(char *to, std::string_view name)
{
    // A literal stands in for the empty name, so that its data() also points at a NUL.
    if (name.empty())
        return "";
    std::memcpy(to, name.data(), name.size());
    to[name.size()] = '\0';
    return {to, name.size()};
}
} // namespace

// Single place where atoms are made. It picks the class by type, puts atom and name into one piece
// of the room, and keeps the atom list, the black box list and the box positions in step.
CDB_ATOM_NODE *CDB_ATOM_NETLIST::make_node(std::string_view name, int type, HDB_INSTANCE_NAME *iname)
{
    if (name.size() >= UINT32_MAX)
        throw std::length_error("atom name too long");
    // The id is the first id plus the position, so with a base of 100 the third atom is 102.
    // get_atom relies on this, so m_nodes must not be reordered or closed up without renumbering.
    const auto id = m_id_base + static_cast<int32_t>(m_nodes.size());
    // The atom of its class, its name after it.
    const auto make = [&]<class NODE>(NODE *) -> NODE * {
        auto *at = static_cast<char *>(m_room.take(sizeof(NODE) + atom_name_room(name)));
        return new (at) NODE(this, id, copy_atom_name(at + sizeof(NODE), name), type);
    };
    CDB_ATOM_NODE *node = nullptr;
    if (type == CDB_ATOM_TYPE_BLACKBOX)
    {
        // The null pointer only tells the lambda which class to build.
        CDB_ATOM_BLACKBOX *bb = make(static_cast<CDB_ATOM_BLACKBOX *>(nullptr));
        m_blackboxes.push_back(bb);
        // Recorded before the push_back below, so the size is the very position the box will get.
        // walk_node_runs splits the atom list at these positions.
        m_blackbox_positions.push_back(m_nodes.size());
        node = bb;
    }
    else if (type == CDB_ATOM_TYPE_BOUNDARY_PORT)
        node = make(static_cast<CDB_ATOM_BOUNDARY_PORT *>(nullptr));
    else
        node = make(static_cast<CDB_ATOM_NODE *>(nullptr));
    // Tells CDB_ATOM_NODE_DELETE not to hand this atom to the heap.
    node->m_in_block = 1;
    node->m_iname = iname;
    m_nodes.push_back(node);
    return node;
}

int32_t CDB_ATOM_NETLIST::add_atom(const std::string &name, int type)
{
    return add_node(name, type)->get_id();
}

CDB_ATOM_BLACKBOX *CDB_ATOM_NETLIST::add_blackbox(const std::string &name, HDB_INSTANCE_NAME *iname)
{
    return add_node(name, CDB_ATOM_TYPE_BLACKBOX, iname)->as_blackbox();
}

CDB_ATOM_BOUNDARY_PORT *CDB_ATOM_NETLIST::add_boundary_port(const std::string &name, CDB_PORT_DIRECTION direction,
                                                            HDB_INSTANCE_NAME *iname)
{
    CDB_ATOM_BOUNDARY_PORT *port = add_node(name, CDB_ATOM_TYPE_BOUNDARY_PORT, iname)->as_boundary_port();
    set_direction(*port, direction);
    // Seen from inside the partition an input port drives, so it gets an output terminal, and an
    // output port gets an input terminal. A direction with both bits set gets both.
    if ((direction & CDB_PORT_DIRECTION_INPUT) != 0)
    {
        port->add_oterm(DB_OUTPUT_PORT_TYPE_BOUNDARY_PORT);
    }
    if ((direction & CDB_PORT_DIRECTION_OUTPUT) != 0)
    {
        port->add_iterm(DB_INPUT_PORT_TYPE_BOUNDARY_PORT);
    }
    return port;
}

void CDB_ATOM_NETLIST::set_direction(CDB_ATOM_NODE &node, CDB_PORT_DIRECTION direction)
{
    node.m_direction = static_cast<uint8_t>(direction) & 3u;
    if (!node.is_pin())
        return;
    // All three bits are written each time, so a change of direction leaves no old one set. An
    // atom that is no pin gets just m_direction.
    node.set_bit(CDB_ATOM_BIT_INPUT_PIN, direction == CDB_PORT_DIRECTION_INPUT);
    node.set_bit(CDB_ATOM_BIT_OUTPUT_PIN, direction == CDB_PORT_DIRECTION_OUTPUT);
    node.set_bit(CDB_ATOM_BIT_BIDIR_PIN, direction == CDB_PORT_DIRECTION_BIDIR);
    node.set_trait_text(s_direction_trait, std::to_string(static_cast<int>(direction)));
}

// Joins terminals of this netlist only; a signal crosses to another netlist through paired
// terminals instead.
bool CDB_ATOM_NETLIST::connect(CDB_ATOM_OTERM *source, CDB_ATOM_ITERM *load)
{
    if (source == nullptr || load == nullptr || source->get_atom()->get_parent_netlist() != this ||
        load->get_atom()->get_parent_netlist() != this)
    {
        return false;
    }
    // A load has one source, so the old one goes first, and a tie-off with it. Connecting to the
    // same source again moves the load to the end of the fan-out.
    disconnect(load);
    load->m_source = source;
    load->set_flag(CDB_ATOM_ITERM::FLAG_CONNECTED);
    source->m_fanout.push_back(load);
    return true;
}

void CDB_ATOM_NETLIST::tie_off(CDB_ATOM_ITERM *load)
{
    if (load == nullptr)
        return;
    // Must come before the flag is set, since disconnect clears it.
    disconnect(load);
    load->m_tied_off = true;
}

void CDB_ATOM_NETLIST::disconnect(CDB_ATOM_ITERM *load)
{
    if (load == nullptr)
    {
        return;
    }
    // Cleared before the early return, so a tied-off load without a source loses its tie as well.
    load->m_tied_off = false;
    if (load->m_source == nullptr)
    {
        return;
    }
    load->m_source->m_fanout.remove(load);
    load->m_source = nullptr;
    load->set_flag(CDB_ATOM_ITERM::FLAG_CONNECTED, false);
}

// Calls run with stretches of neighbouring atoms, in hierarchy order. Take five atoms with a
// filled black box at position 2: ALL_LEVELS gives 0 to 3 (end excluded), the child's runs, then 3
// to 5. A traversal that is not ALL_LEVELS gives 0 to 2 first, leaving the box itself out.
template <class F>
void CDB_ATOM_NETLIST::walk_node_runs(CDB_TRAVERSE traverse, F &&run) const
{
    // Only the black boxes are looked at: the atoms between two of them go
    // over as one run. A child netlist is walked where its black box stands.
    struct FRAME
    {
        const CDB_ATOM_NETLIST *netlist;
        size_t next_box;
        size_t from;
    };
    std::vector<FRAME> stack{{this, 0, 0}};
    while (!stack.empty())
    {
        FRAME &frame = stack.back();
        const CDB_ATOM_NETLIST &netlist = *frame.netlist;
        if (frame.next_box == netlist.m_blackboxes.size())
        {
            // What follows the last split goes out here; it is empty when a filled box was the
            // last atom.
            if (frame.from != netlist.m_nodes.size())
                run(NODE_RUN{&netlist, frame.from, netlist.m_nodes.size()});
            stack.pop_back();
            continue;
        }
        const size_t at = netlist.m_blackbox_positions[frame.next_box];
        const CDB_ATOM_BLACKBOX *bb = netlist.m_blackboxes[frame.next_box++]->as_blackbox();
        const CDB_ATOM_NETLIST *child = bb->get_child_netlist();
        // A box with nothing inside does not split the run, so it is listed like an ordinary atom
        // in both kinds of traversal.
        if (child == nullptr || child->empty())
            continue;
        const size_t to = at + (traverse == CDB_TRAVERSE::ALL_LEVELS ? 1 : 0);
        if (frame.from != to)
            run(NODE_RUN{&netlist, frame.from, to});
        // Set before the push, which may move the stack and leave frame dangling. The parent goes
        // on behind the box once the child is done.
        frame.from = at + 1;
        stack.push_back({child, 0, 0});
    }
}

std::vector<CDB_ATOM_NETLIST::NODE_RUN> CDB_ATOM_NETLIST::node_runs(CDB_TRAVERSE traverse) const
{
    std::vector<NODE_RUN> runs;
    // The walk has no LOCAL case and would go down into children, so its callers deal with LOCAL
    // themselves.
    if (traverse == CDB_TRAVERSE::LOCAL)
    {
        if (!m_nodes.empty())
            runs.push_back({this, 0, m_nodes.size()});
        return runs;
    }
    walk_node_runs(traverse, [&runs](const NODE_RUN &run) { runs.push_back(run); });
    return runs;
}

template <class NODE>
void CDB_ATOM_NETLIST::append_nodes(std::vector<NODE *> &out, CDB_TRAVERSE traverse) const
{
    // The runs are found first, so that the list is made at its size once
    // (a large design's list grown step by step copies it and faults in
    // fresh pages at each step).
    std::vector<NODE_RUN> runs;
    // Starts from what the list already holds, since the atoms are appended to it.
    size_t total = out.size();
    walk_node_runs(traverse, [&runs, &total](const NODE_RUN &run) {
        runs.push_back(run);
        total += run.size();
    });
    out.reserve(total);
    for (const NODE_RUN &run : runs)
        out.insert(out.end(), run.begin(), run.end());
}

std::vector<CDB_ATOM_NODE *> CDB_ATOM_NETLIST::nodes(CDB_TRAVERSE traverse) const
{
    if (traverse == CDB_TRAVERSE::LOCAL)
        return m_nodes;
    std::vector<CDB_ATOM_NODE *> result;
    append_nodes(result, traverse);
    return result;
}

std::vector<const CDB_ATOM_NODE *> CDB_ATOM_NETLIST::cnodes(CDB_TRAVERSE traverse) const
{
    if (traverse == CDB_TRAVERSE::LOCAL)
        return std::vector<const CDB_ATOM_NODE *>(m_nodes.begin(), m_nodes.end());
    std::vector<const CDB_ATOM_NODE *> result;
    append_nodes(result, traverse);
    return result;
}

CDB_ATOM_NODE *CDB_ATOM_NETLIST::get_atom(int32_t id) const
{
    // Subtracted in 64 bits, so no id can overflow. With a base of 100 and three atoms, 99 gives
    // -1 and null, 102 the last atom, 103 null.
    const int64_t index = static_cast<int64_t>(id) - m_id_base;
    return index >= 0 && static_cast<size_t>(index) < m_nodes.size() ? m_nodes[static_cast<size_t>(index)]
                                                                      : nullptr;
}

// Searches this netlist only, atom by atom; of several atoms with the same name the first one
// added is found.
CDB_ATOM_NODE *CDB_ATOM_NETLIST::find_atom(const std::string &name) const
{
    auto it = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const CDB_ATOM_NODE *n) { return n->get_name() == name; });
    return it == m_nodes.end() ? nullptr : *it;
}

size_t CDB_ATOM_NETLIST::count_atoms_of_type(int type) const
{
    return static_cast<size_t>(
        std::count_if(m_nodes.begin(), m_nodes.end(), [&](const CDB_ATOM_NODE *n) { return n->get_atom_type() == type; }));
}

bool cdb_atom_netlist_is_binary(std::string_view in);

// Reads either stored form, told apart by its content. The text form is parsed completely into
// local lists before clear, so refused text leaves the present atoms as they were.
bool CDB_ATOM_NETLIST::read_bytes(const std::string &in)
{
    if (cdb_atom_netlist_is_binary(in))
        return cdb_atom_netlist_read_binary(*this, in);
    // The older text form: atoms with their names, types and trait values.
    std::istringstream is(in);
    std::string key;
    size_t count = 0;
    // An atom takes more than one byte of text, so a count above the input's size cannot be true
    // and is refused before the loop.
    if (!(is >> key >> count) || key != "atoms" || count > in.size())
    {
        return false;
    }
    // The older form has no first id: its atoms are numbered as they are added.
    std::string rest;
    std::getline(is, rest);
    int32_t first = m_id_base;
    // A first line of "atoms 2 first 100" numbers the atoms 100 and 101; with "atoms 2" alone the
    // netlist's present first id is kept.
    if (rest.find_first_not_of(" \t\r") != std::string::npos)
    {
        std::istringstream rs(rest);
        std::string word;
        int64_t base = 0;
        char extra = 0;
        if (!(rs >> word >> base) || word != "first" || (rs >> extra) || base < 0 ||
            base + static_cast<int64_t>(count) > std::numeric_limits<int32_t>::max())
        {
            return false;
        }
        first = static_cast<int32_t>(base);
    }
    std::vector<std::pair<int, std::string>> atoms;
    for (size_t i = 0; i < count; ++i)
    {
        int type = 0;
        size_t len = 0;
        // The name's length comes before it, as in "5 3 a b": type 5, three bytes, one space, then
        // the bytes as they are. Names may therefore hold spaces and line breaks.
        if (!(is >> type >> len) || is.get() != ' ' || len > in.size())
        {
            return false;
        }
        std::string name(len, '\0');
        is.read(name.data(), static_cast<std::streamsize>(len));
        if (static_cast<size_t>(is.gcount()) != len)
        {
            return false;
        }
        atoms.emplace_back(type, std::move(name));
    }
    std::vector<STORED_TRAIT> traits;
    std::vector<std::pair<std::string, std::string>> dups;
    if (!read_optional_trait_texts(is, in.size(), atoms.size(), traits) || !read_duplicate_names(is, in.size(), dups))
    {
        return false;
    }
    clear();
    m_duplicate_names = CDB_DUPLICATE_NAME_TABLE(dups.begin(), dups.end());
    // Has to be set before the atoms are added, because make_node works out each id from it.
    m_id_base = first;
    for (auto &[type, name] : atoms)
    {
        add_node(name, type);
    }
    for (STORED_TRAIT &t : traits)
    {
        // t.atom is a position in the list, not an atom id.
        m_nodes[t.atom]->set_trait_text(t.name, t.value);
        // add_node gives an atom no direction, so the stored digit is turned back into the
        // direction field and the pin bits here. No terminals are made for it.
        if (t.name == s_direction_trait && t.value.size() == 1 && t.value[0] >= '0' && t.value[0] <= '3')
            set_direction(*m_nodes[t.atom], static_cast<CDB_PORT_DIRECTION>(t.value[0] - '0'));
    }
    return true;
}

bool CDB_ATOM_KDB_MODEL::write_bytes(std::string &out) const
{
    if (!m_netlist)
    {
        // A word of its own keeps a model without a netlist apart from one whose netlist is empty;
        // reading it back drops the netlist.
        out = "none\n";
        return true;
    }
    return m_netlist->write_bytes(out);
}

bool CDB_ATOM_KDB_MODEL::read_bytes(const std::string &in)
{
    return read_bytes_view(in, nullptr);
}

bool CDB_ATOM_KDB_MODEL::read_bytes_view(std::string_view in, KDB_READ_CONTEXT *context)
{
    if (in == "none\n")
    {
        m_netlist.reset();
        return true;
    }
    // Reads into a fresh netlist, so a failed read leaves the model with the one it had, and
    // pointers into that one stay good.
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    // The binary form reads in place; the older text form from a copy.
    CDB_ATOM_READ_NUMBERING *numbering = dynamic_cast<CDB_ATOM_READ_NUMBERING *>(context);
    if (cdb_atom_netlist_is_binary(in) ? !cdb_atom_netlist_read_binary(*nl, in, numbering)
                                       : !nl->read_bytes(std::string(in)))
    {
        return false;
    }
    m_netlist = std::move(nl);
    return true;
}
