/*
 * Exercises KHD_PARTITION_IMPL from its links up to its stored data: the parent, child and sibling
 * lists with the iterators over them, the choice and ownership of states, the queries that read
 * instance options, and loading from a project database. PARTITION_TREE wires bare partitions by
 * id, while PARTITION_INSTANCES places them on instance names so that path, reuse and visibility
 * queries have something to read. State tests reach the underlying KDB state through basic() to
 * put models in it. Broken preconditions are expected as internal errors with a given text.
 */
#include <memory>
#include <utility>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_partition.h"
#include "khd_state.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "routenets/routenets.h"

namespace
{
// Collects ids in iteration order. Elements bind as const KHD_PARTITION, so the same helper serves
// the const and the non-const ranges.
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
        // Ids are handed out in step with the vector index, which part() relies on when it looks a
        // partition up by id.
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
        // Inserting at the front turns the backward walk into forward order, so the result can be
        // compared with the same list as ids_of(children()).
        std::vector<int> ids;
        for (const KHD_PARTITION *c = p->get_last_child(); c != nullptr; c = c->get_prev_sibling())
        {
            ids.insert(ids.begin(), c->get_id());
        }
        return ids;
    }

    std::vector<std::unique_ptr<KHD_PARTITION_IMPL>> m_parts;
};

// tree() includes the starting partition, sub_tree() leaves it out and children() stops at one
// level. Starting at 1 gives 1, 3, 4 and must not run on to 2, although 2 is the next sibling of
// 1. For leaf 4, tree() is {4} and the other two are empty.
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
    // Reading or stepping an end position has to fail loudly. The tree walk has a stack of levels
    // that is empty at the end, and the sibling walk a current pointer that is null there, hence
    // the different texts.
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
    // A reference cannot stand for a missing link, so these accessors raise an internal error that
    // names the failed has_ check. Partition 3 is the first child of 1 and 4 the last, which
    // leaves 3 without a previous and 4 without a next sibling.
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
    // The children of 1 go from 3, 4, 6 to 3, 6. Partition 4 must also lose its own parent and
    // sibling links, or a walk from it would re-enter the old list.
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
    // The first argument is the source and the second the receiver: 5 and 3 from partition 2
    // follow the 6 already under partition 1. The source must drop its last child pointer as well
    // as its first, since a later append relies on it.
    EXPECT_TRUE(part(2)->is_leaf());
    EXPECT_EQ(part(2)->get_last_child(), nullptr);
    EXPECT_EQ(ids_of(part(1)->children()), (std::vector<int>{6, 5, 3}));
    EXPECT_EQ(backwards(part(1)), (std::vector<int>{6, 5, 3}));
    EXPECT_EQ(ids_of(part(0)->tree()), (std::vector<int>{0, 1, 6, 5, 3, 2}));

    // A partition under itself would form a cycle. Partition 3 now belongs to 1, so unlinking it
    // from 2 is refused instead of damaging a list.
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
    // A second add under the same type is refused and the first state stays in place, as the
    // pointer comparisons further down confirm. With two states and no current choice,
    // s_unspecified is ambiguous, which is an internal error too.
    EXPECT_INTERNAL_ERROR(p.add_state(KHD_PARTITION::BBIC), "result.second");
    EXPECT_INTERNAL_ERROR(p.get_state(KHD_PARTITION::s_unspecified), "m_states.size() == 1U");

    p.set_current_state(KHD_PARTITION::BBIC);
    EXPECT_EQ(p.get_state(KHD_PARTITION::s_unspecified), bbic);
    EXPECT_EQ(std::as_const(p).get_state(KHD_PARTITION::s_unspecified), bbic);
    EXPECT_EQ(p.get_state(KHD_PARTITION::DEFAULT), default_state);

    EXPECT_INTERNAL_ERROR(p.remove_state(KHD_PARTITION::DEFAULT), "state_type != DEFAULT");
    // The result tells whether a state was erased, and the current choice is cleared when it names
    // the removed type. One state is left, so s_unspecified resolves to the default state again;
    // the default itself cannot be removed.
    EXPECT_TRUE(p.remove_state(KHD_PARTITION::BBIC));
    EXPECT_FALSE(p.get_current_state().has_value());
    EXPECT_FALSE(p.has_state(KHD_PARTITION::BBIC));
    EXPECT_FALSE(p.remove_state(KHD_PARTITION::BBIC));
    EXPECT_EQ(p.get_state(KHD_PARTITION::s_unspecified), default_state);
    EXPECT_INTERNAL_ERROR(p.get_state(KHD_PARTITION::BBIC), "it != m_states.end()");

    // A current choice that names a missing state is not silently replaced.
    p.set_current_state(KHD_PARTITION::BBIC);
    EXPECT_INTERNAL_ERROR(p.get_state(KHD_PARTITION::s_unspecified), "it != m_states.end()");
    // Removing that value drops the choice even though no state was erased.
    EXPECT_FALSE(p.remove_state(KHD_PARTITION::BBIC));
    EXPECT_FALSE(p.get_current_state().has_value());
    EXPECT_EQ(p.get_state(KHD_PARTITION::s_unspecified), default_state);
}
// A model that counts its live instances, to see states being destroyed.
class COUNTED_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "counted";
    static inline int s_live = 0;
    COUNTED_MODEL() { ++s_live; }
    ~COUNTED_MODEL() override { --s_live; }
    std::string get_type() const override { return s_model_type_string; }
};

// Unchecked downcast: the KDB state behind the KHD_STATE must really be a KDB_BASIC_STATE. The
// reference is good only while the partition keeps that state.
KDB_BASIC_STATE &basic(KHD_STATE *state)
{
    return static_cast<KDB_BASIC_STATE &>(*state->get_kdb_state());
}

TEST(KHD_PARTITION_STATES, RemovedAndRemainingStatesAreDestroyed)
{
    COUNTED_MODEL::s_live = 0;
    {
        auto p = std::make_unique<KHD_PARTITION_IMPL>(0);
        // put_model hands the model to the state, so the test deletes nothing itself. The live
        // count follows the states: 2, then 1 after the removal, 2 after a new model and 0 once
        // the partition is gone.
        basic(p->get_state(KHD_PARTITION::DEFAULT)).put_model(new COUNTED_MODEL());
        basic(p->add_state(KHD_PARTITION::BBIC)).put_model(new COUNTED_MODEL());
        EXPECT_EQ(COUNTED_MODEL::s_live, 2);
        // The partition owns its states: removing one destroys it.
        EXPECT_TRUE(p->remove_state(KHD_PARTITION::BBIC));
        EXPECT_EQ(COUNTED_MODEL::s_live, 1);
        // A state added again under the value starts empty.
        EXPECT_TRUE(basic(p->add_state(KHD_PARTITION::BBIC)).get_models().empty());
        basic(p->get_state(KHD_PARTITION::BBIC)).put_model(new COUNTED_MODEL());
        EXPECT_EQ(COUNTED_MODEL::s_live, 2);
    }
    EXPECT_EQ(COUNTED_MODEL::s_live, 0);
}

TEST(KHD_PARTITION_STATES, ModelsOfTheCurrentState)
{
    KHD_PARTITION_IMPL p(0);
    auto *routing = new CDB_ROUTING_MODEL();
    basic(p.get_state(KHD_PARTITION::DEFAULT)).put_model(routing);
    EXPECT_EQ(p.get_model("routing"), routing);
    EXPECT_EQ(std::as_const(p).get_model("routing"), routing);
    EXPECT_EQ(p.get_model("names"), nullptr);
    EXPECT_EQ(p.get_models(), (std::vector<KDB_MODEL *>{routing}));
    EXPECT_TRUE(p.has_routing());
    EXPECT_EQ(&p.get_routing(), routing);
    EXPECT_FALSE(p.has_netlist());
    EXPECT_FALSE(p.has_hdb());

    p.add_state(KHD_PARTITION::BBIC);
    p.set_current_state(KHD_PARTITION::BBIC);
    // The routing model is still in the default state, but the queries now read the current BBIC
    // state, which was added without models.
    EXPECT_EQ(p.get_model("routing"), nullptr);
    EXPECT_TRUE(p.get_models().empty());
    EXPECT_FALSE(p.has_routing());
}

// Partitions over an instance tree: the top partition on the tree top, and
// one partition per partition name space.
class PARTITION_INSTANCES : public ::testing::Test
{
protected:
    // In the tree text a path is followed by option numbers. An =0 stores the option as off, and
    // from=ksf and from=kip mark a 1810 that is_user_partition accepts, unlike the plain 1810 on
    // top|b.
    PARTITION_INSTANCES()
        : m_tree(kvfixtures::build_instance_tree(R"(
top|a ns 1821
top|a|a1 ns 1810 from=ksf
top|b ns 1810 1822=0
top|b|b1 ns 1810 from=kip
top|b|b1|b2 ns 1822
top|c ns 1821=0 1822
)"))
    {
    }
    // Creates the next partition on the instance at hpath, with "|" for the tree root, and appends
    // it to parent unless that is null. The count before insertion serves as id and name, so the
    // first is blk_0 and the second blk_1. Parents have to be made before their children.
    KHD_PARTITION_IMPL &make(const std::string &hpath, KHD_PARTITION_IMPL *parent)
    {
        HDB_INSTANCE_NAME *iname = hpath == "|" ? m_tree.top_ns().get_root() : &m_tree.instance(hpath);
        auto *p = new KHD_PARTITION_IMPL(static_cast<int>(m_parts.size()), iname, KDB_VLNV("v", "l", "blk_" + std::to_string(m_parts.size()), "1.0"));
        m_parts.emplace_back(p);
        if (parent != nullptr)
        {
            KHD_PARTITION_IMPL::append_child(parent, p);
        }
        return *p;
    }

    // Declared before m_parts so that it is destroyed after the partitions, which hold pointers to
    // its instance names.
    kvfixtures::INSTANCE_TREE m_tree;
    std::vector<std::unique_ptr<KHD_PARTITION_IMPL>> m_parts;
};

TEST_F(PARTITION_INSTANCES, HierarchyPathIsTheBarAtTheTop)
{
    // Even a top partition whose instance is not the tree top spells "|".
    KHD_PARTITION_IMPL &top = make("top|a", nullptr);
    KHD_PARTITION_IMPL &a1 = make("top|a|a1", &top);
    EXPECT_EQ(top.get_hpath(), "|");
    EXPECT_EQ(top.get_short_hpath(), "|");
    EXPECT_EQ(a1.get_hpath(), "top|a|a1");
    EXPECT_EQ(a1.get_short_hpath(), "top|a|a1");
    EXPECT_EQ(a1.get_vlnv(), KDB_VLNV("v", "l", "blk_1", "1.0"));
    EXPECT_EQ(a1.get_instance_name(), &m_tree.instance("top|a|a1"));
    EXPECT_EQ(std::as_const(a1).get_instance_name(), &m_tree.instance("top|a|a1"));

    msg_clear_recorded();
    EXPECT_EQ(a1.get_partition_name(), "blk_1");
    EXPECT_EQ(top.get_partition_name(), "blk_0");
    int banners = 0;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        banners += r.text.find("Replace all the get_vlnv().name with get_partition_name") != std::string::npos;
    }
    // Zero also passes, so the check holds whether or not the banner was already printed earlier
    // in the same process.
    EXPECT_LE(banners, 1);
}

TEST_F(PARTITION_INSTANCES, RecompilableAndReuseQueriesReadTheInstanceOptions)
{
    KHD_PARTITION_IMPL &top = make("|", nullptr);
    KHD_PARTITION_IMPL &a = make("top|a", &top);
    KHD_PARTITION_IMPL &a1 = make("top|a|a1", &a);
    KHD_PARTITION_IMPL &b = make("top|b", &top);
    KHD_PARTITION_IMPL &b1 = make("top|b|b1", &b);
    KHD_PARTITION_IMPL &b2 = make("top|b|b1|b2", &b1);
    KHD_PARTITION_IMPL &c = make("top|c", &top);
    struct CASE
    {
        KHD_PARTITION_IMPL *p;
        bool recompilable;
        bool reuse;
        bool recompilable_descendant;
    };
    // 1821 or 1822 switched on makes a partition recompilable, and 1822 also makes it a reuse
    // root: c has 1821 off and 1822 on and is both. The last column looks at any depth but leaves
    // out the partition itself: b is true through b2, two levels down, while a is false although
    // it is recompilable.
    const std::vector<CASE> cases = {
        {&top, false, false, true}, {&a, true, false, false},  {&a1, false, false, false},
        {&b, false, false, true},   {&b1, false, false, true}, {&b2, true, true, false},
        {&c, true, true, false},
    };
    for (const CASE &t : cases)
    {
        SCOPED_TRACE(t.p->get_hpath());
        EXPECT_EQ(t.p->is_root_recompilable_partition(), t.recompilable);
        EXPECT_EQ(t.p->is_root_partition_reuse(), t.reuse);
        EXPECT_EQ(t.p->has_recompilable_descendant(), t.recompilable_descendant);
        EXPECT_FALSE(t.p->is_special_partition());
    }
    // Read afresh on every call.
    m_tree.instance("top|a").set_bool_option(1821, false);
    EXPECT_FALSE(a.is_root_recompilable_partition());
    EXPECT_TRUE(top.has_recompilable_descendant());
}

TEST_F(PARTITION_INSTANCES, UserPartitionsComeFromTheDesignRootOrTheSettings)
{
    const HDB_INSTANCE_NAME *design_root = m_tree.top_ns().get_design_root(false);
    ASSERT_NE(design_root, nullptr);
    // The check is static and takes an instance name, so no partition object is needed. The design
    // root qualifies without 1810; the other instances need 1810 with an accepted origin.
    EXPECT_TRUE(KHD_PARTITION::is_user_partition(design_root));
    EXPECT_TRUE(KHD_PARTITION::is_user_partition(&m_tree.instance("top|a|a1")));   // 1810 from the settings
    EXPECT_TRUE(KHD_PARTITION::is_user_partition(&m_tree.instance("top|b|b1")));   // 1810 from an IP file
    EXPECT_FALSE(KHD_PARTITION::is_user_partition(&m_tree.instance("top|b")));     // 1810 made otherwise
    EXPECT_FALSE(KHD_PARTITION::is_user_partition(&m_tree.instance("top|a")));     // no 1810
}

TEST_F(PARTITION_INSTANCES, UserVisibilityNeedsAVisibleUserPartition)
{
    KHD_PARTITION_IMPL &top = make("|", nullptr);
    KHD_PARTITION_IMPL &a1 = make("top|a|a1", &top);
    KHD_PARTITION_IMPL &b = make("top|b", &top);
    EXPECT_FALSE(b.is_user_visible());

    // No names model: not hidden.
    EXPECT_FALSE(a1.is_hidden_partition());
    EXPECT_TRUE(a1.is_user_visible());
    // An internal state is enough to take visibility away. The flag is reset so that the checks
    // below depend on the names model.
    basic(a1.get_state(KHD_PARTITION::DEFAULT)).set_internal(true);
    EXPECT_FALSE(a1.is_user_visible());
    basic(a1.get_state(KHD_PARTITION::DEFAULT)).set_internal(false);

    // Hidden by option 1825 on the root of the current state's name space.
    auto names = kvfixtures::build_instance_tree("top|x ns\n");
    // Fetched before the tree is released into the model, because its options are changed after
    // the state has taken the model over.
    HDB_NAMESPACE *ns = names.top.get();
    basic(a1.get_state(KHD_PARTITION::DEFAULT)).put_model(names.release_as_model().release());
    EXPECT_FALSE(a1.is_hidden_partition());
    ns->get_root()->set_bool_option(1825, false);
    EXPECT_FALSE(a1.is_hidden_partition());
    ns->get_root()->set_bool_option(1825, true);
    EXPECT_TRUE(a1.is_hidden_partition());
    EXPECT_FALSE(a1.is_user_visible());
}

TEST(KHD_PARTITION_LOAD, LoadsTheDefaultStateAtASnapshot)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    // Registered before the save and the load below, since both go through this service and carry
    // a routing model.
    service.register_model_handler(std::make_unique<CDB_ROUTING_MODEL_HANDLER>());
    {
        KDB_BASIC_STATE stored;
        auto *routing = new CDB_ROUTING_MODEL();
        routing->get_dangling_wires().push_back(7);
        stored.put_model(routing);
        ASSERT_TRUE(stored.save(&service, db.block_path("blk", "synthesized")));
    }

    KHD_PARTITION_IMPL p(0, nullptr, service.get_vlnv("blk"));
    bool incompatible = false;
    ASSERT_TRUE(p.load_state("synthesized", &service, &incompatible));
    EXPECT_EQ(p.get_routing().get_dangling_wires(), (std::vector<int32_t>{7}));
    EXPECT_EQ(basic(p.get_state(KHD_PARTITION::DEFAULT)).get_path().get_snapshot(), "synthesized");

    // Nothing stored: false after two debug lines, no message.
    KHD_PARTITION_IMPL missing(1, nullptr, service.get_vlnv("other"));
    msg_clear_recorded();
    EXPECT_FALSE(missing.load_state("final", &service, &incompatible));
    EXPECT_TRUE(msg_recorded().empty());
    const std::vector<std::string> lines = kvtest::debug_lines("KHD");
    ASSERT_GE(lines.size(), 2U);
    // Compared from the end because other debug lines may come first. The last line spells the
    // path that was tried, with block other and snapshot final.
    EXPECT_EQ(lines[lines.size() - 2], "*** KHD_PARTITION_IMPL::load_state - load failure.");
    EXPECT_EQ(lines.back(), "*** VLNSVI was /user/rev/other/1.0/final/1");
    EXPECT_FALSE(missing.has_routing());

    // A blank snapshot name or a null service is a caller error, kept apart from the plain false
    // for a block with nothing stored.
    EXPECT_INTERNAL_ERROR(p.load_state("", &service, &incompatible), "!ss_name.empty()");
    EXPECT_INTERNAL_ERROR(p.load_state("final", nullptr, &incompatible), "kdb_service");
}
} // namespace
