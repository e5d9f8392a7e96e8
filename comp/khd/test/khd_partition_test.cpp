#include <memory>
#include <utility>
#include <vector>

#include "khd_partition.h"
#include "khd_state.h"
#include "kvtest.h"

namespace
{
template <class RANGE>
std::vector<int> ids_of(RANGE &&range)
{
    std::vector<int> ids;
    for (const KHD_PARTITION &p : range)
    {
        ids.push_back(p.get_id());
    }
    return ids;
}

// Three levels:  top(0) -> a(1) -> a1(3), a2(4)
//                       -> b(2) -> b1(5)
class PARTITION_TREE : public ::testing::Test
{
protected:
    PARTITION_TREE()
    {
        for (int id = 0; id < 6; ++id)
        {
            m_parts.push_back(std::make_unique<KHD_PARTITION_IMPL>(id));
        }
        KHD_PARTITION_IMPL::append_child(part(0), part(1));
        KHD_PARTITION_IMPL::append_child(part(0), part(2));
        KHD_PARTITION_IMPL::append_child(part(1), part(3));
        KHD_PARTITION_IMPL::append_child(part(1), part(4));
        KHD_PARTITION_IMPL::append_child(part(2), part(5));
    }
    KHD_PARTITION_IMPL *part(int id) { return m_parts[id].get(); }
    // The children of p in order, read through the previous links from the
    // last child, to check both directions of the list.
    std::vector<int> backwards(KHD_PARTITION_IMPL *p)
    {
        std::vector<int> ids;
        for (const KHD_PARTITION *c = p->get_last_child(); c != nullptr; c = c->get_prev_sibling())
        {
            ids.insert(ids.begin(), c->get_id());
        }
        return ids;
    }

    std::vector<std::unique_ptr<KHD_PARTITION_IMPL>> m_parts;
};

TEST_F(PARTITION_TREE, TreeAndSubTreeWalkPreOrderWithinTheSubtree)
{
    struct CASE
    {
        int id;
        std::vector<int> tree;
        std::vector<int> sub_tree;
        std::vector<int> children;
    };
    const std::vector<CASE> cases = {
        {0, {0, 1, 3, 4, 2, 5}, {1, 3, 4, 2, 5}, {1, 2}},
        {1, {1, 3, 4}, {3, 4}, {3, 4}},
        {2, {2, 5}, {5}, {5}},
        {4, {4}, {}, {}},
        {5, {5}, {}, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.id);
        KHD_PARTITION &p = *part(c.id);
        const KHD_PARTITION &cp = p;
        EXPECT_EQ(ids_of(p.tree()), c.tree);
        EXPECT_EQ(ids_of(cp.tree()), c.tree);
        EXPECT_EQ(ids_of(p.sub_tree()), c.sub_tree);
        EXPECT_EQ(ids_of(cp.sub_tree()), c.sub_tree);
        EXPECT_EQ(ids_of(p.children()), c.children);
        EXPECT_EQ(ids_of(cp.children()), c.children);
    }
}

TEST_F(PARTITION_TREE, RangesWorkWithStandardAlgorithms)
{
    static_assert(std::forward_iterator<KHD_PARTITION::TREE_ITER>);
    static_assert(std::forward_iterator<KHD_PARTITION::CONST_SIBLING_ITER>);
    const KHD_PARTITION &top = *part(0);
    EXPECT_EQ(std::ranges::distance(top.tree()), 6);
    const auto it = std::ranges::find_if(top.sub_tree(), [](const KHD_PARTITION &p) { return p.get_id() == 2; });
    ASSERT_NE(it, top.cend_sub_tree());
    // The walk goes on from a copied position independently of the original.
    auto copy = it;
    ++copy;
    EXPECT_EQ(copy->get_id(), 5);
    EXPECT_EQ(it->get_id(), 2);
    EXPECT_EQ(++copy, top.cend_sub_tree());
    EXPECT_EQ(top.cend_sub_tree(), top.cend_tree());
}

TEST_F(PARTITION_TREE, EndIteratorsAreInternalErrors)
{
    KHD_PARTITION &top = *part(0);
    EXPECT_INTERNAL_ERROR(++top.end_tree(), "Increment operator called on past-the-end iterator!");
    EXPECT_INTERNAL_ERROR(*top.end_tree(), "!m_level_iters.empty()");
    EXPECT_INTERNAL_ERROR(*top.end_child(), "m_current_sibling != nullptr");
    EXPECT_INTERNAL_ERROR(++top.end_child(), "m_current_sibling != nullptr");
    // A leaf's sub_tree is empty: its begin is already the end.
    EXPECT_INTERNAL_ERROR(++part(5)->begin_sub_tree(), "Increment operator called on past-the-end iterator!");
}

TEST_F(PARTITION_TREE, ReferenceAccessorsCheckTheirLink)
{
    const KHD_PARTITION &top = *part(0);
    const KHD_PARTITION &a1 = *part(3);
    const KHD_PARTITION &a2 = *part(4);
    EXPECT_INTERNAL_ERROR(top.get_parent_ref(), "has_parent()");
    EXPECT_INTERNAL_ERROR(a1.get_first_child_ref(), "has_children()");
    EXPECT_INTERNAL_ERROR(a1.get_last_child_ref(), "has_children()");
    EXPECT_INTERNAL_ERROR(a2.get_next_sibling_ref(), "has_next_sibling()");
    EXPECT_INTERNAL_ERROR(a1.get_prev_sibling_ref(), "has_prev_sibling()");
    EXPECT_EQ(&a2.get_prev_sibling_ref(), &a1);
    EXPECT_EQ(&a1.get_next_sibling_ref(), &a2);
    EXPECT_EQ(&a1.get_parent_ref(), part(1));
    EXPECT_EQ(&part(1)->get_first_child_ref(), &a1);
    EXPECT_EQ(&part(1)->get_last_child_ref(), &a2);

    EXPECT_TRUE(top.is_top());
    EXPECT_FALSE(top.is_leaf());
    EXPECT_FALSE(top.has_siblings());
    EXPECT_TRUE(a1.is_leaf());
    EXPECT_TRUE(a1.has_siblings());
    EXPECT_FALSE(part(5)->has_siblings());
}

TEST_F(PARTITION_TREE, LinkOperationsKeepBothDirectionsOfTheChildList)
{
    // Unlinking a middle child joins its neighbours.
    KHD_PARTITION_IMPL *extra = new KHD_PARTITION_IMPL(6);
    m_parts.emplace_back(extra);
    KHD_PARTITION_IMPL::append_child(part(1), extra);
    KHD_PARTITION_IMPL::unlink_child(part(1), part(4));
    EXPECT_EQ(ids_of(part(1)->children()), (std::vector<int>{3, 6}));
    EXPECT_EQ(backwards(part(1)), (std::vector<int>{3, 6}));
    EXPECT_EQ(part(4)->get_parent(), nullptr);
    EXPECT_FALSE(part(4)->has_siblings());

    // Appending a linked child moves it from its old parent.
    KHD_PARTITION_IMPL::append_child(part(2), part(3));
    EXPECT_EQ(ids_of(part(1)->children()), (std::vector<int>{6}));
    EXPECT_EQ(ids_of(part(2)->children()), (std::vector<int>{5, 3}));
    EXPECT_EQ(backwards(part(2)), (std::vector<int>{5, 3}));

    // Moving all children appends them, in order, after the existing ones.
    KHD_PARTITION_IMPL::move_all_children(part(2), part(1));
    EXPECT_TRUE(part(2)->is_leaf());
    EXPECT_EQ(part(2)->get_last_child(), nullptr);
    EXPECT_EQ(ids_of(part(1)->children()), (std::vector<int>{6, 5, 3}));
    EXPECT_EQ(backwards(part(1)), (std::vector<int>{6, 5, 3}));
    EXPECT_EQ(ids_of(part(0)->tree()), (std::vector<int>{0, 1, 6, 5, 3, 2}));

    EXPECT_INTERNAL_ERROR(KHD_PARTITION_IMPL::append_child(part(1), part(1)), "parent != child");
    EXPECT_INTERNAL_ERROR(KHD_PARTITION_IMPL::unlink_child(part(2), part(3)), "child->get_parent() == parent");
}

TEST(KHD_PARTITION_STATES, StateChoiceAddAndRemove)
{
    KHD_PARTITION_IMPL p(0);
    EXPECT_EQ(p.get_state_count(), 1U);
    EXPECT_TRUE(p.has_state(KHD_PARTITION::DEFAULT));
    KHD_STATE *default_state = p.get_state(KHD_PARTITION::s_unspecified);
    EXPECT_EQ(p.get_state(KHD_PARTITION::DEFAULT), default_state);
    EXPECT_FALSE(p.get_current_state().has_value());

    KHD_STATE *bbic = p.add_state(KHD_PARTITION::BBIC);
    ASSERT_NE(bbic, nullptr);
    EXPECT_NE(bbic, default_state);
    EXPECT_EQ(p.get_state_count(), 2U);
    EXPECT_INTERNAL_ERROR(p.add_state(KHD_PARTITION::BBIC), "result.second");
    EXPECT_INTERNAL_ERROR(p.get_state(KHD_PARTITION::s_unspecified), "m_states.size() == 1U");

    p.set_current_state(KHD_PARTITION::BBIC);
    EXPECT_EQ(p.get_state(KHD_PARTITION::s_unspecified), bbic);
    EXPECT_EQ(std::as_const(p).get_state(KHD_PARTITION::s_unspecified), bbic);
    EXPECT_EQ(p.get_state(KHD_PARTITION::DEFAULT), default_state);

    EXPECT_INTERNAL_ERROR(p.remove_state(KHD_PARTITION::DEFAULT), "state_type != DEFAULT");
    EXPECT_TRUE(p.remove_state(KHD_PARTITION::BBIC));
    EXPECT_FALSE(p.get_current_state().has_value());
    EXPECT_FALSE(p.has_state(KHD_PARTITION::BBIC));
    EXPECT_FALSE(p.remove_state(KHD_PARTITION::BBIC));
    EXPECT_EQ(p.get_state(KHD_PARTITION::s_unspecified), default_state);
    EXPECT_INTERNAL_ERROR(p.get_state(KHD_PARTITION::BBIC), "it != m_states.end()");

    // A current choice that names a missing state is not silently replaced.
    p.set_current_state(KHD_PARTITION::BBIC);
    EXPECT_INTERNAL_ERROR(p.get_state(KHD_PARTITION::s_unspecified), "it != m_states.end()");
}
} // namespace
