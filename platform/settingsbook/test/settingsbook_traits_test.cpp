/*
 * These tests pin the variable tables from outside: which traits a variable carries, which
 * variable a file type maps to, and how names and defaults read. Numbers without a named
 * enumerator in the tests are cast to the enum, so the lookups are exercised by raw number as well
 * as by name.
 */
#include <gtest/gtest.h>

#include "settingsbook/settingsbook.h"

TEST(SettingsBookTraits, TraitsFileTypesNamesAndDefaults)
{
    EXPECT_TRUE(acf_test_variable_trait_of(static_cast<ACF_VARIABLE_TYPE_ENUM>(726), 1));
    EXPECT_FALSE(acf_test_variable_trait_of(static_cast<ACF_VARIABLE_TYPE_ENUM>(726), 2));
    EXPECT_FALSE(acf_test_variable_trait_of(ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY, 1));

    EXPECT_EQ(acf_fio_file_type_to_var_type(47, false), ACF_VARIABLE_TYPE_DESIGN_FILE);
    EXPECT_EQ(acf_fio_file_type_to_var_type(191, false), ACF_VARIABLE_TYPE_IP_FILE);
    // A file type with no matching variable gives the invalid type, which callers must test for
    // before using the result.
    EXPECT_EQ(acf_fio_file_type_to_var_type(12, false), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_variable_type_to_string(ACF_VARIABLE_TYPE_IP_FILE), "IP_FILE");
    EXPECT_EQ(acf_variable_type_to_string(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY), "PROJECT_OUTPUT_DIRECTORY");
    // With no user name to show, the lookup falls back to the variable's number in decimal.
    EXPECT_EQ(acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(729)), "729");

    EXPECT_EQ(acf_get_variable_default_value(ACF_VARIABLE_TYPE_PR_CORE_REGION_MODE, nullptr, false, 72), "Off");
    EXPECT_EQ(acf_get_variable_default_value(ACF_VARIABLE_TYPE_DEVICE, nullptr, false, 72), "AUTO");
    EXPECT_EQ(acf_get_variable_default_value(ACF_VARIABLE_TYPE_IP_FILE, nullptr, false, 72), "");
}

TEST(SettingsBookTraits, ThePlaceboundRegionTextsBelongToTheUpperPartition)
{
    const int upper = ACF_VARIABLE_TRAIT_TYPE_OWNED_BY_UPPER_PARTITION;
    EXPECT_TRUE(acf_test_variable_trait_of(ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, upper));
    EXPECT_TRUE(acf_test_variable_trait_of(ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, upper));
    // A placebound variable does not carry the trait merely by being one: the reserved variable is
    // refused, as is the partition itself.
    EXPECT_FALSE(acf_test_variable_trait_of(ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED, upper));
    EXPECT_FALSE(acf_test_variable_trait_of(ACF_VARIABLE_TYPE_PARTITION, upper));
    EXPECT_EQ(acf_variable_type_to_string(ACF_VARIABLE_TYPE_ENTITY_REBINDING), "ENTITY_REBINDING");
    // Lookup by name ignores letter case, although the name is printed in capitals.
    EXPECT_EQ(acf_string_to_variable_type("entity_rebinding"), ACF_VARIABLE_TYPE_ENTITY_REBINDING);
}
