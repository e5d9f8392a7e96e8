/*
 * Checks how a device becomes the current one, what it reports about itself and how it goes away
 * again. The current device is state shared by the whole process, and creation is refused while
 * one exists. Each test therefore begins with destroy_device: an ASSERT that fails in an earlier
 * test returns at once and skips that test's own cleanup. Pointers taken from the current device
 * are used only until the next destroy_device.
 */
#include <gtest/gtest.h>

#include "partloader/partloader.h"

TEST(PartLoader, OneCurrentDeviceAtATime)
{
    DMGR_UTILITY::destroy_device();
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    // A refused creation must leave nothing current, or the valid request that follows would be
    // refused too.
    EXPECT_FALSE(DMGR_UTILITY::create_device(DEV_PART_INVALID));
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // ASSERT rather than EXPECT, since the lines below dereference the pointer.
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->get_basic_info()->get_family_enum(), DEV_FAMILY_DROVENAL);
    EXPECT_EQ(device->get_basic_info()->get_part_enum(), DEV_PART_DRV16F672C6);
    EXPECT_FALSE(DMGR_UTILITY::create_device(DEV_PART_MRW7F256C6)) << "a device is already current";

    DEV_DIE_INFO *die = device->get_die_info();
    EXPECT_TRUE(die->load_data(DEV_DIE_INFO_TYPE_PLACE));
    EXPECT_TRUE(die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    // The forced failure is set per data type: ROUTE then fails to load and stays unloaded,
    // although PLACE has just loaded on the same die.
    die->set_load_failure(DEV_DIE_INFO_TYPE_ROUTE, true);
    EXPECT_FALSE(die->load_data(DEV_DIE_INFO_TYPE_ROUTE));
    EXPECT_FALSE(die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    die->get_dygr_die_info()->set(4, "x");
    EXPECT_EQ(die->get_dygr_die_info()->query(4), "x");
    // Index 2 was never set, so the query gives an empty string and not the text stored under 4.
    EXPECT_EQ(die->get_dygr_die_info()->query(2), "");

    DMGR_UTILITY::destroy_device();
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
}

TEST(PartLoader, UninstalledDeviceIsNotCreated)
{
    DMGR_UTILITY::destroy_device();
    // The installed flag belongs to the shared part manager, not to a device, so it outlives this
    // test. It must be set back below, or later tests could not create DRV16F672C6.
    DEV_PART_MANAGER::get().set_device_installed(DEV_DEVICE_DRV16, false);
    // EXPECT lets the test run on after a failure, so the flag is still restored.
    EXPECT_FALSE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    DEV_PART_MANAGER::get().set_device_installed(DEV_DEVICE_DRV16, true);
}

TEST(PartLoader, CurrentDeviceDescribesItsElementsAndFlags)
{
    DMGR_UTILITY::destroy_device();
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    const DEV_BASIC_INFO *info = DMGR_UTILITY::get_current_device()->get_basic_info();
    const DEV_ELEMENT_DESC *le = info->get_element_by_enum(DEV_ELEMENT_LE);
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->get_element_enum(), DEV_ELEMENT_LE);
    EXPECT_EQ(le->get_string_data(DEV_ELEMENT_DESC_STRING_NAME), "LE");
    EXPECT_EQ(le->get_string_data(DEV_ELEMENT_DESC_STRING_MARKETING_NAME), "Logic cell");
    EXPECT_EQ(le->get_int_data(DEV_ELEMENT_DESC_INT_TOTAL_COUNT), 16000);
    const DEV_ELEMENT_DESC *io = info->get_element_by_enum(DEV_ELEMENT_IO);
    ASSERT_NE(io, nullptr);
    // The validity query tells a missing string from an empty one; the getter alone gives "" here.
    EXPECT_FALSE(io->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_MARKETING_NAME));
    EXPECT_EQ(io->get_string_data(DEV_ELEMENT_DESC_STRING_MARKETING_NAME), "");
    EXPECT_TRUE(io->is_valid_bool_enum(5));
    EXPECT_TRUE(io->get_bool_data(5));
    EXPECT_EQ(info->get_element_by_enum(259), nullptr);

    EXPECT_TRUE(info->is_valid_bool_enum(3));
    EXPECT_TRUE(info->get_bool_data(3));
    // A flag has three states: 3 is present and true, 7 is present and false, 4 is not present at
    // all.
    EXPECT_TRUE(info->is_valid_bool_enum(7));
    EXPECT_FALSE(info->get_bool_data(7));
    EXPECT_FALSE(info->is_valid_bool_enum(4));
    EXPECT_EQ(info->get_int_data(1), 16);
    DMGR_UTILITY::destroy_device();

    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MRW7F256C6));
    // An element that another part describes is still null here, so callers must check the result
    // for each device.
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_LE), nullptr);
    DMGR_UTILITY::destroy_device();
}

TEST(PartLoader, TypicalDeviceOfAFamily)
{
    DMGR_UTILITY::destroy_device();
    // No device becomes current on this failure, which is why the next call can succeed.
    EXPECT_EQ(DMGR_UTILITY::create_typical_device(DEV_FAMILY_INVALID), nullptr);
    DEV_DEVICE *typical = DMGR_UTILITY::create_typical_device(DEV_FAMILY_DROVENAL);
    ASSERT_NE(typical, nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), typical);
    EXPECT_EQ(typical->get_basic_info()->get_family_enum(), DEV_FAMILY_DROVENAL);
    ASSERT_TRUE(typical->get_basic_info()->is_valid_string_enum(0));
    EXPECT_EQ(typical->get_basic_info()->get_string_data(0), "Typical");
    // A device is current already.
    EXPECT_EQ(DMGR_UTILITY::create_typical_device(DEV_FAMILY_DROVENAL), nullptr);
    DMGR_UTILITY::destroy_device();
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    // String 0 separates the two ways of creation: a device created from a named part must not
    // carry the "Typical" text.
    EXPECT_NE(DMGR_UTILITY::get_current_device()->get_basic_info()->get_string_data(0), "Typical");
    DMGR_UTILITY::destroy_device();
}
