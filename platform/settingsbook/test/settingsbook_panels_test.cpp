// What the settings reports read: categories, section types, defaults by
// family, report-window defaults, user-friendly texts and report traits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settingsbook/settingsbook_panels.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
// Spares the casts, as these tests address many variables by number, including numbers that have
// no name here.
ACF_VARIABLE_TYPE_ENUM var(int v) { return static_cast<ACF_VARIABLE_TYPE_ENUM>(v); }
} // namespace

TEST(SettingsbookPanels, CategoriesSectionsAndTraits)
{
    EXPECT_EQ(acf_get_file_category(var(685)), ACF_FILE_CATEGORY_FITTER);
    EXPECT_EQ(acf_get_file_category(ACF_VARIABLE_TYPE_DEVICE), ACF_FILE_CATEGORY_DEVICE);
    EXPECT_EQ(acf_get_file_category(ACF_VARIABLE_TYPE_SDC_ENTITY_FILE), ACF_FILE_CATEGORY_ENTITY_FILES);
    // 4242 has no category of its own and falls back to GENERAL, so the lookup answers for such
    // numbers too.
    EXPECT_EQ(acf_get_file_category(var(4242)), ACF_FILE_CATEGORY_GENERAL);
    EXPECT_TRUE(acf_is_variable_allowed_in_section_type(var(685), 6));
    EXPECT_FALSE(acf_is_variable_allowed_in_section_type(var(685), 12));
    // One variable may be allowed in several section types: 433 is in 12 and in 38, while 685 is
    // in 6 but not in 12.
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
    // The default depends on the family: 685 gives "1.0" for GENERIC and "2.0" for DROVENAL. A
    // null pointer means there is no default, which callers must check before reading the text.
    EXPECT_STREQ(acf->get_assignment_default_value(var(685), DEV_FAMILY_GENERIC), "1.0");
    EXPECT_STREQ(acf->get_assignment_default_value(var(685), DEV_FAMILY_DROVENAL), "2.0");
    EXPECT_EQ(acf->get_assignment_default_value(var(4242), DEV_FAMILY_GENERIC), nullptr);
    EXPECT_EQ(acf->get_assignment_default_value(ACF_VARIABLE_TYPE_FAMILY, DEV_FAMILY_GENERIC), nullptr);
    EXPECT_STREQ(acf_get_report_window_default(var(683), false, false, DEV_FAMILY_GENERIC), "Normal");
    // The report window has its own defaults: 685 gives none here although it has the default
    // "1.0" above.
    EXPECT_EQ(acf_get_report_window_default(var(685), false, false, DEV_FAMILY_GENERIC), nullptr);
    EXPECT_EQ(acf_string_to_user_friendly("ON"), "On");
    EXPECT_EQ(acf_string_to_user_friendly("off"), "Off");
    // The underscore becomes a blank and both words keep a capital first letter; a text already in
    // mixed case, such as "Auto", passes through unchanged.
    EXPECT_EQ(acf_string_to_user_friendly("NORMAL_EFFORT"), "Normal Effort");
    EXPECT_EQ(acf_string_to_user_friendly("Auto"), "Auto");
    EXPECT_TRUE(acf->is_revision_information_unavailable() == !acf->is_project_open());
}

// The answers the reports ask at once are those of the functions asked one
// by one, for the variables the tables list and those past them, also with
// traits set at run time.
TEST(SettingsbookPanels, ReportAnswersAreThoseOfTheSingleLookups)
{
    const ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    std::vector<int> variables;
    // Runs from -1 to 2099; the numbers added next lie beyond that dense range, up to 1 << 20 =
    // 1048576.
    for (int v = -1; v < 2100; ++v)
        variables.push_back(v);
    for (int v : {4242, 5000, 54999, 1 << 20})
        variables.push_back(v);
    const std::vector<std::vector<int>> trait_lists{{10}, {11}, {10, 11, 12}, {12, 63}, {}};
    // Kept as a lambda because it runs twice, before and after traits are changed at run time.
    const auto check_all = [&] {
        for (int v : variables)
        {
            const ACF_VARIABLE_TYPE_ENUM type = var(v);
            for (const std::vector<int> &traits : trait_lists)
            {
                // The expected answer is the OR of the single trait lookups, so for the empty list
                // it stays false whatever traits the variable has.
                bool any = false;
                for (int trait : traits)
                    any = any || acf_test_variable_trait_of(type, trait);
                EXPECT_EQ(acf_variable_has_any_trait(type, traits), any) << "variable " << v;
            }
            for (DEV_FAMILY_ENUM family : {DEV_FAMILY_GENERIC, DEV_FAMILY_DROVENAL, DEV_FAMILY_SARNDEL})
            {
                SCOPED_TRACE(testing::Message() << "variable " << v << " family " << family);
                const ACF_REPORT_VARIABLE answer = acf_get_report_variable(type, family);
                EXPECT_EQ(answer.type, type);
                EXPECT_EQ(answer.category, acf_get_file_category(type));
                EXPECT_EQ(answer.not_in_non_defaults, acf_test_variable_trait_of(type, 63));
                EXPECT_EQ(answer.includes_family, acf_variable_includes_family(type, family));
                EXPECT_EQ(answer.default_value, acf->get_assignment_default_value(type, family));
                EXPECT_EQ(answer.window_default, acf_get_report_window_default(type, false, false, family));
                std::string name;
                answer.append_user_name(name);
                std::string expected;
                acf_append_variable_user_name(expected, type);
                EXPECT_EQ(name, expected);
            }
        }
    };
    check_all();
    // 433 lies inside the dense range walked above, 5000 and 54999 outside it, so the changes
    // reach both kinds of variable. For 54999, trait 11 alone is enough to match the list {10,
    // 11}.
    acf_set_variable_trait(var(5000), 63, true);
    acf_set_variable_trait(var(54999), 11, true);
    acf_set_variable_trait(var(433), 10, true);
    EXPECT_TRUE(acf_get_report_variable(var(5000), DEV_FAMILY_GENERIC).not_in_non_defaults);
    EXPECT_TRUE(acf_variable_has_any_trait(var(54999), std::vector<int>{10, 11}));
    check_all();
    // Traits stay set beyond the test. Leaving trait 10 on 433 would break
    // CategoriesSectionsAndTraits, which expects it unset, if that test ran later in the same
    // process.
    acf_set_variable_trait(var(5000), 63, false);
    acf_set_variable_trait(var(54999), 11, false);
    acf_set_variable_trait(var(433), 10, false);
    EXPECT_FALSE(acf_get_report_variable(var(5000), DEV_FAMILY_GENERIC).not_in_non_defaults);
    EXPECT_FALSE(acf_variable_has_any_trait(var(54999), std::vector<int>{10, 11}));
}
