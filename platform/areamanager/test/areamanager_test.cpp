/*
 * Builds region trees from short text forests and checks what the region manager answers about
 * them: order, ids, parents, polygons, PR nesting and the report table. The report test works on
 * the process-wide manager, because report_regions is given no manager; it resets that manager
 * before and after. The other tests each use a local manager and so share no state.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "kvregions.h"
#include "kvtest.h"
#include "reportstore/rdb_table.h"

namespace
{
TEST(AreaManager, RegionForestInPreOrder)
{
    LREGION::MANAGER manager;
    // The a2 line comes last in the text but is expected right after a1, so the order checked
    // below follows the tree and not the creation.
    const auto ids = kvfixtures::build_region_forest(manager, R"(
a pr both=0,0,3,3
a1 pr in=a place=1,1,2,2;3,3,3,3
b
b1 pr in=b route=5,5,6,6
a2 in=a
)");
    std::vector<std::string> names;
    for (const LREGION::REGION *r : manager.regions())
    {
        names.push_back(r->get_name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"root", "a", "a1", "a2", "b", "b1"}));
    EXPECT_EQ(manager.get_root_region().get_id(), 0);
    EXPECT_FALSE(manager.get_root_region().is_pr_region());
    const LREGION::REGION *a1 = manager.get_region(ids.at("a1"));
    EXPECT_EQ(a1->get_name(), "a1");
    EXPECT_TRUE(a1->is_pr_region());
    EXPECT_EQ(a1->get_polygon(LREGION::POLYGON_TYPE_PLACE),
              (std::vector<KTL::BBOX>{KTL::BBOX(1, 1, 2, 2), KTL::BBOX(3, 3, 3, 3)}));
    EXPECT_TRUE(a1->get_polygon(LREGION::POLYGON_TYPE_ROUTE).empty());
    // A type number other than place and route is cast in here; it must give an empty list as
    // well.
    EXPECT_TRUE(a1->get_polygon(static_cast<LREGION::POLYGON_TYPE>(2)).empty());
    EXPECT_EQ(manager.get_parent_id(ids.at("a1")), ids.at("a"));
    EXPECT_EQ(manager.get_parent_id(0), -1);
    EXPECT_EQ(manager.find_region("b1")->get_id(), ids.at("b1"));
    // No region has id 99, so nothing can be created under it and the answer is null.
    EXPECT_EQ(manager.create_region("x", true, 99), nullptr);
    manager.reset();
    // After a reset the root is still listed, hence 1 and not 0.
    EXPECT_EQ(manager.regions().size(), 1u);
    EXPECT_EQ(manager.get_region(1), nullptr);
}

TEST(AreaManager, LowerLevelPrRegionRule)
{
    LREGION::MANAGER manager;
    const auto id = kvfixtures::build_region_forest(manager, R"(
a pr
a1 pr in=a
a1x pr in=a1
b pr
plain
plain_b pr in=plain
c pr
)");
    struct CASE
    {
        const char *a;
        const char *b;
        const char *lower;
    };
    const CASE cases[] = {
        {"a", "a1x", "a1x"},  {"a1x", "a", "a1x"}, // nesting: the inner one
        {"a1", "b", "a1"},    {"b", "a1", "a1"},   // more PR ancestors
        {"b", "plain_b", "b"},                      // a plain ancestor does not count; tie: smaller id
        {"c", "b", "b"},      {"a", "a", "a"},
    };
    for (const CASE &c : cases)
    {
        // For a1 and b the counts of PR ancestors are 1 and 0, so a1 wins in either argument
        // order.
        EXPECT_EQ(LREGION::UTIL::get_lower_level_pr_region(manager, id.at(c.a), id.at(c.b)), id.at(c.lower))
            << c.a << " " << c.b;
    }
    // An id without a region loses to a valid one on either side; with two such ids the answer is
    // -1.
    EXPECT_EQ(LREGION::UTIL::get_lower_level_pr_region(manager, -1, id.at("b")), id.at("b"));
    EXPECT_EQ(LREGION::UTIL::get_lower_level_pr_region(manager, id.at("b"), 99), id.at("b"));
    EXPECT_EQ(LREGION::UTIL::get_lower_level_pr_region(manager, -1, -1), -1);
}
} // namespace

namespace
{
TEST(AreaManager, RegionsById)
{
    LREGION::MANAGER manager;
    const LREGION::REGION *made = manager.create_region("r", true);
    EXPECT_EQ(manager.get_region_by_id(made->get_id()), made);
    EXPECT_EQ(manager.get_region_by_id(0), &manager.get_root_region());
    EXPECT_EQ(manager.get_region_by_id(made->get_id() + 1), nullptr);
    EXPECT_EQ(manager.get_region_by_id(-1), nullptr);
}
} // namespace

namespace
{
TEST(AreaManager, RegionReportListsTheUsersRegions)
{
    LREGION::MANAGER &manager = LREGION::MANAGER::get();
    manager.reset();
    EXPECT_EQ(manager.num_regions(), 0);
    // The root alone is not worth a row: num_regions leaves it out and no table is made.
    EXPECT_EQ(LREGION::report_regions("Regions"), nullptr);
    const auto ids = kvfixtures::build_region_forest(manager, "a pr place=0,0,3,3\nb in=a route=5,5,6,6;7,7,7,7\n");
    manager.get_region(ids.at("b"))->set_reserved(true);
    manager.get_region(ids.at("b"))->set_soft(true);
    EXPECT_EQ(manager.num_regions(), 2);
    // The caller owns the returned table.
    std::unique_ptr<RDB_OBJECT> table(LREGION::report_regions("Regions"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Regions");
    // Boxes print as two corners and are joined by "; ", so the one-cell box 7,7,7,7 repeats its
    // corner.
    EXPECT_EQ(kvtest::table_texts(table.get()),
              (std::vector<std::vector<std::string>>{
                  {"Name", "Parent", "Reserved", "Soft", "PR", "Members", "Place Region", "Route Region"},
                  {"a", "root", "No", "No", "Yes", "--", "X0_Y0 X3_Y3", "--"},
                  {"b", "a", "Yes", "Yes", "No", "--", "--", "X5_Y5 X6_Y6; X7_Y7 X7_Y7"}}));
    manager.reset();
}
} // namespace
