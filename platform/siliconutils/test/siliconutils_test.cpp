/*
 * Checks the marks that CUT_DEV_FXPI_UTIL keeps on the global ids of a die: set, unset one at a
 * time and cleared together. The lab query is checked to want both a mark and a LAB element.
 */
#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"
#include "siliconutils/siliconutils.h"

namespace
{
TEST(SiliconUtils, FxpiMarksPerDie)
{
    DEV_DIE_INFO a(4, 4), b(4, 4);
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&a, 7);
    EXPECT_TRUE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 7));
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 8));
    // The other die has the same size and is asked for the same id, so only the die tells the two
    // apart.
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&b, 7));
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&a, 7, false);
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 7));
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&a, 9);
    CUT_DEV_FXPI_UTIL::clear(&a);
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_gid(&a, 9));
}

TEST(SiliconUtils, FxpiLabLocations)
{
    DEV_DIE_INFO die(4, 4);
    DYGR_ROUTE_INFO *route = die.get_dygr_die_info()->get_route_info();
    const uint32_t lab = route->get_global_id(route->add_element(DEV_ELEMENT_LAB, 1, 1));
    const uint32_t wire = route->get_global_id(route->add_element(1, 1, 1));
    // Being a LAB is not enough before the id is marked.
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(&die, lab));
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&die, lab);
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(&die, wire);
    EXPECT_TRUE(CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(&die, lab));
    // The wire is marked as well, so its element type alone makes this false.
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(&die, wire));
    EXPECT_FALSE(CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(nullptr, lab));
    CUT_DEV_FXPI_UTIL::clear(&die);
}
} // namespace
