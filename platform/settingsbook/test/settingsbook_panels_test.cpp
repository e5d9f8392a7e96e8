// What the settings reports read: categories, section types, defaults by
// family, report-window defaults, user-friendly texts and report traits.
#include <gtest/gtest.h>

#include "settingsbook/settingsbook_panels.h"

namespace
{
ACF_VARIABLE_TYPE_ENUM var(int v) { return static_cast<ACF_VARIABLE_TYPE_ENUM>(v); }
} // namespace

TEST(SettingsbookPanels, CategoriesSectionsAndTraits)
{
    EXPECT_EQ(acf_get_file_category(var(685)), ACF_FILE_CATEGORY_FITTER);
    EXPECT_EQ(acf_get_file_category(ACF_VARIABLE_TYPE_DEVICE), ACF_FILE_CATEGORY_DEVICE);
    EXPECT_EQ(acf_get_file_category(ACF_VARIABLE_TYPE_SDC_ENTITY_FILE), ACF_FILE_CATEGORY_ENTITY_FILES);
    EXPECT_EQ(acf_get_file_category(var(4242)), ACF_FILE_CATEGORY_GENERAL);
    EXPECT_TRUE(acf_is_variable_allowed_in_section_type(var(685), 6));
    EXPECT_FALSE(acf_is_variable_allowed_in_section_type(var(685), 12));
    EXPECT_TRUE(acf_is_variable_allowed_in_section_type(var(433), 12));
    EXPECT_TRUE(acf_is_variable_allowed_in_section_type(var(433), 38));
    EXPECT_TRUE(acf_test_variable_trait_of(var(10), 11));
    EXPECT_FALSE(acf_test_variable_trait_of(var(433), 10));
    EXPECT_TRUE(acf_test_variable_trait_of(ACF_VARIABLE_TYPE_DESIGN_HASH, 63));
    EXPECT_TRUE(acf_test_variable_trait_of(var(1194), 66));
    EXPECT_FALSE(acf_test_variable_trait_of(var(10), 13));
}

TEST(SettingsbookPanels, DefaultsAndTexts)
{
    const ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    EXPECT_STREQ(acf->get_assignment_default_value(var(685), DEV_FAMILY_GENERIC), "1.0");
    EXPECT_STREQ(acf->get_assignment_default_value(var(685), DEV_FAMILY_DROVENAL), "2.0");
    EXPECT_EQ(acf->get_assignment_default_value(var(4242), DEV_FAMILY_GENERIC), nullptr);
    EXPECT_EQ(acf->get_assignment_default_value(ACF_VARIABLE_TYPE_FAMILY, DEV_FAMILY_GENERIC), nullptr);
    EXPECT_STREQ(acf_get_report_window_default(var(683), false, false, DEV_FAMILY_GENERIC), "Normal");
    EXPECT_EQ(acf_get_report_window_default(var(685), false, false, DEV_FAMILY_GENERIC), nullptr);
    EXPECT_EQ(acf_string_to_user_friendly("ON"), "On");
    EXPECT_EQ(acf_string_to_user_friendly("off"), "Off");
    EXPECT_EQ(acf_string_to_user_friendly("NORMAL_EFFORT"), "Normal Effort");
    EXPECT_EQ(acf_string_to_user_friendly("Auto"), "Auto");
    EXPECT_TRUE(acf->is_revision_information_unavailable() == !acf->is_project_open());
}
