/*
 * Checks the id-based region helpers on one small forest: ancestry, nearest PR region, common
 * ancestor, and the region that results when two nodes are merged.
 */
#include <gtest/gtest.h>

#include "areamanager/lregion_util.h"
#include "kvregions.h"

namespace
{
// These helpers mostly take bare ids and no manager, so the forest has to live in the process-wide
// manager, which is reset on both sides of each test.
class LregionUtil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LREGION::MANAGER::get().reset();
        ids = kvfixtures::build_region_forest(LREGION::MANAGER::get(), R"(
a pr
a1 pr in=a
a1x in=a1
b pr
s
s1 pr in=s
)");
        // The text does not name the root, so it is added by hand for the rows that look it up.
        ids["root"] = 0;
    }
    void TearDown() override { LREGION::MANAGER::get().reset(); }
    int id(const char *n) { return ids.at(n); }
    std::map<std::string, int> ids;
};

TEST_F(LregionUtil, HierarchyQueries)
{
    using namespace LREGION::UTIL;
    EXPECT_TRUE(region_is_descendant_of(id("a1"), id("a")));
    // A region counts as its own descendant.
    EXPECT_TRUE(region_is_descendant_of(id("a"), id("a")));
    EXPECT_FALSE(region_is_descendant_of(id("a"), id("a1")));
    EXPECT_FALSE(region_is_descendant_of(-1, id("a")));
    // a1x is no PR region, so its parent a1 answers; s has no PR region above it and gives -1.
    EXPECT_EQ(get_pr_lregion_id(id("a1x")), id("a1"));
    EXPECT_EQ(get_pr_lregion_id(id("s")), -1);
    EXPECT_EQ(get_lowest_common_ancestor_pr_region(id("a1x"), id("a")), id("a"));
    EXPECT_EQ(get_lowest_common_ancestor_pr_region(id("a1"), id("b")), 0);
    // s holds both but is no PR region, so the search goes on to the root.
    EXPECT_EQ(get_lowest_common_ancestor_pr_region(id("s1"), id("s")), 0);
    EXPECT_EQ(get_region_name(id("b")), "b");
    EXPECT_EQ(get_region_name(-1), "<invalid>");
    EXPECT_EQ(LREGION::MANAGER::get().get_region_iter(nullptr, false), LREGION::MANAGER::get().end_regions());
}

TEST_F(LregionUtil, CombineRegionIdsOfNodes)
{
    struct ROW
    {
        const char *a;
        const char *b;
        bool ignore_static;
        const char *expected;
    };
    // With ignore_static the root gives way to the other region; without it the root wins.
    const ROW rows[] = {
        {nullptr, "a1", false, "a1"}, {"a1", "a1", false, "a1"}, {"a1", "a", false, "a"},
        {"a", "a1", true, "a"},       {"a1", "b", false, "root"}, {"root", "a1", false, "root"},
        {"root", "a1", true, "a1"},   {"a1", "root", true, "a1"},
    };
    for (const ROW &row : rows)
    {
        // A null name stands for -1, no region, and the other id is then the result.
        const int a = row.a ? id(row.a) : -1;
        EXPECT_EQ(LREGION::UTIL::combine_region_ids_of_nodes(0, a, id(row.b), row.ignore_static), id(row.expected))
            << (row.a ? row.a : "-1") << " " << row.b;
    }
}
} // namespace
