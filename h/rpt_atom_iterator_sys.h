#pragma once
// Hierarchical walks of the atom netlist that the reports use: over the atoms
// and over the fan-out of an output terminal. Header only, so that the tool
// framework walks netlists the same way without linking the report library.
//
// Atom walk. Traversal LOCAL shows the atoms of one netlist in list order.
// Any other traversal shows, in place of each black box with contents, the
// atoms of its child netlist (recursively, in their list order); a black box
// without a child netlist or with an empty one is shown as an atom, and a
// boundary port (type 221) is shown only in the top netlist.
//
// Fan-out walk. Traversal FLATTEN lists the final loads of an output
// terminal through any number of partition boundaries, never the boundary
// terminals themselves; any other traversal lists the raw fan-out. A wire
// loop through partition boundaries is not followed a second time.
//
// Positions are those of the netlist's own lists, so the netlist must not
// change while a walk is in use; a walk belongs to one thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"

#define RPT_ITERATOR_ASSERT(expr) ((expr) ? (void)0 : MSG_INTERNAL_ERROR::report(#expr, "RPT", __FILE__, __LINE__))

class RPT_ATOM_ITERATOR;
class RPT_ITERM_FANOUT_ITERATOR;
inline RPT_ATOM_ITERATOR &rpt_atom_iterator_advance(RPT_ATOM_ITERATOR &iterator);
inline void rpt_atom_iterator_settle(RPT_ATOM_ITERATOR &iterator);
inline RPT_ATOM_ITERATOR rpt_atom_iterator_post_increment(RPT_ATOM_ITERATOR &iterator);
inline void rpt_atom_iterator_descend(RPT_ATOM_ITERATOR &iterator);
inline bool rpt_atom_iterator_enter_blackbox(RPT_ATOM_ITERATOR &iterator, const CDB_ATOM_NODE *atom);
inline void rpt_atom_iterator_pop_level(RPT_ATOM_ITERATOR &iterator);
inline bool rpt_atom_iterator_is_reportable(const RPT_ATOM_ITERATOR &iterator);
inline bool rpt_atom_iterator_at_end(const RPT_ATOM_ITERATOR &iterator);
inline void rpt_atom_iterator_prefetch(RPT_ATOM_ITERATOR &iterator);
inline void rpt_atom_iterator_prefetch_ahead(RPT_ATOM_ITERATOR &iterator);
inline void rpt_atom_iterator_list_changed(RPT_ATOM_ITERATOR &iterator);
namespace rpt_detail
{
struct BOXES_AHEAD;
}
inline rpt_detail::BOXES_AHEAD rpt_atom_iterator_boxes_ahead(const RPT_ATOM_ITERATOR &iterator);
inline RPT_ITERM_FANOUT_ITERATOR &rpt_iterm_fanout_iterator_advance(RPT_ITERM_FANOUT_ITERATOR &iterator);
inline bool rpt_iterm_fanout_iterator_enter(RPT_ITERM_FANOUT_ITERATOR &iterator, const CDB_ATOM_ITERM *iterm);
inline void rpt_iterm_fanout_iterator_pop_level(RPT_ITERM_FANOUT_ITERATOR &iterator);

// ---------------------------------------------------------------- atom walk

class RPT_ATOM_ITERATOR
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CDB_ATOM_NODE *;
    using difference_type = std::ptrdiff_t;
    using pointer = CDB_ATOM_NODE *const *;
    using reference = CDB_ATOM_NODE *;

    RPT_ATOM_ITERATOR() = default;

    CDB_ATOM_NODE *operator*() const { return *m_current.it; }
    // Inline in the caller's loop in every library: left to the compiler,
    // a unit with many walks made it a call with its saved registers.
    [[gnu::always_inline]] RPT_ATOM_ITERATOR &operator++() { return rpt_atom_iterator_advance(*this); }
    [[gnu::always_inline]] RPT_ATOM_ITERATOR operator++(int) { return rpt_atom_iterator_post_increment(*this); }
    // Equal when both stand at the same position of the same list.
    bool operator==(const RPT_ATOM_ITERATOR &other) const
    {
        return m_current.netlist == other.m_current.netlist && m_current.it == other.m_current.it;
    }
    bool operator!=(const RPT_ATOM_ITERATOR &other) const { return !(*this == other); }

private:
    friend class CDB_ATOM_NETLIST;
    friend RPT_ATOM_ITERATOR &rpt_atom_iterator_advance(RPT_ATOM_ITERATOR &);
    friend void rpt_atom_iterator_settle(RPT_ATOM_ITERATOR &);
    friend RPT_ATOM_ITERATOR rpt_atom_iterator_post_increment(RPT_ATOM_ITERATOR &);
    friend void rpt_atom_iterator_descend(RPT_ATOM_ITERATOR &);
    friend bool rpt_atom_iterator_enter_blackbox(RPT_ATOM_ITERATOR &, const CDB_ATOM_NODE *);
    friend void rpt_atom_iterator_pop_level(RPT_ATOM_ITERATOR &);
    friend bool rpt_atom_iterator_is_reportable(const RPT_ATOM_ITERATOR &);
    friend bool rpt_atom_iterator_at_end(const RPT_ATOM_ITERATOR &);
    friend void rpt_atom_iterator_prefetch(RPT_ATOM_ITERATOR &);
    friend void rpt_atom_iterator_prefetch_ahead(RPT_ATOM_ITERATOR &);
    friend void rpt_atom_iterator_list_changed(RPT_ATOM_ITERATOR &);
    friend rpt_detail::BOXES_AHEAD rpt_atom_iterator_boxes_ahead(const RPT_ATOM_ITERATOR &);

    struct POSITION
    {
        CDB_ATOM_NETLIST::NODE_ITERATOR it{};
        const CDB_ATOM_NETLIST *netlist = nullptr;
        // The end of the list walked: a step reads no netlist.
        CDB_ATOM_NETLIST::NODE_ITERATOR end{};
    };

    RPT_ATOM_ITERATOR(const CDB_ATOM_NETLIST &netlist, CDB_TRAVERSE traverse, bool blackbox_list, bool at_end)
        : m_traverse(traverse), m_blackbox_list(blackbox_list)
    {
        m_current.netlist = &netlist;
        m_current.end = get_atom_iterator_end(&netlist);
        m_current.it = at_end ? m_current.end : get_atom_iterator_begin(&netlist);
        if (at_end)
            return;
        // Begin stands at the first position that is shown.
        rpt_atom_iterator_descend(*this);
        if (!rpt_atom_iterator_is_reportable(*this))
            rpt_atom_iterator_advance(*this);
        rpt_atom_iterator_list_changed(*this);
    }

    // A netlist that may not be modified is walked over its black boxes when
    // the walk was made for that list.
    bool uses_blackbox_list(const CDB_ATOM_NETLIST *netlist) const
    {
        return m_blackbox_list && !netlist->is_modifiable();
    }
    CDB_ATOM_NETLIST::NODE_ITERATOR get_atom_iterator_begin(const CDB_ATOM_NETLIST *netlist) const
    {
        return uses_blackbox_list(netlist) ? netlist->begin_blackboxes() : netlist->begin_raw_node_list();
    }
    CDB_ATOM_NETLIST::NODE_ITERATOR get_atom_iterator_end(const CDB_ATOM_NETLIST *netlist) const
    {
        return uses_blackbox_list(netlist) ? netlist->end_blackboxes() : netlist->end_raw_node_list();
    }

    // The walk's position in its list at which the next stage of the look
    // ahead over the lists to come is taken (see
    // rpt_atom_iterator_prefetch_ahead), and that stage.
    CDB_ATOM_NETLIST::NODE_ITERATOR m_ahead_at{};
    // The list of the black box two lists ahead, as the first stage found it
    // for the later ones.
    CDB_ATOM_NETLIST::NODE_ITERATOR m_ahead_list{};
    uint32_t m_ahead_size = 0;
    uint32_t m_ahead_stage = 0;

    POSITION m_current;
    std::vector<POSITION> m_stack; // one saved position per black box entered
    CDB_TRAVERSE m_traverse = CDB_TRAVERSE::LOCAL;
    bool m_blackbox_list = false;
};

namespace rpt_detail
{
// The child netlist of a black box atom; null for any other atom and for a
// black box without one.
inline const CDB_ATOM_NETLIST *child_netlist_of(const CDB_ATOM_NODE *atom)
{
    return atom->get_atom_type() == CDB_ATOM_TYPE_BLACKBOX
               ? static_cast<const CDB_ATOM_BLACKBOX *>(atom)->get_child_netlist()
               : nullptr;
}
} // namespace rpt_detail

inline bool rpt_atom_iterator_at_end(const RPT_ATOM_ITERATOR &iterator)
{
    return iterator.m_stack.empty() && iterator.m_current.it == iterator.m_current.end;
}

inline bool rpt_atom_iterator_is_reportable(const RPT_ATOM_ITERATOR &iterator)
{
    if (iterator.m_traverse == CDB_TRAVERSE::LOCAL || rpt_atom_iterator_at_end(iterator))
        return true;
    const CDB_ATOM_NODE *atom = *iterator.m_current.it;
    switch (atom->get_atom_type())
    {
    case CDB_ATOM_TYPE_BLACKBOX: {
        // A black box with contents is shown through its contents.
        const CDB_ATOM_NETLIST *child = rpt_detail::child_netlist_of(atom);
        return child == nullptr || child->empty();
    }
    case CDB_ATOM_TYPE_BOUNDARY_PORT:
        return iterator.m_stack.empty();
    default:
        return true;
    }
}

inline bool rpt_atom_iterator_enter_blackbox(RPT_ATOM_ITERATOR &iterator, const CDB_ATOM_NODE *atom)
{
    const CDB_ATOM_NETLIST *child = rpt_detail::child_netlist_of(atom);
    if (child == nullptr || child->empty())
        return false;
    const CDB_ATOM_NETLIST::NODE_ITERATOR first = iterator.get_atom_iterator_begin(child);
    const CDB_ATOM_NETLIST::NODE_ITERATOR last = iterator.get_atom_iterator_end(child);
    if (first == last)
        return false;
    iterator.m_stack.push_back(iterator.m_current);
    iterator.m_current.it = first;
    iterator.m_current.netlist = child;
    iterator.m_current.end = last;
    return true;
}

inline void rpt_atom_iterator_pop_level(RPT_ATOM_ITERATOR &iterator)
{
    RPT_ATOM_ITERATOR::POSITION &m_current = iterator.m_current;
    std::vector<RPT_ATOM_ITERATOR::POSITION> &m_stack = iterator.m_stack;
    auto get_atom_iterator_end = [&](const CDB_ATOM_NETLIST *netlist) {
        return iterator.get_atom_iterator_end(netlist);
    };
    RPT_ITERATOR_ASSERT(m_current.it == get_atom_iterator_end(m_current.netlist));
    RPT_ITERATOR_ASSERT(!m_stack.empty());
    m_current = m_stack.back();
    m_stack.pop_back();
    // The black box that was entered; the next step leaves it.
    RPT_ITERATOR_ASSERT(m_current.it != get_atom_iterator_end(m_current.netlist));
}

inline void rpt_atom_iterator_descend(RPT_ATOM_ITERATOR &iterator)
{
    if (iterator.m_traverse == CDB_TRAVERSE::LOCAL)
        return;
    if (iterator.m_current.it != iterator.m_current.end)
    {
        // Nested black boxes are entered in one go.
        while (true)
        {
            const CDB_ATOM_NODE *atom = *iterator.m_current.it;
            RPT_ITERATOR_ASSERT(atom);
            if (!rpt_atom_iterator_enter_blackbox(iterator, atom))
                break;
        }
    }
    else if (!iterator.m_stack.empty())
    {
        rpt_atom_iterator_pop_level(iterator);
    }
}

namespace rpt_detail
{
// Each helper holds an empty asm: prefetches change no state the compiler
// sees, so a helper left out of line would be taken for a pure function and
// its calls dropped.

// Every line the bytes lie in, counted from the line of the first: objects
// from the heap seldom start a line, and a step of 64 from their start
// would leave out the last line (where a black box keeps its child netlist).
inline void prefetch_lines(const void *at, size_t bytes)
{
    asm volatile("");
    const uintptr_t end = reinterpret_cast<uintptr_t>(at) + bytes;
    for (uintptr_t line = reinterpret_cast<uintptr_t>(at) & ~uintptr_t{63}; line < end; line += 64)
        __builtin_prefetch(reinterpret_cast<const char *>(line));
}

// A black box up to its child netlist's pointers, its first members after
// the part that every crossing atom has.
inline void prefetch_box(const CDB_ATOM_NODE *box)
{
    prefetch_lines(box, sizeof(CDB_ATOM_CROSSING_NODE) + 2 * sizeof(void *));
}

// The atom and the start of its name, which its netlist keeps right after
// it (the lines a walk and its caller read of every atom).
inline void prefetch_atom(const CDB_ATOM_NODE *atom)
{
    asm volatile("");
    if (atom != nullptr)
        prefetch_lines(atom, sizeof(CDB_ATOM_NODE) + 32);
}

// An atom's lines are asked for ATOMS_AHEAD steps ahead. Eight steps ahead
// was too near: a step with its row takes less than a read from memory.
constexpr std::ptrdiff_t ATOMS_AHEAD = 16;
// Steps between the look ahead's stages.
constexpr std::ptrdiff_t LINK_STEPS = 4;
// The black boxes whose lists come next are looked at up to this many lists
// ahead, one link further a list (see rpt_atom_iterator_prefetch_ahead).
constexpr std::ptrdiff_t LISTS_AHEAD = 5;
// The list of the black box after the enclosing one is looked at once the
// enclosing list has this many entries left.
constexpr std::ptrdiff_t NEXT_LIST_AHEAD = LISTS_AHEAD + 3;
} // namespace rpt_detail

namespace rpt_detail
{
// The black boxes after the one the walk's list belongs to: in the enclosing
// list, then, past its end, in the list of the black box after the enclosing
// one (as far as the look ahead goes), each list read once.
struct BOXES_AHEAD
{
    // Entries of the enclosing list from the walk's black box on.
    CDB_ATOM_NETLIST::NODE_ITERATOR up{};
    std::ptrdiff_t room = 0;
    // The black box after the enclosing one, once the enclosing list has
    // NEXT_LIST_AHEAD entries or fewer left (else null), its child netlist
    // once it has fewer, and that netlist's list once it has fewer than
    // NEXT_LIST_AHEAD - 1.
    const CDB_ATOM_NODE *after = nullptr;
    const CDB_ATOM_NETLIST *after_child = nullptr;
    CDB_ATOM_NETLIST::NODE_ITERATOR next{};
    std::ptrdiff_t next_size = 0;

    // The black box the given number of entries after the walk's (up to
    // LISTS_AHEAD); null when there is none.
    const CDB_ATOM_NODE *box(std::ptrdiff_t lists) const
    {
        if (lists < room)
            return up[lists];
        const std::ptrdiff_t index = lists - room;
        return index < next_size ? next[index] : nullptr;
    }
};
} // namespace rpt_detail

// The black boxes ahead of the walk in a list below its top one.
inline rpt_detail::BOXES_AHEAD rpt_atom_iterator_boxes_ahead(const RPT_ATOM_ITERATOR &iterator)
{
    using namespace rpt_detail;
    const std::vector<RPT_ATOM_ITERATOR::POSITION> &stack = iterator.m_stack;
    const size_t levels = stack.size();
    BOXES_AHEAD ahead;
    const RPT_ATOM_ITERATOR::POSITION &up = stack[levels - 1];
    ahead.up = up.it;
    ahead.room = up.end - up.it;
    if (ahead.room > NEXT_LIST_AHEAD || levels < 2)
        return ahead;
    const RPT_ATOM_ITERATOR::POSITION &above = stack[levels - 2];
    ahead.after = above.end - above.it >= 2 ? above.it[1] : nullptr;
    if (ahead.after == nullptr || ahead.room == NEXT_LIST_AHEAD)
        return ahead;
    ahead.after_child = child_netlist_of(ahead.after);
    if (ahead.after_child == nullptr || ahead.room == NEXT_LIST_AHEAD - 1)
        return ahead;
    ahead.next = iterator.get_atom_iterator_begin(ahead.after_child);
    ahead.next_size = iterator.get_atom_iterator_end(ahead.after_child) - ahead.next;
    return ahead;
}

// A stage of the look ahead over the lists to come. A list of 20 atoms takes
// less time than the reads from memory one after the other on the way into
// the next (its black box, the box's netlist, the netlist's list, the first
// atoms with their names), so the look ahead follows the black boxes of the
// next LISTS_AHEAD lists, each one link further than the one before, and
// each link is read a list after it was asked for. As a list starts: the
// atom of the box five lists ahead is asked for, the netlist of the box
// four ahead, the list of the box three ahead; a stage later the first atoms
// of the box two ahead, half of them a stage. The walk's stack gives the enclosing list; past its
// end, the boxes are those of the list of the black box after it, whose
// path is taken the same way as the end of the enclosing list nears.
inline void rpt_atom_iterator_prefetch_ahead(RPT_ATOM_ITERATOR &iterator)
{
    using namespace rpt_detail;
    const uint32_t stage = iterator.m_ahead_stage++;
    CDB_ATOM_NETLIST::NODE_ITERATOR first{};
    switch (stage)
    {
    case 0: {
        if (iterator.m_stack.empty())
            return;
        const BOXES_AHEAD ahead = rpt_atom_iterator_boxes_ahead(iterator);
        // The list of the black box the given number of lists ahead.
        const auto list_of = [&](std::ptrdiff_t lists, CDB_ATOM_NETLIST::NODE_ITERATOR &list) -> std::ptrdiff_t {
            const CDB_ATOM_NODE *box = ahead.box(lists);
            const CDB_ATOM_NETLIST *child = box != nullptr ? child_netlist_of(box) : nullptr;
            if (child == nullptr)
                return 0;
            list = iterator.get_atom_iterator_begin(child);
            return iterator.get_atom_iterator_end(child) - list;
        };
        if (const CDB_ATOM_NODE *box = ahead.box(LISTS_AHEAD))
            prefetch_box(box);
        const CDB_ATOM_NODE *box = ahead.box(LISTS_AHEAD - 1);
        if (const CDB_ATOM_NETLIST *child = box != nullptr ? child_netlist_of(box) : nullptr)
        {
            __builtin_prefetch(&child->raw_nodes());
            __builtin_prefetch(&child->blackboxes());
        }
        if (const std::ptrdiff_t size = list_of(LISTS_AHEAD - 2, first); size > 0)
            prefetch_lines(&*first, static_cast<size_t>(std::min(size, 2 * ATOMS_AHEAD)) * sizeof(CDB_ATOM_NODE *));
        const std::ptrdiff_t size = list_of(2, first);
        iterator.m_ahead_list = first;
        iterator.m_ahead_size = static_cast<uint32_t>(std::min(size, ATOMS_AHEAD));
        // The path into the list of the black box after the enclosing one.
        if (ahead.after == nullptr)
            break;
        prefetch_box(ahead.after);
        if (ahead.after_child == nullptr)
            break;
        __builtin_prefetch(&ahead.after_child->raw_nodes());
        __builtin_prefetch(&ahead.after_child->blackboxes());
        if (ahead.next_size > 0)
            prefetch_lines(&*ahead.next, static_cast<size_t>(std::min(ahead.next_size, LISTS_AHEAD)) * sizeof(void *));
        break;
    }
    default: {
        // The first atoms of the list two ahead, half of them a stage.
        first = iterator.m_ahead_list;
        const std::ptrdiff_t size = iterator.m_ahead_size;
        const std::ptrdiff_t half = ATOMS_AHEAD / 2;
        const std::ptrdiff_t from = stage == 1 ? 0 : half;
        for (std::ptrdiff_t i = from; i < std::min(size, from + half); ++i)
            prefetch_atom(first[i]);
        if (stage == 2)
        {
            iterator.m_ahead_at = CDB_ATOM_NETLIST::NODE_ITERATOR();
            return;
        }
        break;
    }
    }
    const CDB_ATOM_NETLIST::NODE_ITERATOR it = iterator.m_current.it;
    iterator.m_ahead_at = it + std::min(LINK_STEPS, iterator.m_current.end - it);
}

// The walk has entered a list (or started): the look ahead's first stage
// (see rpt_atom_iterator_prefetch_ahead).
inline void rpt_atom_iterator_list_changed(RPT_ATOM_ITERATOR &iterator)
{
    iterator.m_ahead_stage = 0;
    iterator.m_ahead_at = CDB_ATOM_NETLIST::NODE_ITERATOR();
    if (iterator.m_traverse != CDB_TRAVERSE::LOCAL)
        rpt_atom_iterator_prefetch_ahead(iterator);
}

// A walk reads every atom once, and the atoms lie far apart in memory, as do
// the black boxes and netlists on the way to the next ones; most callers
// read the atom's name too (kept right after the atom). Reaching each would
// wait on memory: the atoms a few steps ahead in the current list are asked
// for early, and every few steps a stage of the look ahead over the lists to
// come (see rpt_atom_iterator_prefetch_ahead). Inline in the step: a step
// costs its ask and one compare.
[[gnu::always_inline]] inline void rpt_atom_iterator_prefetch(RPT_ATOM_ITERATOR &iterator)
{
    const CDB_ATOM_NETLIST::NODE_ITERATOR it = iterator.m_current.it;
    const std::ptrdiff_t left = iterator.m_current.end - it;
    if (left > rpt_detail::ATOMS_AHEAD)
        rpt_detail::prefetch_atom(it[rpt_detail::ATOMS_AHEAD]);
    if (it == iterator.m_ahead_at) [[unlikely]]
        rpt_atom_iterator_prefetch_ahead(iterator);
}

// The rest of a step that did not land on a plain atom of the same list:
// into black boxes, out of ended lists and past what is not shown.
inline void rpt_atom_iterator_settle(RPT_ATOM_ITERATOR &iterator)
{
    rpt_atom_iterator_descend(iterator);
    while (!rpt_atom_iterator_is_reportable(iterator))
    {
        ++iterator.m_current.it;
        rpt_atom_iterator_prefetch(iterator);
        rpt_atom_iterator_descend(iterator);
    }
    rpt_atom_iterator_list_changed(iterator);
}

// Inline in the caller's loop: most steps land on a plain atom of the same
// list, which is shown.
[[gnu::always_inline]] inline RPT_ATOM_ITERATOR &rpt_atom_iterator_advance(RPT_ATOM_ITERATOR &iterator)
{
    // Stepping past the end would leave the list (only the walk's end stands
    // at its list's end, so the stack is looked at only there).
    RPT_ATOM_ITERATOR::POSITION &at = iterator.m_current;
    if (at.it == at.end) [[unlikely]]
        RPT_ITERATOR_ASSERT(!rpt_atom_iterator_at_end(iterator));
    ++at.it;
    rpt_atom_iterator_prefetch(iterator);
    if (iterator.m_traverse == CDB_TRAVERSE::LOCAL)
        return iterator;
    if (at.it != at.end && *at.it != nullptr)
    {
        const int type = (*at.it)->get_atom_type();
        if (type != CDB_ATOM_TYPE_BLACKBOX && type != CDB_ATOM_TYPE_BOUNDARY_PORT) [[likely]]
            return iterator;
    }
    rpt_atom_iterator_settle(iterator);
    return iterator;
}

inline RPT_ATOM_ITERATOR rpt_atom_iterator_post_increment(RPT_ATOM_ITERATOR &iterator)
{
    RPT_ATOM_ITERATOR copy = iterator;
    rpt_atom_iterator_advance(iterator);
    return copy;
}

inline RPT_ATOM_ITERATOR CDB_ATOM_NETLIST::begin_node_list(CDB_TRAVERSE traverse, bool blackbox_list) const
{
    return RPT_ATOM_ITERATOR(*this, traverse, blackbox_list, false);
}

inline RPT_ATOM_ITERATOR CDB_ATOM_NETLIST::end_node_list(CDB_TRAVERSE traverse, bool blackbox_list) const
{
    return RPT_ATOM_ITERATOR(*this, traverse, blackbox_list, true);
}

// ------------------------------------------------------------- fan-out walk

class RPT_ITERM_FANOUT_ITERATOR
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CDB_ATOM_ITERM *;
    using difference_type = std::ptrdiff_t;
    using pointer = CDB_ATOM_ITERM *const *;
    using reference = CDB_ATOM_ITERM *;

    RPT_ITERM_FANOUT_ITERATOR() = default;

    CDB_ATOM_ITERM *operator*() const { return *m_current.it; }
    // One step along the current list (the next fan-out of the terminal
    // there), then on to the next terminal that is shown.
    RPT_ITERM_FANOUT_ITERATOR &operator++()
    {
        RPT_ITERATOR_ASSERT(!at_end());
        ++m_current.it;
        return rpt_iterm_fanout_iterator_advance(*this);
    }
    RPT_ITERM_FANOUT_ITERATOR operator++(int)
    {
        RPT_ITERM_FANOUT_ITERATOR copy = *this;
        ++*this;
        return copy;
    }
    bool operator==(const RPT_ITERM_FANOUT_ITERATOR &other) const
    {
        return m_current.oterm == other.m_current.oterm && m_current.it == other.m_current.it;
    }
    bool operator!=(const RPT_ITERM_FANOUT_ITERATOR &other) const { return !(*this == other); }

private:
    friend class CDB_ATOM_OTERM;
    friend RPT_ITERM_FANOUT_ITERATOR &rpt_iterm_fanout_iterator_advance(RPT_ITERM_FANOUT_ITERATOR &);
    friend bool rpt_iterm_fanout_iterator_enter(RPT_ITERM_FANOUT_ITERATOR &, const CDB_ATOM_ITERM *);
    friend void rpt_iterm_fanout_iterator_pop_level(RPT_ITERM_FANOUT_ITERATOR &);

    struct POSITION
    {
        CDB_ATOM_OTERM::FANOUT_ITERATOR it{};
        const CDB_ATOM_OTERM *oterm = nullptr;
    };

    RPT_ITERM_FANOUT_ITERATOR(const CDB_ATOM_OTERM &oterm, CDB_TRAVERSE traverse, bool at_end) : m_traverse(traverse)
    {
        m_current.oterm = &oterm;
        m_current.it = at_end ? oterm.end_raw_iterm_fanout() : oterm.begin_raw_iterm_fanout();
        if (!at_end)
            rpt_iterm_fanout_iterator_advance(*this);
    }

    bool at_end() const { return m_stack.empty() && m_current.it == m_current.oterm->end_raw_iterm_fanout(); }
    // A terminal whose list is being walked already: entering it again would
    // go round a wire loop through partition boundaries for ever.
    bool on_path(const CDB_ATOM_OTERM *oterm) const
    {
        if (oterm == m_current.oterm)
            return true;
        for (const POSITION &saved : m_stack)
        {
            if (saved.oterm == oterm)
                return true;
        }
        return false;
    }
    void descend()
    {
        if (m_traverse != CDB_TRAVERSE::FLATTEN)
            return;
        if (m_current.it != m_current.oterm->end_raw_iterm_fanout())
        {
            while (rpt_iterm_fanout_iterator_enter(*this, *m_current.it))
            {
            }
        }
        else if (!m_stack.empty())
        {
            rpt_iterm_fanout_iterator_pop_level(*this);
        }
    }

    POSITION m_current;
    std::vector<POSITION> m_stack; // one saved position per boundary entered
    CDB_TRAVERSE m_traverse = CDB_TRAVERSE::LOCAL;
};

inline bool rpt_iterm_fanout_iterator_enter(RPT_ITERM_FANOUT_ITERATOR &iterator, const CDB_ATOM_ITERM *iterm)
{
    const CDB_ATOM_OTERM *beyond = iterm != nullptr ? cdb_hier_get_equivalent_oterm(iterm) : nullptr;
    if (beyond == nullptr || beyond->get_number_of_local_fanouts() == 0 || iterator.on_path(beyond))
        return false;
    RPT_ITERM_FANOUT_ITERATOR::POSITION &m_current = iterator.m_current;
    iterator.m_stack.push_back(m_current);
    m_current.oterm = beyond;
    m_current.it = beyond->begin_raw_iterm_fanout();
    RPT_ITERATOR_ASSERT(m_current.it != m_current.oterm->end_raw_iterm_fanout());
    return true;
}

inline void rpt_iterm_fanout_iterator_pop_level(RPT_ITERM_FANOUT_ITERATOR &iterator)
{
    RPT_ITERM_FANOUT_ITERATOR::POSITION &m_current = iterator.m_current;
    std::vector<RPT_ITERM_FANOUT_ITERATOR::POSITION> &m_stack = iterator.m_stack;
    RPT_ITERATOR_ASSERT(m_current.it == m_current.oterm->end_raw_iterm_fanout());
    RPT_ITERATOR_ASSERT(!m_stack.empty());
    m_current = m_stack.back();
    m_stack.pop_back();
    // The boundary terminal that was entered; the next step leaves it.
    RPT_ITERATOR_ASSERT(m_current.it != m_current.oterm->end_raw_iterm_fanout());
}

inline RPT_ITERM_FANOUT_ITERATOR &rpt_iterm_fanout_iterator_advance(RPT_ITERM_FANOUT_ITERATOR &iterator)
{
    iterator.descend();
    while (!iterator.at_end())
    {
        const CDB_ATOM_ITERM *iterm = *iterator.m_current.it;
        if (iterm != nullptr)
        {
            // A terminal with nothing beyond it is a load.
            if (iterator.m_traverse != CDB_TRAVERSE::FLATTEN || cdb_hier_get_equivalent_oterm(iterm) == nullptr)
                break;
        }
        ++iterator.m_current.it;
        iterator.descend();
    }
    return iterator;
}

inline RPT_ITERM_FANOUT_ITERATOR CDB_ATOM_OTERM::begin_iterm_fanout(CDB_TRAVERSE traverse) const
{
    return RPT_ITERM_FANOUT_ITERATOR(*this, traverse, false);
}

inline RPT_ITERM_FANOUT_ITERATOR CDB_ATOM_OTERM::end_iterm_fanout(CDB_TRAVERSE traverse) const
{
    return RPT_ITERM_FANOUT_ITERATOR(*this, traverse, true);
}

#undef RPT_ITERATOR_ASSERT
