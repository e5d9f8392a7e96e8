/*
 * Checks how partitions are classified by options 1821 and 1822, and how the name space tree is
 * searched upward for an enclosing recompilable partition and downward for nested ones. Each test
 * builds an instance tree from a short text and compares answers by path or by name space pointer.
 * The downward searches differ: one asks for any recompilable descendant, one for a descendant
 * that needs masks, and get_pr_children lists the nearest ones in order.
 */
#include <string>
#include <vector>

#include "kpr_assignments.h"
#include "kpr_utils.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
using namespace KPR::ASSIGNMENTS;

// Turns the name spaces into root paths in list order, so the comparisons check order as well as
// content.
std::vector<std::string> names_of(const std::vector<const HDB_NAMESPACE *> &list)
{
    std::vector<std::string> names;
    for (const HDB_NAMESPACE *ns : list)
    {
        names.push_back(ns->get_root()->get_short_hpath());
    }
    return names;
}

// a (PR) holds d (PR) and e (plain); b (plain) holds c (PR); f is root
// partition reuse by 1822 with 1821 present but false, and holds g (PR).
const char *const DESIGN_TEXT = R"(
top|a ns 1821
top|a|d ns 1821
top|a|e ns
top|b ns
top|b|c ns 1821
top|f ns 1821=0 1822
top|f|g ns 1821
top|h ns 1821=0
)";

TEST(KPR_ASSIGNMENTS, RecompilableRootsAndTheirKind)
{
    const auto tree = kvfixtures::build_instance_tree(DESIGN_TEXT);
    struct CASE
    {
        const char *path;
        bool recompilable;
        const char *kind;
    };
    const std::vector<CASE> cases = {
        {"top|a", true, "Partial Reconfiguration"}, {"top|f", true, "Root Partition Reuse"},
        {"top|b", false, nullptr},                  {"top|h", false, nullptr},
        {"top|a|e", false, nullptr},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.path);
        const HDB_NAMESPACE &ns = tree.ns(c.path);
        // The wire LUT expectation follows the same flag as the partition itself: recompilable
        // ones want them in the child, and none of these cases wants them in the parent. An option
        // that is present but false, as on h, does not count.
        EXPECT_EQ(is_root_recompilable_partition(tree.instance(c.path)), c.recompilable);
        EXPECT_EQ(expects_wireluts_in_child_partition(ns), c.recompilable);
        EXPECT_FALSE(expects_wireluts_in_parent_partition(ns));
        if (c.kind != nullptr)
        {
            EXPECT_EQ(get_recompilable_partition_type(ns), c.kind);
        }
        else
        {
            // Asking for the kind of a partition that is neither sort is an internal error, not an
            // empty string.
            const auto error = kvtest::internal_error_of([&] { get_recompilable_partition_type(ns); });
            EXPECT_EQ(error.expression, "Expected PR or COTS partition");
            EXPECT_EQ(error.module, "KPR");
        }
    }
}

TEST(KPR_ASSIGNMENTS, EnclosingRecompilablePartitionIncludesItself)
{
    const auto tree = kvfixtures::build_instance_tree(DESIGN_TEXT);
    struct CASE
    {
        const char *path;
        const HDB_NAMESPACE *expected;
    };
    // The nearest partition wins and the start counts: d answers itself although a encloses it, e
    // climbs to a, and b finds nothing because c lies below it, not above.
    const std::vector<CASE> cases = {
        {"top|a", &tree.ns("top|a")},     {"top|a|d", &tree.ns("top|a|d")}, {"top|a|e", &tree.ns("top|a")},
        {"top|b|c", &tree.ns("top|b|c")}, {"top|b", nullptr},              {"top|h", nullptr},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(get_root_recompilable_partition(tree.ns(c.path)), c.expected);
        EXPECT_EQ(is_in_recompilable_partition(tree.ns(c.path)), c.expected != nullptr);
    }
    // The top is in no recompilable partition although it holds several.
    EXPECT_EQ(get_root_recompilable_partition(tree.top_ns()), nullptr);
}

TEST(KPR_ASSIGNMENTS, DescendantWalksLeaveTheStartOut)
{
    const auto tree = kvfixtures::build_instance_tree(DESIGN_TEXT);
    struct CASE
    {
        const char *path;
        bool sub_partitions;
        bool mask_generation;
    };
    // Expected flags per start. Both searches look through plain partitions, so b answers true
    // because of c, while h has no descendants at all.
    const std::vector<CASE> cases = {
        {"|", true, true},
        {"top|a", true, true},        // d below a
        {"top|a|d", false, false},    // itself is not counted
        {"top|b", true, true},        // c below the plain b
        {"top|f", true, true},        // a PR partition below a reuse partition
        {"top|h", false, false},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(has_recompilable_sub_partitions(tree.ns(c.path)), c.sub_partitions);
        EXPECT_EQ(is_mask_generation_required(tree.ns(c.path)), c.mask_generation);
    }
}

TEST(KPR_ASSIGNMENTS, OnlyReusePartitionsNeedNoMasks)
{
    const auto tree = kvfixtures::build_instance_tree(R"(
top|r ns 1822
top|p ns
top|p|q ns 1822
)");
    // Both reuse partitions are found, r directly and q through the plain p, yet neither asks for
    // masks. In the tests above a descendant with 1821 is what turns mask generation on.
    EXPECT_TRUE(has_recompilable_sub_partitions(tree.top_ns()));
    EXPECT_FALSE(is_mask_generation_required(tree.top_ns()));
    EXPECT_TRUE(has_recompilable_sub_partitions(tree.ns("top|p")));
    EXPECT_FALSE(is_mask_generation_required(tree.ns("top|p")));
}

TEST(KPR_UTILS, PrChildrenAreTheNearestRecompilableDescendants)
{
    // A (PR) hides D; B is looked through to C.
    const auto tree = kvfixtures::build_instance_tree(R"(
top|A ns 1821
top|A|D ns 1821
top|B ns
top|B|C ns 1821
)");
    std::vector<const HDB_NAMESPACE *> children;
    // A is taken and its D stays hidden; B is plain, so the search goes on to C.
    KPR::UTILS::get_pr_children(tree.top_ns(), children);
    EXPECT_EQ(names_of(children), (std::vector<std::string>{"top|A", "top|B|C"}));

    // The list is appended to, never cleared.
    KPR::UTILS::get_pr_children(tree.ns("top|A"), children);
    EXPECT_EQ(names_of(children), (std::vector<std::string>{"top|A", "top|B|C", "top|A|D"}));

    std::vector<const HDB_NAMESPACE *> none;
    // C has no descendants and the start is never listed, so the vector stays empty.
    KPR::UTILS::get_pr_children(tree.ns("top|B|C"), none);
    EXPECT_TRUE(none.empty());
}

TEST(KPR_UTILS, PrChildrenFollowChildOrderDepthFirst)
{
    // Reuse partitions count; a plain partition's recompilable descendants
    // come before the next sibling's.
    const auto tree = kvfixtures::build_instance_tree(R"(
top|x ns
top|x|x1 ns 1822
top|x|x2 ns
top|x|x2|x3 ns 1821
top|y ns 1821
)");
    std::vector<const HDB_NAMESPACE *> children;
    KPR::UTILS::get_pr_children(tree.top_ns(), children);
    // The plain x is searched to its end first, giving x1 and then x3 through x2, and only then
    // comes y. A breadth-first walk would put top|y first.
    EXPECT_EQ(names_of(children), (std::vector<std::string>{"top|x|x1", "top|x|x2|x3", "top|y"}));
}
} // namespace
