// Families with pass-through register sites.
#include <gtest/gtest.h>

#include "pipelinesites/pipelinesites.h"

TEST(Fxpi, FamiliesWithPassThroughSites)
{
    EXPECT_TRUE(FXPI::is_fxpi_family(DEV_FAMILY_PELLISH));
    EXPECT_FALSE(FXPI::is_fxpi_family(DEV_FAMILY_DROVENAL));
}
