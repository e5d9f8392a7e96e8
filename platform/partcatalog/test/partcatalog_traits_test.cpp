/*
 * Checks which traits families, devices and parts have, which part is a family's automatic
 * default, and how changed traits cover those of the table. Lookups go through the shared family
 * and part managers, while changes are made by free functions and hold until they are cleared. The
 * test that changes traits therefore clears them before its last checks, which also leaves the
 * table's values in force for whatever runs next.
 */
#include <gtest/gtest.h>

#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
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
    // The invalid part is the answer for no automatic default. Having parts is not enough to get
    // one: Pellish is answered like the generic family, which has none.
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

TEST(PartCatalogTraitChanges, ChangesOverrideTheTableUntilCleared)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    // The starting values are checked first, so that the changes below are known to turn each of
    // them round.
    EXPECT_TRUE(parts.test_device_trait_of(DEV_DEVICE_SRN270, DEV_DEVICE_TRAIT_AS_RESET_PIN));
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_SRN110, DEV_DEVICE_TRAIT_AXST_X8_ONLY));
    EXPECT_FALSE(parts.test_part_trait_of(DEV_PART_SRN110F1517C2, DEV_PART_TRAIT_VID));
    dev_set_device_trait(DEV_DEVICE_SRN110, DEV_DEVICE_TRAIT_AXST_X8_ONLY, true);
    dev_set_device_trait(DEV_DEVICE_SRN270, DEV_DEVICE_TRAIT_AS_RESET_PIN, false);
    dev_set_part_trait(DEV_PART_SRN110F1517C2, DEV_PART_TRAIT_VID, true);
    // The change was made on the device but is asked through its part I3: a device trait is shared
    // by the parts of the device.
    EXPECT_TRUE(parts.test_device_trait_of(DEV_PART_SRN110F1517I3, DEV_DEVICE_TRAIT_AXST_X8_ONLY));
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_SRN270, DEV_DEVICE_TRAIT_AS_RESET_PIN));
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_SRN110F1517C2, DEV_PART_TRAIT_VID));
    // A part trait belongs to one part: changing C2 leaves I3 as it was, though both are of the
    // same device.
    EXPECT_FALSE(parts.test_part_trait_of(DEV_PART_SRN110F1517I3, DEV_PART_TRAIT_VID));
    // Device trait 32 (PR support) and part trait 32 (VID) are apart.
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_SRN110, DEV_DEVICE_TRAIT_SUPPORTS_PR));
    dev_clear_trait_changes();
    // Clearing works in both directions: the trait switched on is off again, and the one switched
    // off is back on.
    EXPECT_FALSE(parts.test_device_trait_of(DEV_DEVICE_SRN110, DEV_DEVICE_TRAIT_AXST_X8_ONLY));
    EXPECT_TRUE(parts.test_device_trait_of(DEV_DEVICE_SRN270, DEV_DEVICE_TRAIT_AS_RESET_PIN));
    }
