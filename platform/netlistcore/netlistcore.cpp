// The atom netlist and its model.
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_location.h"
#include "netlistcore/netlistcore_node_lists.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_traits.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <utility>

#include <sys/mman.h>

#include "cpupool/cpupool_ordered.h"
#include "instancetree/instancetree.h"
#include "templatekit/ktl_huge_map.h"

namespace
{
bool is_crossing(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
}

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
        slots.resize(std::max(k + 1, slot_count), nullptr);
    }
    slots[k] = other;
}
} // namespace

void CDB_ATOM_CROSSING_NODE::set_equivalent(const CDB_ATOM_ITERM &iterm, CDB_ATOM_OTERM *oterm)
{
    store_equivalent(m_iterm_equivalents, iterm.m_index, get_iterm_slot_count(), oterm);
}

void CDB_ATOM_CROSSING_NODE::set_equivalent(const CDB_ATOM_OTERM &oterm, CDB_ATOM_ITERM *iterm)
{
    store_equivalent(m_oterm_equivalents, oterm.m_index, get_oterm_slot_count(), iterm);
}

void CDB_ATOM_CROSSING_NODE::unpair(const CDB_ATOM_ITERM *iterm)
{
    auto *at = const_cast<CDB_ATOM_CROSSING_NODE *>(iterm != nullptr ? of(iterm->m_atom) : nullptr);
    CDB_ATOM_OTERM *other = at != nullptr ? at->equivalent_of(*iterm) : nullptr;
    if (other == nullptr)
        return;
    at->set_equivalent(*iterm, nullptr);
    auto *other_at = const_cast<CDB_ATOM_CROSSING_NODE *>(of(other->m_atom));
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

void CDB_ATOM_CROSSING_NODE::pair(CDB_ATOM_ITERM *iterm, CDB_ATOM_OTERM *oterm)
{
    unpair(iterm);
    unpair(oterm);
    const_cast<CDB_ATOM_CROSSING_NODE *>(of(iterm->m_atom))->set_equivalent(*iterm, oterm);
    const_cast<CDB_ATOM_CROSSING_NODE *>(of(oterm->m_atom))->set_equivalent(*oterm, iterm);
}

CDB_ATOM_OTERM *CDB_ATOM_ITERM::get_source(CDB_TRAVERSE traverse) const
{
    CDB_ATOM_OTERM *source = m_source;
    if (traverse == CDB_TRAVERSE::LOCAL)
    {
        return source;
    }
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
        source = beyond->m_source;
    }
    return source;
}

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
    std::vector<std::pair<const CDB_ATOM_OTERM *, size_t>> stack{{this, 0}};
    while (!stack.empty())
    {
        auto &[oterm, next] = stack.back();
        if (next == oterm->m_fanout.size())
        {
            stack.pop_back();
            continue;
        }
        CDB_ATOM_ITERM *load = oterm->m_fanout[next++];
        const CDB_ATOM_OTERM *beyond = is_crossing(load->get_atom()) ? cdb_hier_get_equivalent_oterm(load) : nullptr;
        if (beyond == nullptr)
        {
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
    std::vector<CDB_ATOM_ITERM *> all = fanout(traverse);
    return all.empty() ? nullptr : all.front();
}

bool CDB_ATOM_OTERM::has_fanout_greater_than(size_t count, CDB_TRAVERSE traverse) const
{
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
    for (CDB_ATOM_ITERM *t : m_iterms)
        destroy_term(t);
    for (CDB_ATOM_OTERM *t : m_oterms)
        destroy_term(t);
}

template <class TERM>
void CDB_ATOM_NODE::destroy_term(TERM *term)
{
    if (term == nullptr)
        return;
    if (term->m_in_block)
        term->~TERM();
    else
        delete term;
}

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
    if (bit >= 0 && bit < 32)
        m_flags = on ? m_flags | (1u << bit) : m_flags & ~(1u << bit);
}

std::string CDB_ATOM_OTERM::get_string_hpath() const
{
    return m_iname != nullptr ? m_iname->get_short_hpath() : m_atom->get_hpath();
}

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
    m_netlist->disconnect(iterm);
    CDB_ATOM_CROSSING_NODE::unpair(iterm);
    destroy_term(iterm);
    m_iterms.clear_slot(static_cast<size_t>(index));
}

void CDB_ATOM_NODE::remove_oterm(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_oterms.size() || !m_oterms[static_cast<size_t>(index)])
    {
        return;
    }
    CDB_ATOM_OTERM *oterm = m_oterms[static_cast<size_t>(index)];
    for (CDB_ATOM_ITERM *load : std::vector<CDB_ATOM_ITERM *>(oterm->m_fanout.begin(), oterm->m_fanout.end()))
    {
        m_netlist->disconnect(load);
    }
    CDB_ATOM_CROSSING_NODE::unpair(oterm);
    destroy_term(oterm);
    m_oterms.clear_slot(static_cast<size_t>(index));
}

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

CDB_ATOM_NETLIST *CDB_ATOM_BLACKBOX::set_child_netlist(std::unique_ptr<CDB_ATOM_NETLIST> child)
{
    if (m_child)
    {
        // The pins leave with the old child: their pairings would dangle.
        forget_equivalents();
        m_child->m_parent_blackbox = nullptr;
    }
    m_child = std::move(child);
    if (m_child)
    {
        m_child->m_parent_blackbox = this;
    }
    return m_child.get();
}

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
    if (pin == nullptr || pin->get_atom() != this)
        return std::string();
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
    cdb_clear_compiler_placed_regions(*this);
    clear();
}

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
    for (CDB_ATOM_NODE *node : m_nodes)
        CDB_ATOM_NODE_DELETE()(node);
    m_nodes.clear();
    cdb_pool_node_list(m_nodes);
    m_read_summary = {};
    blocks_ahead_end();
    m_blocks.clear();
    m_block_at = nullptr;
    m_block_left = 0;
    m_block_size = 0;
}

namespace
{
// Blocks of the usual size freed by netlists that went, kept for the next
// reads (up to a bound): reading a design again then reuses memory instead
// of faulting in fresh pages for every atom.
constexpr size_t k_block = size_t{2} << 20;
constexpr size_t k_pooled_blocks = 64;

// A block of the usual size is one huge page where the system gives them
// (aligned to its size and marked for it): a fresh block then faults in
// once, not once per small page.
std::byte *map_usual_block() { return static_cast<std::byte *>(ktl_map_huge_aligned(k_block)); }

// Handed out in the order given back. The blocks a netlist's going gave back
// last are the likeliest still held in the caches of the processor that
// freed them, which a read on another processor writing them takes them
// from: the first read of a 2-thread load, handed those, took about half as
// long again as the others. The ones given back first lie in memory.
struct BLOCK_POOL
{
    std::mutex mutex;
    std::deque<std::byte *> blocks;
};

BLOCK_POOL &block_pool()
{
    // Never destroyed: netlists may go after static destruction began.
    static BLOCK_POOL *pool = new BLOCK_POOL;
    return *pool;
}

std::byte *take_pooled_block()
{
    BLOCK_POOL &pool = block_pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.blocks.empty())
        return nullptr;
    std::byte *block = pool.blocks.front();
    pool.blocks.pop_front();
    return block;
}
} // namespace

void CDB_ATOM_NETLIST::BLOCK_FREE::operator()(std::byte *block) const
{
    if (pooled)
    {
        BLOCK_POOL &pool = block_pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.blocks.size() < k_pooled_blocks)
        {
            pool.blocks.push_back(block);
            return;
        }
        ::munmap(block, k_block);
        return;
    }
    delete[] block;
}

namespace
{
// Lists of fewer atoms come cheaply from the allocator's free lists; the
// bounds keep what an unloaded design leaves held small.
constexpr size_t k_pooled_list_least = 8192;
constexpr size_t k_pooled_lists = 64;
constexpr size_t k_pooled_list_bytes = size_t{64} << 20;

struct NODE_LIST_POOL
{
    std::mutex mutex;
    std::vector<std::vector<CDB_ATOM_NODE *>> lists;
    size_t bytes = 0;
};

NODE_LIST_POOL &node_list_pool()
{
    // Never destroyed: netlists may go after static destruction began.
    static NODE_LIST_POOL *pool = new NODE_LIST_POOL;
    return *pool;
}
} // namespace

bool cdb_take_pooled_node_list(std::vector<CDB_ATOM_NODE *> &list, size_t count)
{
    if (!list.empty() || list.capacity() >= count || count < k_pooled_list_least)
        return false;
    NODE_LIST_POOL &pool = node_list_pool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    // Of equal ones the last pooled: the likeliest still in the caches.
    auto best = pool.lists.rend();
    for (auto it = pool.lists.rbegin(); it != pool.lists.rend(); ++it)
    {
        if (it->capacity() >= count && (best == pool.lists.rend() || it->capacity() < best->capacity()))
            best = it;
    }
    if (best == pool.lists.rend())
        return false;
    pool.bytes -= best->capacity() * sizeof(CDB_ATOM_NODE *);
    list.swap(*best);
    pool.lists.erase(std::next(best).base());
    return true;
}

void cdb_pool_node_list(std::vector<CDB_ATOM_NODE *> &list)
{
    list.clear();
    const size_t bytes = list.capacity() * sizeof(CDB_ATOM_NODE *);
    if (list.capacity() < k_pooled_list_least || bytes > k_pooled_list_bytes)
        return;
    std::vector<CDB_ATOM_NODE *> dropped;
    {
        NODE_LIST_POOL &pool = node_list_pool();
        const std::lock_guard<std::mutex> lock(pool.mutex);
        // Full: the smallest list held gives way to a larger one.
        while (!pool.lists.empty() &&
               (pool.lists.size() >= k_pooled_lists || pool.bytes + bytes > k_pooled_list_bytes))
        {
            const auto smallest = std::min_element(pool.lists.begin(), pool.lists.end(),
                                                   [](const auto &a, const auto &b) { return a.capacity() < b.capacity(); });
            if (smallest->capacity() >= list.capacity())
                return;
            pool.bytes -= smallest->capacity() * sizeof(CDB_ATOM_NODE *);
            dropped = std::move(*smallest);
            pool.lists.erase(smallest);
        }
        pool.bytes += bytes;
        pool.lists.emplace_back().swap(list);
    }
}

// What a read that faults its blocks in ahead shares with the helper tasks:
// once ended, no task starts on another block (they may be given back and
// freed).
struct CDB_ATOM_NETLIST::BLOCKS_AHEAD
{
    // Shared by the tasks (they run side by side), taken alone to end.
    std::shared_mutex mutex;
    bool ended = false;
    // Who has each ready block, by its place in m_ready (a deque: a task
    // keeps its block's state while the read adds more).
    enum STATE : uint8_t
    {
        WAITING,  // its task has not begun: the read may take it as it is
        FAULTING, // its task writes to its pages: the read waits for it
        READY,    // faulted in, or never given to a task
        TAKEN,    // the read's
    };
    std::deque<std::atomic<uint8_t>> states;
};

namespace
{
// Faults in the fresh block's pages by writing to them: a fault takes only
// the lock of the block's own mapping. The system's populate advice would
// hold the process's address-space lock the whole time (for reading), and
// on a design load each fresh huge page can take milliseconds: any thread
// mapping, giving back or protecting memory meanwhile (a thread's start, an
// allocator growing) waits for it, and every other fault asked through the
// system waits behind that one. The page holds zeros, as written.
void fault_in(uintptr_t from, uintptr_t to)
{
    constexpr uintptr_t page = 4096;
    for (uintptr_t at = from; at < to; at += page)
        *reinterpret_cast<volatile char *>(at) = 0;
}

// Threads of their own that fault in the blocks reads will fill, ahead of
// them. Task-pool helpers would wait behind the reads themselves (a design
// load reads its partitions in tasks, and on the first load of a process
// the pool's workers are still being started), so the readers faulted most
// of their fresh blocks in themselves. These threads mostly sleep: in the
// system's zeroing of the pages, or for the next block.
class FAULT_IN_THREADS
{
public:
    static FAULT_IN_THREADS &get()
    {
        // Never destroyed: its threads wait for blocks to the process's end.
        static FAULT_IN_THREADS *threads = new FAULT_IN_THREADS;
        return *threads;
    }
    // False when the job was not taken (its blocks then fault as they
    // fill): never waits long on a busy queue (nor forever on a lock held
    // at a fork by a thread the child lacks).
    bool post(std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
        for (int tries = 0; !lock.try_lock(); ++tries)
        {
            if (tries == k_tries)
                return false;
            std::this_thread::yield();
        }
        if (m_failed)
            return false;
        m_jobs.push_back(std::move(job));
        lock.unlock();
        m_wake.notify_one();
        // The threads are started by the first poster outside the queue's
        // lock: the reads starting beside it (a design load's partitions)
        // queue their blocks meanwhile instead of finding the queue taken.
        if (m_started.load(std::memory_order_acquire) < k_threads)
            start();
        return true;
    }

private:
    static constexpr size_t k_threads = 3;
    static constexpr int k_tries = 64;
    void start()
    {
        std::unique_lock<std::mutex> lock(m_start_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return; // being started
        size_t started = m_started.load(std::memory_order_relaxed);
        while (started < k_threads)
        {
            try
            {
                std::thread([this] { run(); }).detach();
            }
            catch (const std::system_error &)
            {
                break;
            }
            m_started.store(++started, std::memory_order_release);
        }
        if (started == 0)
        {
            // No thread to run them: the jobs queued are dropped (their
            // blocks fault as they fill), and no more are taken.
            const std::lock_guard<std::mutex> queue(m_mutex);
            m_failed = true;
            m_jobs.clear();
        }
    }
    void run()
    {
        for (;;)
        {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_failed = false; // under m_mutex
    std::mutex m_start_mutex;
    std::atomic<size_t> m_started{0};
};
} // namespace

void CDB_ATOM_NETLIST::blocks_ahead(size_t bytes)
{
    // Only worth it for a read of several blocks, where another thread
    // does the faulting in.
    if (bytes < 2 * k_block || cpu_thread_limit() < 2)
        return;
    // Whole blocks only: a ready block the read does not take stays faulted
    // in (in the pool), so the estimate is never rounded up.
    const size_t want = bytes / k_block;
    // The blocks in use and the ready ones not yet taken.
    size_t have = m_ready.size() - m_ready_next;
    for (const auto &block : m_blocks)
        have += block.get_deleter().pooled ? 1 : 0;
    if (want <= have)
        return;
    if (!m_ahead)
        m_ahead = std::make_shared<BLOCKS_AHEAD>();
    for (size_t k = have; k < want; ++k)
    {
        std::byte *block = take_pooled_block();
        const bool fresh = block == nullptr;
        if (fresh)
            block = map_usual_block();
        m_ready.push_back(block);
        std::atomic<uint8_t> &state = m_ahead->states.emplace_back(BLOCKS_AHEAD::READY);
        if (!fresh)
            continue; // a pooled block was faulted in by its last user
        if (m_blocks.empty() && m_ready.size() == 1)
            continue; // the read's first block, filled at once
        // A job a block (one huge page where the system gives them), in the
        // order the read fills them. The job writes to the block only while
        // the read has not taken it, and the read waits for a job writing
        // to the block it takes.
        state.store(BLOCKS_AHEAD::WAITING, std::memory_order_relaxed);
        const auto from = reinterpret_cast<uintptr_t>(block);
        const bool posted = FAULT_IN_THREADS::get().post([ahead = m_ahead, state = &state, from] {
            std::shared_lock<std::shared_mutex> lock(ahead->mutex);
            uint8_t waiting = BLOCKS_AHEAD::WAITING;
            if (ahead->ended || !state->compare_exchange_strong(waiting, BLOCKS_AHEAD::FAULTING,
                                                                std::memory_order_acquire))
                return;
            fault_in(from, from + k_block);
            state->store(BLOCKS_AHEAD::READY, std::memory_order_release);
            state->notify_all();
        });
        if (!posted)
            state.store(BLOCKS_AHEAD::READY, std::memory_order_relaxed);
    }
}

void CDB_ATOM_NETLIST::blocks_ahead_end()
{
    if (m_ahead)
    {
        {
            std::unique_lock<std::shared_mutex> lock(m_ahead->mutex);
            m_ahead->ended = true;
        }
        m_ahead.reset();
    }
    for (size_t k = m_ready_next; k < m_ready.size(); ++k)
        BLOCK_FREE{true}(m_ready[k]);
    m_ready.clear();
    m_ready_next = 0;
}

size_t CDB_ATOM_NETLIST::block_bytes_used() const
{
    size_t bytes = 0;
    for (const auto &block : m_blocks)
        bytes += block.get_deleter().pooled ? k_block : 0;
    return bytes - std::min(bytes, m_block_left);
}

void *CDB_ATOM_NETLIST::block_alloc_next(size_t bytes, size_t first_block)
{
    // What the block holds (atoms, terminals, runs of pointers) needs no
    // more than pointer alignment: closer packing, fewer pages to touch.
    // bytes comes rounded up to it (block_alloc).
    static_assert(alignof(CDB_ATOM_NODE) <= alignof(void *) && alignof(CDB_ATOM_BLACKBOX) <= alignof(void *) &&
                  alignof(CDB_ATOM_BOUNDARY_PORT) <= alignof(void *) && alignof(CDB_ATOM_ITERM) <= alignof(void *) &&
                  alignof(CDB_ATOM_OTERM) <= alignof(void *));
    if (bytes > m_block_left || m_blocks.empty())
    {
        // The first block as asked (a stored read knows its atom count),
        // each later one twice the last, up to the usual size.
        m_block_size = m_blocks.empty() ? std::clamp<size_t>(first_block, 4096, k_block)
                                        : std::min(m_block_size * 2, k_block);
        const size_t size = std::max(bytes, m_block_size);
        std::byte *pooled = nullptr;
        if (size == k_block && m_ready_next < m_ready.size())
        {
            // A ready block whose job has not begun is the read's at once
            // (its pages fault as it fills them); one being faulted in is
            // waited for.
            std::atomic<uint8_t> &state = m_ahead->states[m_ready_next];
            for (uint8_t was = state.load(std::memory_order_acquire);
                 was == BLOCKS_AHEAD::WAITING || was == BLOCKS_AHEAD::FAULTING;)
            {
                if (was == BLOCKS_AHEAD::WAITING &&
                    state.compare_exchange_weak(was, BLOCKS_AHEAD::TAKEN, std::memory_order_acquire))
                    break;
                if (was == BLOCKS_AHEAD::FAULTING)
                {
                    state.wait(BLOCKS_AHEAD::FAULTING, std::memory_order_acquire);
                    was = state.load(std::memory_order_acquire);
                }
            }
            pooled = m_ready[m_ready_next++];
        }
        else if (size == k_block)
            pooled = take_pooled_block();
        if (pooled == nullptr && size == k_block)
            pooled = map_usual_block();
        if (pooled != nullptr)
            m_blocks.emplace_back(pooled, BLOCK_FREE{true});
        else
            m_blocks.emplace_back(new std::byte[size], BLOCK_FREE{false});
        m_block_at = m_blocks.back().get();
        m_block_left = size;
    }
    void *at = m_block_at;
    m_block_at += bytes;
    m_block_left -= bytes;
    return at;
}

CDB_ATOM_NODE *CDB_ATOM_NETLIST::add_node(const std::string &name, int type, HDB_INSTANCE_NAME *iname)
{
    return make_node(name, type, iname);
}

void CDB_ATOM_NETLIST::name_too_long()
{
    throw std::length_error("atom name too long");
}

CDB_ATOM_NODE *CDB_ATOM_NETLIST::make_other_node(std::string_view name, int type, HDB_INSTANCE_NAME *iname)
{
    const auto id = m_id_base + static_cast<int32_t>(m_nodes.size());
    // The atom of its class, its name after it.
    const auto make = [&]<class NODE>(NODE *) -> NODE * {
        auto *at = static_cast<char *>(block_alloc(sizeof(NODE) + name_room(name)));
        return new (at) NODE(this, id, copy_name(at + sizeof(NODE), name), type);
    };
    CDB_ATOM_NODE *node = nullptr;
    if (type == CDB_ATOM_TYPE_BLACKBOX)
    {
        CDB_ATOM_BLACKBOX *bb = make(static_cast<CDB_ATOM_BLACKBOX *>(nullptr));
        m_blackboxes.push_back(bb);
        m_blackbox_positions.push_back(m_nodes.size());
        node = bb;
    }
    else if (type == CDB_ATOM_TYPE_BOUNDARY_PORT)
        node = make(static_cast<CDB_ATOM_BOUNDARY_PORT *>(nullptr));
    else
        node = make(static_cast<CDB_ATOM_NODE *>(nullptr));
    node->m_in_block = 1;
    m_nodes.push_back(node);
    node->set_instance_name(iname);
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
    node.set_bit(CDB_ATOM_BIT_INPUT_PIN, direction == CDB_PORT_DIRECTION_INPUT);
    node.set_bit(CDB_ATOM_BIT_OUTPUT_PIN, direction == CDB_PORT_DIRECTION_OUTPUT);
    node.set_bit(CDB_ATOM_BIT_BIDIR_PIN, direction == CDB_PORT_DIRECTION_BIDIR);
    node.set_trait_text(s_direction_trait, std::to_string(static_cast<int>(direction)));
}

bool CDB_ATOM_NETLIST::connect(CDB_ATOM_OTERM *source, CDB_ATOM_ITERM *load)
{
    if (source == nullptr || load == nullptr || source->get_atom()->get_parent_netlist() != this ||
        load->get_atom()->get_parent_netlist() != this)
    {
        return false;
    }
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
    disconnect(load);
    load->m_tied_off = true;
}

void CDB_ATOM_NETLIST::disconnect(CDB_ATOM_ITERM *load)
{
    if (load == nullptr)
    {
        return;
    }
    load->m_tied_off = false;
    if (load->m_source == nullptr)
    {
        return;
    }
    load->m_source->m_fanout.remove(load);
    load->m_source = nullptr;
    load->set_flag(CDB_ATOM_ITERM::FLAG_CONNECTED, false);
}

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
            if (frame.from != netlist.m_nodes.size())
                run(NODE_RUN{&netlist, frame.from, netlist.m_nodes.size()});
            stack.pop_back();
            continue;
        }
        const size_t at = netlist.m_blackbox_positions[frame.next_box];
        const CDB_ATOM_BLACKBOX *bb = netlist.m_blackboxes[frame.next_box++]->as_blackbox();
        const CDB_ATOM_NETLIST *child = bb->get_child_netlist();
        if (child == nullptr || child->empty())
            continue;
        const size_t to = at + (traverse == CDB_TRAVERSE::ALL_LEVELS ? 1 : 0);
        if (frame.from != to)
            run(NODE_RUN{&netlist, frame.from, to});
        frame.from = at + 1;
        stack.push_back({child, 0, 0});
    }
}

std::vector<CDB_ATOM_NETLIST::NODE_RUN> CDB_ATOM_NETLIST::node_runs(CDB_TRAVERSE traverse) const
{
    std::vector<NODE_RUN> runs;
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
    const int64_t index = static_cast<int64_t>(id) - m_id_base;
    return index >= 0 && static_cast<size_t>(index) < m_nodes.size() ? m_nodes[static_cast<size_t>(index)]
                                                                      : nullptr;
}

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
bool cdb_atom_netlist_read_binary(CDB_ATOM_NETLIST &netlist, std::string_view in);

bool CDB_ATOM_NETLIST::read_bytes(const std::string &in)
{
    if (cdb_atom_netlist_is_binary(in))
        return cdb_atom_netlist_read_binary(*this, in);
    // The older text form: atoms with their names, types and trait values.
    std::istringstream is(in);
    std::string key;
    size_t count = 0;
    if (!(is >> key >> count) || key != "atoms" || count > in.size())
    {
        return false;
    }
    // The older form has no first id: its atoms are numbered as they are added.
    std::string rest;
    std::getline(is, rest);
    int32_t first = m_id_base;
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
    m_id_base = first;
    for (auto &[type, name] : atoms)
    {
        add_node(name, type);
    }
    for (STORED_TRAIT &t : traits)
    {
        m_nodes[t.atom]->set_trait_text(t.name, t.value);
        if (t.name == s_direction_trait && t.value.size() == 1 && t.value[0] >= '0' && t.value[0] <= '3')
            set_direction(*m_nodes[t.atom], static_cast<CDB_PORT_DIRECTION>(t.value[0] - '0'));
    }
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
    return read_bytes_view(in);
}

bool CDB_ATOM_KDB_MODEL::read_bytes_view(std::string_view in)
{
    if (in == "none\n")
    {
        m_netlist.reset();
        return true;
    }
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    // The binary form reads in place; the older text form from a copy.
    if (cdb_atom_netlist_is_binary(in) ? !cdb_atom_netlist_read_binary(*nl, in) : !nl->read_bytes(std::string(in)))
    {
        return false;
    }
    m_netlist = std::move(nl);
    return true;
}
