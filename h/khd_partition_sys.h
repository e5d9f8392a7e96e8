#pragma once
// A node of a design's partition tree, as every library sees it. Navigation is
// inline: child ranges, pre-order tree walks and checked reference accessors.
// Only the design creates, links and destroys partitions.
#include <cstddef>
#include <deque>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "khd_state_sys.h"
#include "korvane_export.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/gen_range.h"

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class CDB_ATOM_NETLIST;
class CDB_ROUTING_MODEL;
class KDB_VLNV;
class KDB_SERVICE;
class KDB_MODEL;

// Forward iterator over one partition's children; P is KHD_PARTITION or its
// const form. The end position is null.
template <class P>
class KHD_SIBLING_ITER
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_const_t<P>;
    using difference_type = std::ptrdiff_t;
    using pointer = P *;
    using reference = P &;

    KHD_SIBLING_ITER() = default;
    explicit KHD_SIBLING_ITER(P *current_sibling) : m_current_sibling(current_sibling) {}

    reference operator*() const
    {
        MSG_ASSERT("KHD", m_current_sibling != nullptr);
        return *m_current_sibling;
    }
    pointer operator->() const { return &**this; }
    KHD_SIBLING_ITER &operator++()
    {
        MSG_ASSERT("KHD", m_current_sibling != nullptr);
        m_current_sibling = m_current_sibling->get_next_sibling();
        return *this;
    }
    KHD_SIBLING_ITER operator++(int)
    {
        KHD_SIBLING_ITER old = *this;
        ++*this;
        return old;
    }
    bool operator==(const KHD_SIBLING_ITER &other) const { return m_current_sibling == other.m_current_sibling; }

private:
    P *m_current_sibling = nullptr;
};

// Forward iterator over a subtree in pre-order. m_current is the start of a
// `tree` walk until the walk moves past it; m_level_iters is a stack with one
// sibling iterator per level below the start, the deepest at the back. An
// exhausted level is popped at once, so the stack never holds an end iterator.
template <class P>
class KHD_TREE_ITER
{
public:
    using LEVEL_IT = KHD_SIBLING_ITER<P>;
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_const_t<P>;
    using difference_type = std::ptrdiff_t;
    using pointer = P *;
    using reference = P &;

    KHD_TREE_ITER() = default;
    KHD_TREE_ITER(P *current, LEVEL_IT first_level) : m_current(current)
    {
        if (first_level != LEVEL_IT{})
        {
            m_level_iters.push_back(first_level);
        }
    }

    reference operator*() const
    {
        if (m_current != nullptr)
        {
            return *m_current;
        }
        MSG_ASSERT("KHD", !m_level_iters.empty());
        return *m_level_iters.back();
    }
    pointer operator->() const { return &**this; }

    KHD_TREE_ITER &operator++()
    {
        if (m_current != nullptr)
        {
            if (P *child = m_current->get_first_child())
            {
                m_level_iters.push_back(LEVEL_IT(child));
            }
            m_current = nullptr;
            return *this;
        }
        if (m_level_iters.empty())
        {
            MSG_INTERNAL_ERROR::report("Increment operator called on past-the-end iterator!", "KHD", __FILE__,
                                       __LINE__);
        }
        LEVEL_IT &level_iter = m_level_iters.back();
        MSG_ASSERT("KHD", level_iter != LEVEL_IT{});
        P &p = *level_iter;
        ++level_iter;
        if (level_iter == LEVEL_IT{})
        {
            m_level_iters.pop_back();
        }
        if (P *child = p.get_first_child())
        {
            m_level_iters.push_back(LEVEL_IT(child));
        }
        return *this;
    }
    KHD_TREE_ITER operator++(int)
    {
        KHD_TREE_ITER old = *this;
        ++*this;
        return old;
    }
    bool operator==(const KHD_TREE_ITER &other) const
    {
        return m_current == other.m_current && m_level_iters == other.m_level_iters;
    }

private:
    P *m_current = nullptr;
    std::deque<LEVEL_IT> m_level_iters;
};

class KHD_API KHD_PARTITION
{
public:
    // DEFAULT is present in every partition and is the one load_state fills;
    // BBIC is the extra state that a block-based incremental compile adds.
    enum STATE_ENUM : int
    {
        DEFAULT = 0,
        BBIC = 1,
    };
    using STATE_OPT = std::optional<STATE_ENUM>;
    // Asks a state getter for the current state.
    static constexpr STATE_OPT s_unspecified{};

    using SIBLING_ITER = KHD_SIBLING_ITER<KHD_PARTITION>;
    using CONST_SIBLING_ITER = KHD_SIBLING_ITER<const KHD_PARTITION>;
    using TREE_ITER = KHD_TREE_ITER<KHD_PARTITION>;
    using CONST_TREE_ITER = KHD_TREE_ITER<const KHD_PARTITION>;
    using CHILD_RANGE = GEN_RANGE<SIBLING_ITER>;
    using CONST_CHILD_RANGE = GEN_RANGE<CONST_SIBLING_ITER>;
    using TREE_RANGE = GEN_RANGE<TREE_ITER>;
    using CONST_TREE_RANGE = GEN_RANGE<CONST_TREE_ITER>;

    KHD_PARTITION() = default;
    KHD_PARTITION(const KHD_PARTITION &) = default;

    virtual HDB_INSTANCE_NAME *get_instance_name() = 0;
    virtual const HDB_INSTANCE_NAME *get_instance_name() const = 0;
    // "|" for the top partition, else the instance's short hierarchy path.
    virtual std::string get_hpath() const = 0;
    virtual std::string get_partition_name() const = 0;
    virtual std::string get_short_hpath() const = 0;
    virtual const KDB_VLNV &get_vlnv() const = 0;
    virtual void set_vlnv(const KDB_VLNV &vlnv) = 0;
    virtual KHD_STATE *add_state(STATE_ENUM state_type) = 0;
    virtual void set_current_state(STATE_OPT state_type) = 0;
    virtual STATE_OPT get_current_state() const = 0;
    // Removes and destroys a state other than DEFAULT.
    virtual bool remove_state(STATE_ENUM state_type) = 0;
    // Loads the DEFAULT state from the project database at a snapshot.
    virtual bool load_state(const std::string &ss_name, KDB_SERVICE *kdb_service, bool *out) = 0;
    virtual bool has_state(STATE_ENUM state_type) const = 0;
    virtual size_t get_state_count() const = 0;
    virtual KHD_STATE *get_state(STATE_OPT state_type) = 0;
    virtual const KHD_STATE *get_state(STATE_OPT state_type) const = 0;
    virtual int get_id() const = 0;
    virtual KHD_PARTITION *get_parent() = 0;
    virtual const KHD_PARTITION *get_parent() const = 0;
    virtual KHD_PARTITION *get_next_sibling() = 0;
    virtual const KHD_PARTITION *get_next_sibling() const = 0;
    virtual KHD_PARTITION *get_prev_sibling() = 0;
    virtual const KHD_PARTITION *get_prev_sibling() const = 0;
    virtual KHD_PARTITION *get_first_child() = 0;
    virtual const KHD_PARTITION *get_first_child() const = 0;
    virtual KHD_PARTITION *get_last_child() = 0;
    virtual const KHD_PARTITION *get_last_child() const = 0;
    virtual bool is_root_recompilable_partition() const = 0;
    virtual bool is_hidden_partition() const = 0;
    virtual bool is_root_partition_reuse() const = 0;
    virtual bool has_recompilable_descendant() const = 0;
    // Models of the current state; null when none has that name.
    virtual KDB_MODEL *get_model(const std::string &name);
    virtual const KDB_MODEL *get_model(const std::string &name) const;
    virtual std::vector<KDB_MODEL *> get_models() const;
    virtual void set_instance_name(HDB_INSTANCE_NAME *iname) = 0;
    virtual bool is_special_partition() const = 0;
    // Reconfigurable and not a reserved-core (root-partition reuse) partition.
    bool is_reconfigurable_without_rebind() const;

    // Children and pre-order walks.
    CHILD_RANGE children() { return {begin_child(), end_child()}; }
    CONST_CHILD_RANGE children() const { return {cbegin_child(), cend_child()}; }
    SIBLING_ITER begin_child() { return SIBLING_ITER(get_first_child()); }
    CONST_SIBLING_ITER begin_child() const { return cbegin_child(); }
    CONST_SIBLING_ITER cbegin_child() const { return CONST_SIBLING_ITER(get_first_child()); }
    SIBLING_ITER end_child() { return SIBLING_ITER(has_children() ? get_last_child()->get_next_sibling() : nullptr); }
    CONST_SIBLING_ITER end_child() const { return cend_child(); }
    CONST_SIBLING_ITER cend_child() const
    {
        return CONST_SIBLING_ITER(has_children() ? get_last_child()->get_next_sibling() : nullptr);
    }

    // This partition first, then everything below it.
    TREE_RANGE tree() { return {begin_tree(), end_tree()}; }
    CONST_TREE_RANGE tree() const { return {cbegin_tree(), cend_tree()}; }
    TREE_ITER begin_tree() { return TREE_ITER(this, {}); }
    CONST_TREE_ITER begin_tree() const { return cbegin_tree(); }
    CONST_TREE_ITER cbegin_tree() const { return CONST_TREE_ITER(this, {}); }
    TREE_ITER end_tree() { return TREE_ITER(); }
    CONST_TREE_ITER end_tree() const { return cend_tree(); }
    CONST_TREE_ITER cend_tree() const { return CONST_TREE_ITER(); }

    // Everything below this partition, this one excluded.
    TREE_RANGE sub_tree() { return {begin_sub_tree(), end_sub_tree()}; }
    CONST_TREE_RANGE sub_tree() const { return {cbegin_sub_tree(), cend_sub_tree()}; }
    TREE_ITER begin_sub_tree() { return TREE_ITER(nullptr, begin_child()); }
    CONST_TREE_ITER begin_sub_tree() const { return cbegin_sub_tree(); }
    CONST_TREE_ITER cbegin_sub_tree() const { return CONST_TREE_ITER(nullptr, cbegin_child()); }
    TREE_ITER end_sub_tree() { return TREE_ITER(nullptr, end_child()); }
    CONST_TREE_ITER end_sub_tree() const { return cend_sub_tree(); }
    CONST_TREE_ITER cend_sub_tree() const { return CONST_TREE_ITER(nullptr, cend_child()); }

    // Reference accessors; a missing link is an internal error.
    KHD_PARTITION &get_parent_ref()
    {
        MSG_ASSERT("KHD", has_parent());
        return *get_parent();
    }
    const KHD_PARTITION &get_parent_ref() const
    {
        MSG_ASSERT("KHD", has_parent());
        return *get_parent();
    }
    KHD_PARTITION &get_first_child_ref()
    {
        MSG_ASSERT("KHD", has_children());
        return *get_first_child();
    }
    const KHD_PARTITION &get_first_child_ref() const
    {
        MSG_ASSERT("KHD", has_children());
        return *get_first_child();
    }
    KHD_PARTITION &get_last_child_ref()
    {
        MSG_ASSERT("KHD", has_children());
        return *get_last_child();
    }
    const KHD_PARTITION &get_last_child_ref() const
    {
        MSG_ASSERT("KHD", has_children());
        return *get_last_child();
    }
    KHD_PARTITION &get_next_sibling_ref()
    {
        MSG_ASSERT("KHD", has_next_sibling());
        return *get_next_sibling();
    }
    const KHD_PARTITION &get_next_sibling_ref() const
    {
        MSG_ASSERT("KHD", has_next_sibling());
        return *get_next_sibling();
    }
    KHD_PARTITION &get_prev_sibling_ref()
    {
        MSG_ASSERT("KHD", has_prev_sibling());
        return *get_prev_sibling();
    }
    const KHD_PARTITION &get_prev_sibling_ref() const
    {
        MSG_ASSERT("KHD", has_prev_sibling());
        return *get_prev_sibling();
    }

    bool has_parent() const { return get_parent() != nullptr; }
    bool is_top() const { return !has_parent(); }
    bool has_children() const { return get_first_child() != nullptr; }
    bool is_leaf() const { return !has_children(); }
    bool has_next_sibling() const { return get_next_sibling() != nullptr; }
    bool has_prev_sibling() const { return get_prev_sibling() != nullptr; }
    bool has_siblings() const { return has_prev_sibling() || has_next_sibling(); }

    // Shortcuts to the current state.
    HDB_NAMESPACE &get_hdb() { return get_state(s_unspecified)->get_hdb(); }
    const HDB_NAMESPACE &get_hdb() const { return get_state(s_unspecified)->get_hdb(); }
    CDB_ATOM_NETLIST &get_netlist() { return get_state(s_unspecified)->get_netlist(); }
    const CDB_ATOM_NETLIST &get_netlist() const { return get_state(s_unspecified)->get_netlist(); }
    CDB_ROUTING_MODEL &get_routing() { return get_state(s_unspecified)->get_routing(); }
    const CDB_ROUTING_MODEL &get_routing() const { return get_state(s_unspecified)->get_routing(); }
    bool has_hdb() const { return get_state(s_unspecified)->has_hdb(); }
    bool has_netlist() const { return get_state(s_unspecified)->has_netlist(); }
    bool has_routing() const { return get_state(s_unspecified)->has_routing(); }

    // Whether the partition was made by the user: the design root, or an
    // instance whose partition assignment comes from the settings or an IP file.
    bool is_user_partition() const { return is_user_partition(get_instance_name()); }
    static bool is_user_partition(const HDB_INSTANCE_NAME *iname);
    bool is_user_visible() const;

protected:
    // Partitions are destroyed only by the design that owns them.
    virtual ~KHD_PARTITION();
};
