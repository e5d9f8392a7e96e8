// Families with pass-through register sites.
#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"
#include "pipelinesites/pipelinesites.h"

TEST(Fxpi, FamiliesWithPassThroughSites)
{
    EXPECT_TRUE(FXPI::is_fxpi_family(DEV_FAMILY_PELLISH));
    EXPECT_FALSE(FXPI::is_fxpi_family(DEV_FAMILY_DROVENAL));
}

TEST(Fxpi, RegisterSitesComeFromTheDevicesPart)
{
    FXPI::set_register_sites(DEV_PART_DRV16F672C6, {4, 9});
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV16F672C6);
    ASSERT_NE(device, nullptr);
    FXPI::UTIL util;
    // A default-built UTIL holds no sites, so 4 reads as none until the device's UTIL is moved in.
    EXPECT_EQ(util.get_fxpi_loc_type(4), FXPI::FXPI_LOC_TYPE_NONE);
    util = FXPI::UTIL(*device);
    EXPECT_EQ(util.get_fxpi_loc_type(4), FXPI::FXPI_LOC_TYPE_REGISTER);
    EXPECT_EQ(util.get_fxpi_loc_type(5), FXPI::FXPI_LOC_TYPE_NONE);
    // The empty list replaces {4, 9}. The check builds a new UTIL because util still holds the
    // copy taken before this call.
    FXPI::set_register_sites(DEV_PART_DRV16F672C6, {});
    EXPECT_EQ(FXPI::UTIL(*device).get_fxpi_loc_type(4), FXPI::FXPI_LOC_TYPE_NONE);
}
