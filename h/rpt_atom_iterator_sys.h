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
#include <cstddef>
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
    RPT_ATOM_ITERATOR &operator++() { return rpt_atom_iterator_advance(*this); }
    RPT_ATOM_ITERATOR operator++(int) { return rpt_atom_iterator_post_increment(*this); }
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

// The rest of a step: into black boxes, out of ended lists and past what is
// not shown.
inline void rpt_atom_iterator_settle(RPT_ATOM_ITERATOR &iterator)
{
    rpt_atom_iterator_descend(iterator);
    while (!rpt_atom_iterator_is_reportable(iterator))
    {
        ++iterator.m_current.it;
        rpt_atom_iterator_descend(iterator);
    }
}

inline RPT_ATOM_ITERATOR &rpt_atom_iterator_advance(RPT_ATOM_ITERATOR &iterator)
{
    // Stepping past the end would leave the list (only the walk's end stands
    // at its list's end, so the stack is looked at only there).
    RPT_ATOM_ITERATOR::POSITION &at = iterator.m_current;
    if (at.it == at.end)
        RPT_ITERATOR_ASSERT(!rpt_atom_iterator_at_end(iterator));
    ++at.it;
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
