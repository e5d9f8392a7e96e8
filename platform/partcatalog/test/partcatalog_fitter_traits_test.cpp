/*
 * Checks the catalogue answers that concern the fitter: which families have the Tcl fitter trait,
 * and which parts can be used. It only reads the two shared managers, so it needs no clean-up.
 */
#include <gtest/gtest.h>

#include "partcatalog/partcatalog.h"

TEST(PartcatalogFitterTraits, TclFitterFamiliesAndUnsupportedParts)
{
    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_DROVENAL, DEV_FAMILY_SARNDEL})
        EXPECT_TRUE(families.test_trait_of(family, DEV_FAMILY_TRAIT_TCL_FITTER_SUPPORT)) << family;
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_DROVENAL_E, DEV_FAMILY_PELLISH, DEV_FAMILY_GENERIC})
        EXPECT_FALSE(families.test_trait_of(family, DEV_FAMILY_TRAIT_TCL_FITTER_SUPPORT)) << family;
    // The sample's family has an installed, supported part.
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    bool usable = false;
    for (DEV_PART_ENUM part : parts.get_parts_of_family(DEV_FAMILY_DROVENAL))
    {
        // A part counts when its base device is installed and it lacks the unsupported trait. One
        // such part is enough, and usable then stays true for the rest of the loop.
        usable = usable || (parts.device_is_installed(parts.get_base_device_of(part)) &&
                            !parts.test_part_trait_of(part, DEV_PART_TRAIT_UNSUPPORTED));
    }
    EXPECT_TRUE(usable);
    EXPECT_TRUE(parts.test_part_trait_of(DEV_PART_DRE50F484C8, DEV_PART_TRAIT_UNSUPPORTED));
}
