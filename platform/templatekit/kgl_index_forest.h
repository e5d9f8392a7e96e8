#pragma once
// A forest whose nodes are addressed by index: each node holds a value, its
// parent, first child and next sibling (-1 for none). Nodes may be marked
// deleted: they keep their index and walks skip them. Roots are siblings
// from the first root on.
//
// A node holds only what walks read (16 bytes for int values), so that a
// walk over a large forest reads as few bytes as it can: the last child of
// each node (for appending) and the deleted marks are kept apart, the marks
// only once a node has been marked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace KGL
{
template <class INDEX, class T>
class INDEX_FOREST
{
public:
    struct NODE
    {
        T value{};
        INDEX parent = -1;
        INDEX first_child = -1;
        INDEX next_sibling = -1;
    };

    // A new root after the existing ones; answers its index.
    INDEX add_root(T value) { return link(-1, std::move(value)); }
    // A new last child of parent.
    INDEX add_child(INDEX parent, T value) { return link(parent, std::move(value)); }
    // Marks the node deleted; its links stay so that walks can pass it.
    void mark_deleted(INDEX i)
    {
        if (m_deleted.empty())
            m_deleted.assign(m_nodes.size(), 0);
        uint8_t &mark = m_deleted[static_cast<size_t>(i)];
        m_deleted_count += mark == 0 ? 1 : 0;
        mark = 1;
    }

    INDEX size() const { return static_cast<INDEX>(m_nodes.size()); }
    // Room for that many nodes in all, so that a forest built node by node
    // to a known bound moves its nodes at most once.
    void reserve(INDEX count)
    {
        m_nodes.reserve(static_cast<size_t>(count));
        m_last_child.reserve(static_cast<size_t>(count));
        if (!m_deleted.empty())
            m_deleted.reserve(static_cast<size_t>(count));
    }
    // Calls f(start, bytes) for the heap room of each of its arrays.
    template <class F> void for_each_room(F &&f) const
    {
        f(static_cast<const void *>(m_nodes.data()), m_nodes.capacity() * sizeof(NODE));
        f(static_cast<const void *>(m_last_child.data()), m_last_child.capacity() * sizeof(INDEX));
        f(static_cast<const void *>(m_deleted.data()), m_deleted.capacity());
    }
    INDEX capacity() const { return static_cast<INDEX>(m_nodes.capacity()); }
    bool is_live(INDEX i) const { return i >= 0 && i < size() && !is_deleted(i); }
    // The suite's names of the two: node ids run from 0 below the count; a
    // deleted node is a free slot, no valid node id.
    INDEX get_num_node_ids() const { return size(); }
    bool is_valid_node_id(INDEX i) const { return is_live(i); }
    const NODE &node(INDEX i) const { return m_nodes[static_cast<size_t>(i)]; }
    const T &value(INDEX i) const { return node(i).value; }
    INDEX get_first_root() const { return m_first_root; }

    // The live roots in order.
    std::vector<INDEX> roots() const { return live_siblings(m_first_root); }
    // The live children of i in order.
    std::vector<INDEX> children(INDEX i) const { return live_siblings(node(i).first_child); }
    // The topmost ancestor of i (i itself for a root).
    INDEX root_of(INDEX i) const
    {
        while (node(i).parent != -1)
            i = node(i).parent;
        return i;
    }

    // Live nodes below and including i in pre-order (explicit stack).
    std::vector<INDEX> preorder(INDEX i) const
    {
        std::vector<INDEX> out;
        std::vector<INDEX> stack{i};
        while (!stack.empty())
        {
            INDEX n = stack.back();
            stack.pop_back();
            if (!is_live(n))
                continue;
            out.push_back(n);
            std::vector<INDEX> kids = children(n);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back(*it);
        }
        return out;
    }
    // Calls visit(n) or visit(n, depth) (depth 0 for from) on the live nodes
    // below and including from in pre-order, children in order; where visit
    // answers false the node's subtree is passed over. The walk follows the
    // sibling links and keeps only the path from from down to the node, in
    // path (the caller's, so that many walks reuse it): each node is read
    // once, where a stack of pending children would read a node with many
    // children twice, the second time long after the first.
    template <class VISIT>
    void visit_preorder(INDEX from, VISIT &&visit, std::vector<INDEX> &path) const
    {
        path.clear();
        if (!is_live(from))
            return;
        INDEX n = from;
        while (true)
        {
            bool descend = false;
            if constexpr (std::is_invocable_v<VISIT &, INDEX, size_t>)
                descend = visit(n, path.size());
            else
                descend = visit(n);
            if (descend)
            {
                const INDEX c = first_live(node(n).first_child);
                if (c != -1)
                {
                    path.push_back(n);
                    n = c;
                    continue;
                }
            }
            // On to the next live sibling of the node or of its nearest
            // ancestor below from.
            while (true)
            {
                if (path.empty())
                    return;
                const INDEX s = first_live(node(n).next_sibling);
                if (s != -1)
                {
                    n = s;
                    break;
                }
                n = path.back();
                path.pop_back();
            }
        }
    }
    // Live nodes below and including i in post-order, children in order.
    std::vector<INDEX> postorder(INDEX i) const
    {
        std::vector<INDEX> pre = preorder_mirrored(i);
        return std::vector<INDEX>(pre.rbegin(), pre.rend());
    }
    // Every live node, tree by tree from the first root, in post-order.
    std::vector<INDEX> postorder_all() const
    {
        std::vector<INDEX> out;
        for (INDEX r : roots())
        {
            std::vector<INDEX> part = postorder(r);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // Drops every node and root; the room stays.
    void clear()
    {
        m_nodes.clear();
        m_last_child.clear();
        m_deleted.clear();
        m_deleted_count = 0;
        m_first_root = m_last_root = -1;
    }
    // Nodes marked deleted.
    INDEX deleted_count() const { return m_deleted_count; }
    // Puts every sibling list (the roots included) into the order of less
    // on the values; the sort is stable.
    template <class LESS>
    void sort_siblings(const LESS &less)
    {
        const auto by_value = [&](INDEX a, INDEX b) { return less(value(a), value(b)); };
        const auto relink = [&](INDEX first, INDEX &new_first, INDEX &new_last) {
            std::vector<INDEX> list;
            for (INDEX n = first; n != -1; n = node(n).next_sibling)
                list.push_back(n);
            std::stable_sort(list.begin(), list.end(), by_value);
            new_first = list.empty() ? -1 : list.front();
            new_last = list.empty() ? -1 : list.back();
            for (size_t k = 0; k < list.size(); ++k)
                m_nodes[static_cast<size_t>(list[k])].next_sibling = k + 1 < list.size() ? list[k + 1] : -1;
        };
        relink(m_first_root, m_first_root, m_last_root);
        for (INDEX i = 0; i < size(); ++i)
        {
            NODE &n = m_nodes[static_cast<size_t>(i)];
            if (n.first_child == -1)
                continue;
            INDEX first = -1;
            INDEX last = -1;
            relink(n.first_child, first, last);
            m_nodes[static_cast<size_t>(i)].first_child = first;
            m_last_child[static_cast<size_t>(i)] = last;
        }
    }

private:
    // Pre-order with children visited last to first; reversed it is post-order.
    std::vector<INDEX> preorder_mirrored(INDEX i) const
    {
        std::vector<INDEX> out;
        std::vector<INDEX> stack{i};
        while (!stack.empty())
        {
            INDEX n = stack.back();
            stack.pop_back();
            if (!is_live(n))
                continue;
            out.push_back(n);
            for (INDEX c : children(n))
                stack.push_back(c);
        }
        return out;
    }
    // Whether a node of the forest is marked deleted; with no mark made, no
    // read.
    bool is_deleted(INDEX i) const
    {
        return m_deleted_count != 0 && static_cast<size_t>(i) < m_deleted.size() &&
               m_deleted[static_cast<size_t>(i)] != 0;
    }
    // The first live node of the sibling list from first on, or -1.
    INDEX first_live(INDEX first) const
    {
        while (first != -1 && is_deleted(first))
            first = node(first).next_sibling;
        return first;
    }
    std::vector<INDEX> live_siblings(INDEX first) const
    {
        std::vector<INDEX> out;
        for (INDEX n = first; n != -1; n = node(n).next_sibling)
        {
            if (!is_deleted(n))
                out.push_back(n);
        }
        return out;
    }
    INDEX link(INDEX parent, T value)
    {
        const INDEX index = size();
        NODE n;
        n.value = std::move(value);
        n.parent = parent;
        m_nodes.push_back(std::move(n));
        m_last_child.push_back(-1);
        if (!m_deleted.empty())
            m_deleted.push_back(0);
        if (parent == -1)
        {
            if (m_last_root == -1)
                m_first_root = index;
            else
                m_nodes[static_cast<size_t>(m_last_root)].next_sibling = index;
            m_last_root = index;
        }
        else
        {
            NODE &p = m_nodes[static_cast<size_t>(parent)];
            INDEX &last = m_last_child[static_cast<size_t>(parent)];
            if (p.first_child == -1)
                p.first_child = index;
            else
                m_nodes[static_cast<size_t>(last)].next_sibling = index;
            last = index;
        }
        return index;
    }

    std::vector<NODE> m_nodes;
    // Beside each node: its last child, so that appending a child is
    // constant time.
    std::vector<INDEX> m_last_child;
    // Beside each node once any has been marked deleted: its mark.
    std::vector<uint8_t> m_deleted;
    INDEX m_deleted_count = 0;
    INDEX m_first_root = -1;
    INDEX m_last_root = -1;
};
} // namespace KGL
