/*
 * Covers the placement tables (locations by type, position and sub-location), the generic forest's
 * traversal and the die's indexed texts. The placement test builds ids by hand, so the order in
 * which locations are added decides the expected numbers.
 */
#include <vector>

#include <gtest/gtest.h>

#include "kvregions.h"
#include "routinggraph/dygr_sub_locations.h"
#include "routinggraph/routinggraph.h"
#include "templatekit/kgl_forest.h"

namespace
{
TEST(RoutingGraph, PlaceInfoListsLocationsByTypeAndPosition)
{
    DYGR_DIE_INFO die(4, 3);
    DYGR_PLACE_INFO &place = *die.get_place_info();
    // The box spans x 0 to 1 in row 0 and gives two sites with ids 0 and 1; the location added
    // next gets id 2 and shares (1, 0) with site 1.
    kvfixtures::add_sites(place, 226, KTL::BBOX(0, 0, 1, 0));
    const int ram = place.add_location(262, 1, 0);
    EXPECT_EQ(place.get_num_locations(), 3);
    EXPECT_EQ(place.get_locations_of_type(226), (std::vector<int>{0, 1}));
    EXPECT_TRUE(place.get_locations_of_type(999).empty());
    EXPECT_EQ(place.get_locations_at(1, 0), (std::vector<int>{1, ram}));
    EXPECT_EQ(place.get_x(ram), 1);
    EXPECT_EQ(place.get_y(ram), 0);
    EXPECT_EQ(place.get_element_type(ram), 262);
    // Id 7 is past the three locations made.
    EXPECT_EQ(place.get_x(7), -1);
    EXPECT_EQ(place.get_num_columns(), 4);

    // Sub-locations: the locations of a site in the order they were made.
    EXPECT_EQ(dygr_get_sub_location(place, 1), 0);
    // At (1, 0) site 1 came first and ram second, so they are sub-locations 0 and 1.
    EXPECT_EQ(dygr_get_sub_location(place, ram), 1);
    // The inverse of the query above; a sub-location past the end, an empty position and a
    // negative index all give -1.
    EXPECT_EQ(dygr_find_location(place, 1, 0, 1), ram);
    EXPECT_EQ(dygr_find_location(place, 1, 0, 2), -1);
    EXPECT_EQ(dygr_find_location(place, 3, 2, 0), -1);
    EXPECT_EQ(dygr_find_location(place, 1, 0, -1), -1);
    EXPECT_EQ(dygr_get_sub_location(place, 99), -1);
}

TEST(Forest, PreOrderAcrossRoots)
{
    KGL::FOREST<int> forest;
    auto *r1 = forest.add_root(1);
    auto *r2 = forest.add_root(2);
    auto *c11 = forest.add_child(r1, 11);
    forest.add_child(r1, 12);
    forest.add_child(c11, 111);
    forest.add_child(r2, 21);
    std::vector<int> order;
    forest.for_each_preorder([&](const KGL::FOREST<int>::NODE &n) { order.push_back(n.get_value()); });
    // A node comes before its children, and 111 under 11 comes before the sibling 12.
    EXPECT_EQ(order, (std::vector<int>{1, 11, 111, 12, 2, 21}));
    EXPECT_EQ(c11->get_parent(), r1);
    // Roots are linked as siblings of one another although they have no common parent.
    EXPECT_EQ(r1->get_next_sibling(), r2);
}
} // namespace

TEST(RoutingGraph, DieInfoIndexIsSetAlsoByEmptyText)
{
    DYGR_DIE_INFO die(2, 2);
    EXPECT_FALSE(die.is_set(4));
    die.set(4, "");
    EXPECT_TRUE(die.is_set(4));
    EXPECT_EQ(die.query(4), "");
    // Setting index 4 must not mark any neighbour as set.
    EXPECT_FALSE(die.is_set(2));
}
