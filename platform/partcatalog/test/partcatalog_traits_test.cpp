#include <gtest/gtest.h>

#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"

namespace
{
TEST(PartcatalogTraits, SupportTraitsAndAutomaticParts)
{
    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    for (DEV_FAMILY_ENUM f : {DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL_E, DEV_FAMILY_SARNDEL, DEV_FAMILY_PELLISH,
                              DEV_FAMILY_TAVISH})
    {
        SCOPED_TRACE(f);
        EXPECT_TRUE(families.test_trait_of(f, DEV_FAMILY_TRAIT_COMPILER_SUPPORT));
        EXPECT_TRUE(families.test_trait_of(f, DEV_FAMILY_TRAIT_INSTALLED));
    }
    // An archived family: installed, restorable, not compiled.
    EXPECT_FALSE(families.test_trait_of(DEV_FAMILY_MERROW, DEV_FAMILY_TRAIT_COMPILER_SUPPORT));
    EXPECT_TRUE(families.test_trait_of(DEV_FAMILY_MERROW, DEV_FAMILY_TRAIT_ARCHIVE_SUPPORT));
    EXPECT_FALSE(families.test_trait_of(DEV_FAMILY_GENERIC, DEV_FAMILY_TRAIT_INSTALLED));

    EXPECT_EQ(families.get_auto_default_part_of(DEV_FAMILY_DROVENAL), DEV_PART_DRV16F672C6);
    EXPECT_EQ(families.get_auto_default_part_of(DEV_FAMILY_PELLISH), DEV_PART_INVALID);
    EXPECT_EQ(families.get_auto_default_part_of(DEV_FAMILY_GENERIC), DEV_PART_INVALID);

    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_TVS3Q144C8, DEV_PART_TRAIT_NO_POF));
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_TVS3Q144C8, DEV_PART_TRAIT_NOT_LISTED));
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_TVS3Q144C8, DEV_PART_TRAIT_NO_PIN_OUT));
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_DRE50F484C8, DEV_PART_TRAIT_UNSUPPORTED));
    EXPECT_EQ(parts.get_external_family_of(DEV_PART_TVS3Q144C8), DEV_FAMILY_TAVISH);
    EXPECT_EQ(parts.get_internal_family_of(DEV_PART_TVS3Q144C8), DEV_FAMILY_TAVISH);

    EXPECT_TRUE(dstr_exists_dev_family_enum_by_string("drovenal e"));
    EXPECT_FALSE(dstr_exists_dev_family_enum_by_string("Nonesuch"));
}
} // namespace

TEST(PartcatalogTraits, NewDeviceDatabaseSupport)
{
    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    EXPECT_TRUE(families.has_new_ddb_support(DEV_FAMILY_DROVENAL));
    EXPECT_FALSE(families.has_new_ddb_support(DEV_FAMILY_GENERIC));
    EXPECT_FALSE(families.has_new_ddb_support(DEV_FAMILY_INVALID));
}
