#pragma once
// A forest of values: roots in order, each node with its parent and its
// children in the order they were added. Nodes keep their address for the
// forest's lifetime.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace KGL
{
template <class T>
class FOREST
{
public:
    class NODE
    {
    public:
        T &get_value() { return m_value; }
        const T &get_value() const { return m_value; }
        NODE *get_parent() const { return m_parent; }
        NODE *get_first_child() const { return m_first_child; }
        NODE *get_next_sibling() const { return m_next_sibling; }

    private:
        friend class FOREST;
        explicit NODE(T value) : m_value(std::move(value)) {}
        T m_value;
        NODE *m_parent = nullptr;
        NODE *m_first_child = nullptr;
        NODE *m_last_child = nullptr;
        NODE *m_next_sibling = nullptr;
    };

    FOREST() = default;
    FOREST(const FOREST &) = delete;
    FOREST &operator=(const FOREST &) = delete;

    // A new root after the existing ones.
    NODE *add_root(T value) { return link(nullptr, std::move(value)); }
    // A new last child of parent (a node of this forest).
    NODE *add_child(NODE *parent, T value) { return link(parent, std::move(value)); }
    NODE *get_first_root() const { return m_first_root; }
    size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    void clear()
    {
        m_nodes.clear();
        m_first_root = m_last_root = nullptr;
    }

    // Depth-first pre-order from the first root through all roots, each
    // node before its children, children in their order. Iterative, so a
    // deep forest does not exhaust the stack.
    template <class VISIT>
    void for_each_preorder(const VISIT &visit) const
    {
        std::vector<NODE *> stack;
        push_siblings(stack, m_first_root);
        while (!stack.empty())
        {
            NODE *node = stack.back();
            stack.pop_back();
            visit(*node);
            push_siblings(stack, node->m_first_child);
        }
    }

private:
    static void push_siblings(std::vector<NODE *> &stack, NODE *first)
    {
        const size_t mark = stack.size();
        for (NODE *n = first; n != nullptr; n = n->m_next_sibling)
        {
            stack.push_back(n);
        }
        // The first sibling must come off the stack first.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }

    NODE *link(NODE *parent, T value)
    {
        m_nodes.push_back(NODE(std::move(value)));
        NODE *node = &m_nodes.back();
        node->m_parent = parent;
        NODE *&first = parent != nullptr ? parent->m_first_child : m_first_root;
        NODE *&last = parent != nullptr ? parent->m_last_child : m_last_root;
        if (last != nullptr)
        {
            last->m_next_sibling = node;
        }
        else
        {
            first = node;
        }
        last = node;
        return node;
    }

    std::deque<NODE> m_nodes;
    NODE *m_first_root = nullptr;
    NODE *m_last_root = nullptr;
};
} // namespace KGL
