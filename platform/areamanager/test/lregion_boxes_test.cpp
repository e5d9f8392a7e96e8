/*
 * Checks which region is found for an instance that belongs to two of them, and that the region
 * flags start off and can be set.
 */
#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "instancetree/instancetree.h"
#include "kvregions.h"

namespace
{
TEST(AreaManagerInstanceRegions, FirstRegionHoldingTheInstanceAndItsFlags)
{
    LREGION::MANAGER manager;
    const auto ids = kvfixtures::build_region_forest(manager, "a pr place=0,0,1,1\nb place=2,2,3,3\n");
    auto ns = HDB_NAMESPACE::create("", "top");
    HDB_INSTANCE_NAME *u = ns->create_instance_name_from_path("top|u", ns->get_root(), true);
    HDB_INSTANCE_NAME *v = ns->create_instance_name_from_path("top|v", ns->get_root(), true);
    LREGION::REGION *b = manager.get_region(ids.at("b"));
    // u joins b before a, yet the lookup below gives a: the order of the regions decides, not the
    // order of joining.
    b->add_member(u);
    manager.get_region(ids.at("a"))->add_member(u);
    EXPECT_EQ(manager.get_region_iter(u), manager.get_region(ids.at("a")));
    // An instance in no region and a null instance both give null.
    EXPECT_EQ(manager.get_region_iter(v), nullptr);
    EXPECT_EQ(manager.get_region_iter(nullptr), nullptr);
    EXPECT_FALSE(b->is_reserved() || b->is_soft() || b->is_excluded_from_column_check());
    b->set_reserved(true);
    b->set_soft(true);
    b->set_excluded_from_column_check(true);
    EXPECT_TRUE(b->is_reserved() && b->is_soft() && b->is_excluded_from_column_check());
}
} // namespace
