/*
 * Checks the part catalogue from families down to the locations on a die: traits and base
 * families, the parts of a family or device, the installed mark, and die data that is loaded by
 * kind. Families, parts and devices are asked through shared managers, so a test that changes a
 * mark there has to put it back. The die tests work on a die or device of their own and need no
 * such step. Location texts depend on two kinds of die data being loaded first.
 */
#include <gtest/gtest.h>

#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"

namespace
{
TEST(PartcatalogTest, FamilyTraitsAndBaseFamilies)
{
    const DEV_FAMILY_MANAGER &mgr = DEV_FAMILY_MANAGER::get();
    struct ROW
    {
        int family;
        bool partitioned, pr, hpr, pellish_clocking, hslp;
        int base;
    };
    // Family 61 has base 6 yet supports PR where 6 does not, so traits are not simply taken over
    // from the base. Number 33 gets the answers of 0: none of these traits, and base 0 instead of
    // itself.
    const ROW rows[] = {
        {15, true, false, false, false, false, 15}, {28, true, true, true, true, false, 28},
        {48, true, true, true, true, true, 48},     {50, true, false, false, false, false, 50},
        {6, false, false, false, false, false, 6},  {61, false, true, false, false, false, 6},
        {72, false, false, false, false, false, 72}, {0, false, false, false, false, false, 0},
        {33, false, false, false, false, false, 0},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.family);
        auto f = static_cast<DEV_FAMILY_ENUM>(r.family);
        EXPECT_EQ(mgr.test_trait_of(f, DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN), r.partitioned);
        // Trait 212 has to give the same answer as the partitioned-design trait for each family of
        // the table.
        EXPECT_EQ(mgr.test_trait_of(f, 212), r.partitioned);
        EXPECT_EQ(mgr.test_trait_of(f, DEV_FAMILY_TRAIT_SUPPORTS_PR), r.pr);
        EXPECT_EQ(mgr.test_trait_of(f, DEV_FAMILY_TRAIT_SUPPORTS_HIERARCHICAL_PR), r.hpr);
        EXPECT_EQ(mgr.test_trait_of(f, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING), r.pellish_clocking);
        EXPECT_EQ(mgr.test_trait_of(f, DEV_FAMILY_TRAIT_HAS_HSLP_TILES), r.hslp);
        EXPECT_EQ(mgr.get_base_family_enum(f), r.base);
    }
    // Comparing vectors fixes the order as well as the members, so a family added or moved in the
    // catalogue changes this list too.
    EXPECT_EQ(mgr.get_families(),
              (std::vector<DEV_FAMILY_ENUM>{DEV_FAMILY_MERROW, DEV_FAMILY_DROVENAL_E, DEV_FAMILY_QUENBY,
                                            DEV_FAMILY_SARNDEL, DEV_FAMILY_PELLISH, DEV_FAMILY_DROVENAL,
                                            DEV_FAMILY_OSTREL, DEV_FAMILY_TAVISH, DEV_FAMILY_GENERIC}));
    // Traits of the partition and early-feature switches.
    struct TRAITS
    {
        DEV_FAMILY_ENUM family;
        bool unified, user_partitions, early_a, early_b;
    };
    const TRAITS traits[] = {
        {DEV_FAMILY_QUENBY, true, true, true, false},    {DEV_FAMILY_OSTREL, false, true, true, true},
        {DEV_FAMILY_SARNDEL, false, true, false, false}, {DEV_FAMILY_DROVENAL, false, false, false, false},
    };
    for (const TRAITS &t : traits)
    {
        SCOPED_TRACE(t.family);
        EXPECT_EQ(mgr.test_trait_of(t.family, 42), t.unified);
        EXPECT_EQ(mgr.test_trait_of(t.family, 214), t.user_partitions);
        EXPECT_EQ(mgr.test_trait_of(t.family, 215), t.early_a);
        EXPECT_EQ(mgr.test_trait_of(t.family, 216), t.early_b);
    }
}

TEST(PartcatalogTest, PartsBelongToDevicesAndFamilies)
{
    const DEV_PART_MANAGER &mgr = DEV_PART_MANAGER::get();
    EXPECT_EQ(mgr.get_parts_of_family(DEV_FAMILY_DROVENAL),
              (std::vector<DEV_PART_ENUM>{DEV_PART_DRV16F672C6, DEV_PART_DRV45F1152I5}));
    EXPECT_EQ(mgr.get_parts_of_device(DEV_DEVICE_SRN110),
              (std::vector<DEV_PART_ENUM>{DEV_PART_SRN110F1517C2, DEV_PART_SRN110F1517I3}));
    EXPECT_TRUE(mgr.get_parts_of_family(DEV_FAMILY_GENERIC).empty());
    for (DEV_FAMILY_ENUM f : {DEV_FAMILY_DROVENAL_E, DEV_FAMILY_SARNDEL, DEV_FAMILY_PELLISH, DEV_FAMILY_DROVENAL})
    {
        EXPECT_FALSE(mgr.get_parts_of_family(f).empty()) << f;
    }
    for (DEV_PART_ENUM p : mgr.get_parts())
    {
        // Part numbers lie strictly between the invalid and the generic one. The family found
        // directly must match the one found through the base device, so the two lookups cannot
        // drift apart.
        EXPECT_GT(p, DEV_PART_INVALID);
        EXPECT_LT(p, DEV_PART_GENERIC);
        EXPECT_EQ(mgr.get_family_of(p), mgr.get_family_of_device(mgr.get_base_device_of(p)));
    }
    EXPECT_EQ(mgr.get_family_of(DEV_PART_PLH100F2397E2), DEV_FAMILY_PELLISH);
    EXPECT_EQ(mgr.get_family_of(DEV_PART_TVS3Q144C8), DEV_FAMILY_TAVISH);
    // The generic part lies outside the range of listed parts and has no family, not even the
    // generic one.
    EXPECT_EQ(mgr.get_family_of(DEV_PART_GENERIC), DEV_FAMILY_INVALID);
    EXPECT_EQ(mgr.get_base_device_of(DEV_PART_INVALID), DEV_DEVICE_INVALID);
}

TEST(PartcatalogTest, DeviceAndPartTraits)
{
    const DEV_PART_MANAGER &mgr = DEV_PART_MANAGER::get();
    // Drovenal families decide PR per device.
    EXPECT_TRUE(mgr.test_device_trait_of(DEV_PART_DRV16F672C6, DEV_DEVICE_TRAIT_SUPPORTS_PR));
    EXPECT_TRUE(mgr.test_device_trait_of(DEV_PART_DRE25F484I7, DEV_DEVICE_TRAIT_SUPPORTS_PR));
    EXPECT_FALSE(mgr.test_device_trait_of(DEV_PART_DRE50F484C8, DEV_DEVICE_TRAIT_SUPPORTS_PR));
    // The same question can be put with a device as well as with a part; the invalid device has no
    // trait and raises no error.
    EXPECT_TRUE(mgr.test_device_trait_of(DEV_DEVICE_SRN110, DEV_DEVICE_TRAIT_SMART_ACTION_DIGEST));
    EXPECT_FALSE(mgr.test_device_trait_of(DEV_DEVICE_INVALID, DEV_DEVICE_TRAIT_SMART_ACTION_DIGEST));
    EXPECT_TRUE(mgr.test_part_trait_of(DEV_PART_PLH040F1152C1, DEV_PART_TRAIT_NEEDS_PR_POF_ID));
    EXPECT_FALSE(mgr.test_part_trait_of(DEV_PART_DRV16F672C6, DEV_PART_TRAIT_NEEDS_PR_POF_ID));
}

TEST(PartcatalogTest, InstalledMarkCanBeTakenAwayAndRestored)
{
    DEV_PART_MANAGER &mgr = DEV_PART_MANAGER::get();
    for (DEV_DEVICE_ENUM d : mgr.get_devices())
    {
        EXPECT_TRUE(mgr.device_is_installed(d)) << d;
    }
    EXPECT_FALSE(mgr.device_is_installed(DEV_DEVICE_INVALID));
    mgr.set_device_installed(DEV_DEVICE_DRV45, false);
    // EXPECT and not ASSERT: after a failed check the test still runs on to the line that restores
    // the mark, so later tests find the device installed.
    EXPECT_FALSE(mgr.device_is_installed(DEV_DEVICE_DRV45));
    EXPECT_TRUE(mgr.device_is_installed(DEV_DEVICE_DRV16));
    mgr.set_device_installed(DEV_DEVICE_DRV45, true);
    EXPECT_TRUE(mgr.device_is_installed(DEV_DEVICE_DRV45));
}

TEST(PartcatalogTest, DieDataLoadsByKindAndIgnoresUnknownKinds)
{
    DEV_DIE_INFO die(4, 4);
    EXPECT_TRUE(die.load_data(DEV_DIE_INFO_TYPE_ROUTE));
    EXPECT_TRUE(die.is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    EXPECT_FALSE(die.is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    // The failure stays set for this kind until it is cleared, which the last check of the test
    // relies on.
    die.set_load_failure(DEV_DIE_INFO_TYPE_PLACE, true);
    EXPECT_FALSE(die.load_data(DEV_DIE_INFO_TYPE_PLACE));
    die.unload_data(DEV_DIE_INFO_TYPE_ROUTE);
    EXPECT_FALSE(die.is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    // Kinds outside the die's table: nothing loads, nothing is written.
    for (int kind : {-1, 5, 64, 1 << 20})
    {
        const auto type = static_cast<DEV_DIE_INFO_TYPE_ENUM>(kind);
        die.set_load_failure(type, false);
        EXPECT_FALSE(die.load_data(type)) << kind;
        EXPECT_FALSE(die.is_data_loaded(type)) << kind;
        die.unload_data(type);
    }
    // Still refused, as the failure set above holds. Had one of the false values given for kinds
    // such as 5 or 64 landed in the slot of this kind, the load could succeed.
    EXPECT_FALSE(die.load_data(DEV_DIE_INFO_TYPE_PLACE));
}
} // namespace

TEST(PartcatalogTest, UserLocationTextsNeedTheDieDataLoaded)
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV16F672C6);
    // The references below point into the device, so it has to exist and to outlive them. ASSERT
    // ends the test before a null pointer is followed.
    ASSERT_NE(device, nullptr);
    DEV_DIE_INFO &die = *device->get_die_info();
    DYGR_PLACE_INFO &place = *die.get_dygr_die_info()->get_place_info();
    const int le = place.add_location(DEV_ELEMENT_LE, 2, 3);
    // Same kind and place as the one before: the two texts differ just in the last number, N0 and
    // N1, given in the order of adding.
    const int second = place.add_location(DEV_ELEMENT_LE, 2, 3);
    const int other = place.add_location(99, 4, 0);
    EXPECT_EQ(die.get_user_location_string(le), "");
    ASSERT_TRUE(die.load_data(DEV_DIE_INFO_TYPE_PLACE, ""));
    // Place data alone is not enough: the text stays empty until the route data is loaded as well.
    EXPECT_EQ(die.get_user_location_string(le), "");
    ASSERT_TRUE(die.load_data(DEV_DIE_INFO_TYPE_ROUTE, ""));
    EXPECT_EQ(die.get_user_location_string(le), "LE_X2_Y3_N0");
    EXPECT_EQ(die.get_user_location_string(second), "LE_X2_Y3_N1");
    // Kind 99 gets no name in the text but an E and its number, and the count at its own place
    // starts at N0 again.
    EXPECT_EQ(die.get_user_location_string(other), "E99_X4_Y0_N0");
    // An id that was not added here still gets a text, made from the number, once the data is
    // loaded.
    EXPECT_EQ(die.get_user_location_string(500), "LOCATION_500");
}
