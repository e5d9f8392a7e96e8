// Die types of parts by die location.
#include <gtest/gtest.h>

#include "partcatalog/partcatalog_die_types.h"

TEST(PartCatalogDieTypes, SetPerPartAndLocation)
{
    // Device files loaded by earlier tests set die types of their own.
    dev_clear_device_die_types();
    EXPECT_EQ(dev_get_device_die_type_of(DEV_PART_DRV45F1152I5, 7), 0);
    dev_set_device_die_type_of(DEV_PART_DRV45F1152I5, 7, 20);
    EXPECT_EQ(dev_get_device_die_type_of(DEV_PART_DRV45F1152I5, 7), 20);
    EXPECT_EQ(dev_get_device_die_type_of(DEV_PART_DRV45F1152I5, 6), 0);
    EXPECT_EQ(dev_get_device_die_type_of(DEV_PART_DRV16F672C6, 7), 0);
    dev_set_device_die_type_of(static_cast<DEV_PART_ENUM>(-5), 7, 20);
    EXPECT_EQ(dev_get_device_die_type_of(static_cast<DEV_PART_ENUM>(-5), 7), 0);
    dev_clear_device_die_types();
    EXPECT_EQ(dev_get_device_die_type_of(DEV_PART_DRV45F1152I5, 7), 0);
}
