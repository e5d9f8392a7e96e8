/*
 * Runs KHD_DESIGN_UTILS over a table of small instance trees and checks which partitions it lists
 * as reconfigurable, as reserved-core, and as having a reconfigurable descendant. Each row's text
 * is built into a tree, partitions are discovered from it, and the lists are compared by partition
 * id. The has_ predicates are then checked against the same expected lists. A row's design is
 * destroyed before the next row creates its own.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
// Keeps the order of the list, so the comparisons below check order as well as membership. It is a
// template so that the lists from a const and a non-const design both fit.
template <class LIST> std::vector<int> ids(const LIST &partitions)
{
    std::vector<int> result;
    for (const KHD_PARTITION *p : partitions)
        result.push_back(p->get_id());
    return result;
}

TEST(KhdDesignUtils, ListsFollowThePartitionsOwnTestsInIdOrder)
{
    struct CASE
    {
        const char *description;
        // Expected partition ids: the top partition is 0 and the discovered ones count up from 1.
        // In the nested row part_p is 1 and part_c is 2, so hpr holds 0 and 1, the two ancestors
        // of part_c.
        std::vector<int> pr, cots, hpr;
    };
    const CASE cases[] = {
        {"top|a 1810=part_a from=ksf\n", {}, {}, {}},
        // A root-partition-reuse child is both a reconfigurable and a reserved-core partition.
        {"top|a 1810=part_a from=ksf 1822\n", {1}, {1}, {0}},
        // Nested reconfigurable partitions: both ancestors have a reconfigurable descendant.
        {"top|p 1810=part_p from=ksf 1821\ntop|p|c 1810=part_c from=ksf 1821\n", {1, 2}, {}, {0, 1}},
        // Reuse switched off makes nothing reconfigurable, unless the other option says so.
        {"top|a 1810=part_a from=ksf 1822=false\ntop|b 1810=part_b from=ksf 1822=false 1821\n", {2}, {}, {0}},
        // Only the top partition is reconfigurable: no partition has a reconfigurable descendant.
        {"| 1821\ntop|a 1810=part_a from=ksf\n", {0}, {}, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.description);
        KHD_OPEN_PROJECT project;
        project.notify_open();
        kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree(c.description);
        KHD_DESIGN &design = *KHD_ROOT::get().create_design("");
        // The top partition is created by hand before discovery looks for the others, which gives
        // it id 0.
        design.create_partition(tree.top->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
        ASSERT_TRUE(design.discover_partitions(tree.top_ns()));
        const KHD_DESIGN &constant = design;

        EXPECT_EQ(ids(KHD_DESIGN_UTILS::get_pr_partitions(design)), c.pr);
        EXPECT_EQ(ids(KHD_DESIGN_UTILS::get_pr_partitions(constant)), c.pr);
        EXPECT_EQ(ids(KHD_DESIGN_UTILS::get_cots_partitions(design)), c.cots);
        EXPECT_EQ(ids(KHD_DESIGN_UTILS::get_cots_partitions(constant)), c.cots);
        EXPECT_EQ(ids(KHD_DESIGN_UTILS::get_hpr_partitions(design)), c.hpr);
        EXPECT_EQ(ids(KHD_DESIGN_UTILS::get_hpr_partitions(constant)), c.hpr);
        // Each predicate must be true exactly when its list is not empty, so a row needs no
        // separate expected flags.
        EXPECT_EQ(KHD_DESIGN_UTILS::has_pr_partition(constant), !c.pr.empty());
        EXPECT_EQ(KHD_DESIGN_UTILS::has_cots_partition(constant), !c.cots.empty());
        EXPECT_EQ(KHD_DESIGN_UTILS::has_hierarchical_pr_partition(constant), !c.hpr.empty());
        KHD_ROOT::get().destroy_design("");
    }
}
} // namespace
