/*
 * Checks the grids that give, for each location, the id of the PR region covering it, one grid for
 * placement and one for routing. Regions are built from text, a map is made from them, and render
 * turns a grid into rows of characters that can be compared by eye. Maps made for unit tests need
 * no device, while maps made with a die keep placement ids only where the die has placement sites.
 * The last test searches one row of the routing grid for the most deeply nested region. One test
 * works on the process-wide region manager and device and has to put both back.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kpr_region_map.h"
#include "kvregions.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"

namespace
{
using KPR::REGION_MAP_2D;

// One line per row, top row (largest y) first; '.' for -1, else the id.
std::vector<std::string> render(const REGION_MAP_2D &map, LREGION::POLYGON_TYPE type)
{
    // The grid is indexed by column first, then row, so m[x][y] is the cell in column x.
    const int *const *m = map.get_loc_to_reg(type);
    std::vector<std::string> rows;
    for (int y = map.get_ny() - 1; y >= 0; --y)
    {
        std::string row;
        for (int x = 0; x < map.get_nx(); ++x)
        {
            // One character per cell works only for ids 0 to 9, so a forest drawn with this needs
            // to stay that small.
            row += m[x][y] < 0 ? '.' : static_cast<char>('0' + m[x][y]);
        }
        rows.push_back(row);
    }
    return rows;
}

// Ids: 1 parent, 2 child, 3 plain inside parent, 4 plain at the root, 5 b,
// 6 c (overlapping b), 7 inverted, 8 leaving the grid (routing only).
const char *const FOREST = R"(
parent pr both=0,0,5,5
child pr in=parent both=1,1,2,2
inner_plain in=parent both=4,4,5,5
plain both=7,7,8,8
b pr both=6,0,7,1
c pr both=7,0,8,1
inverted pr both=3,9,2,9
edge pr route=8,8,12,12;-3,9,0,20
)";

TEST(KprRegionMap, NestingOverlapAndClippedBoxes)
{
    // The inner region wins over its parent, so columns 1 and 2 show 2 inside the 1s. Plain
    // regions leave no id: the cells of inner_plain stay 1 and those of the root's plain region
    // stay empty. In column 7, where b and c overlap, the later c is kept. Of edge, only the parts
    // on the grid remain: columns 8 to 9 in rows 8 to 9, and the single cell at column 0, row 9.
    // The inverted box covers nothing.
    LREGION::MANAGER manager;
    kvfixtures::build_region_forest(manager, FOREST);
    const auto map = REGION_MAP_2D::create_for_unit_test(manager, 10, 10);
    EXPECT_EQ(render(*map, LREGION::POLYGON_TYPE_PLACE), (std::vector<std::string>{
                                                             "..........",
                                                             "..........",
                                                             "..........",
                                                             "..........",
                                                             "111111....",
                                                             "111111....",
                                                             "111111....",
                                                             "122111....",
                                                             "122111566.",
                                                             "111111566.",
                                                         }));
    EXPECT_EQ(render(*map, LREGION::POLYGON_TYPE_ROUTE), (std::vector<std::string>{
                                                             "8.......88",
                                                             "........88",
                                                             "..........",
                                                             "..........",
                                                             "111111....",
                                                             "111111....",
                                                             "111111....",
                                                             "122111....",
                                                             "122111566.",
                                                             "111111566.",
                                                         }));
}

TEST(KprRegionMap, NoPrRegionGivesEmptyMaps)
{
    LREGION::MANAGER manager;
    kvfixtures::build_region_forest(manager, "plain both=0,0,2,2\n");
    const auto map = REGION_MAP_2D::create_for_unit_test(manager, 3, 2);
    const std::vector<std::string> empty = {"...", "..."};
    EXPECT_EQ(render(*map, LREGION::POLYGON_TYPE_PLACE), empty);
    EXPECT_EQ(render(*map, LREGION::POLYGON_TYPE_ROUTE), empty);
    // Only the placement and routing types have a grid, so another value is an internal error.
    EXPECT_INTERNAL_ERROR(map->get_loc_to_reg(static_cast<LREGION::POLYGON_TYPE>(2)), "Unhandled type");
}

TEST(KprRegionMap, PlacementMapKeepsRegionsOnlyAtSites)
{
    LREGION::MANAGER manager;
    kvfixtures::build_region_forest(manager, "a pr both=0,0,3,1\n");
    // The region covers columns 0 to 3 in both rows, but sites exist in it only at column 0 (both
    // rows) and at column 2, row 1. Those three cells keep the id in the placement map. The
    // routing map ignores sites and keeps all eight.
    DYGR_DIE_INFO die(5, 2);
    kvfixtures::add_sites(*die.get_place_info(), 226, KTL::BBOX(0, 0, 0, 1));
    die.get_place_info()->add_location(3558, 2, 1);
    die.get_place_info()->add_location(262, 4, 0); // a site outside every region
    die.get_place_info()->add_location(77, 1, 0);  // not a placement site
    const REGION_MAP_2D map(&die, manager, 5, 2);
    EXPECT_EQ(render(map, LREGION::POLYGON_TYPE_PLACE), (std::vector<std::string>{"1.1..", "1...."}));
    EXPECT_EQ(render(map, LREGION::POLYGON_TYPE_ROUTE), (std::vector<std::string>{"1111.", "1111."}));
    // Without a die there are no sites to filter by, so the placement map equals the routing map.
    const auto unit = REGION_MAP_2D::create_for_unit_test(manager, 5, 2);
    EXPECT_EQ(render(*unit, LREGION::POLYGON_TYPE_PLACE), (std::vector<std::string>{"1111.", "1111."}));

    EXPECT_INTERNAL_ERROR(REGION_MAP_2D(nullptr, manager, 5, 2), "m_dygr_die_info");
    // Columns run from 0 to 4 on a grid five wide, so 5 is the first one outside.
    die.get_place_info()->add_location(642, 5, 0);
    EXPECT_INTERNAL_ERROR(REGION_MAP_2D(&die, manager, 5, 2), "x >= 0 && x < m_nx");
    // A fresh die is needed because the first now holds a site with a bad column. Here only the
    // row is wrong.
    DYGR_DIE_INFO tall(5, 2);
    tall.get_place_info()->add_location(264, 0, -1);
    EXPECT_INTERNAL_ERROR(REGION_MAP_2D(&tall, manager, 5, 2), "y >= 0 && y < m_ny");
}

TEST(KprRegionMap, BuiltForTheCurrentDeviceFromTheProcessRegions)
{
    // This manager is shared by the whole process, so it is emptied before use and again at the
    // end; otherwise regions would leak between tests.
    LREGION::MANAGER &manager = LREGION::MANAGER::get();
    manager.reset();
    kvfixtures::build_region_forest(manager, "a pr both=0,0,1,0\n");
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
    DYGR_DIE_INFO *die = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
    die->get_place_info()->add_location(226, 1, 0);
    const DYGR_ROUTE_INFO *route = die->get_route_info();
    {
        // The inner scope ends the map's life before the device it was built from is destroyed.
        const REGION_MAP_2D map(die, manager, route->get_num_columns(), route->get_num_rows());
        EXPECT_EQ(map.get_nx(), die->get_place_info()->get_num_columns());
        EXPECT_EQ(map.get_ny(), die->get_place_info()->get_num_rows());
        EXPECT_EQ(map.get_loc_to_reg(LREGION::POLYGON_TYPE_PLACE)[0][0], -1);
        EXPECT_EQ(map.get_loc_to_reg(LREGION::POLYGON_TYPE_PLACE)[1][0], 1);
        EXPECT_EQ(map.get_loc_to_reg(LREGION::POLYGON_TYPE_ROUTE)[0][0], 1);
    }
    DMGR_UTILITY::destroy_device();
    manager.reset();
}

TEST(KprRegionMap, LowestRegionAlongARow)
{
    LREGION::MANAGER manager;
    // Row 0 reads . 1 . 1 . 2 2 3: region 2 lies inside region 1 in the
    // forest but apart from it on the grid; 3 is a top-level PR region.
    kvfixtures::build_region_forest(manager, R"(
a pr route=1,0,1,0;3,0,3,0
a_in pr in=a route=5,0,6,0
b pr route=7,0,7,0
)");
    const auto map = REGION_MAP_2D::create_for_unit_test(manager, 8, 2);
    struct CASE
    {
        int x_start;
        int x_end;
        int y;
        int region;
    };
    // Both ends of a segment are included. Among the ids found, the deepest region wins and not
    // the largest id: columns 5 to 7 hold 2, 2 and 3, and the answer is 2 because it is nested in
    // 1 while 3 is at the top level. If start lies after end nothing is read, and the answer is
    // -1.
    const CASE cases[] = {
        {0, 4, 0, 1},   // -1, 1, -1, 1, -1
        {0, 0, 0, -1},  // nothing
        {4, 3, 0, -1},  // empty segment
        {3, 6, 0, 2},   // 1 then its inner region 2
        {5, 7, 0, 2},   // 2 and the shallower 3
        {0, 7, 1, -1},  // an empty row
        {-5, 20, 0, 2}, // outside the grid reads as -1
        {0, 3, 9, -1},  // a row off the grid
    };
    for (const CASE &c : cases)
    {
        EXPECT_EQ(map->get_lower_level_pr_region_for_row(DEV_FAMILY_PELLISH, c.x_start, c.x_end, c.y), c.region)
            << c.x_start << ".." << c.x_end << " @" << c.y;
    }
    // The search is defined only for families with this clocking trait, so another family is
    // refused even for a valid segment.
    EXPECT_INTERNAL_ERROR(map->get_lower_level_pr_region_for_row(DEV_FAMILY_MERROW, 0, 4, 0),
                          "family_mgr.test_trait_of(family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING)");
}
} // namespace
