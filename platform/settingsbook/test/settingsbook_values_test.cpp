// Enumerated values, value types, families, sections and user-interface names.
#include <gtest/gtest.h>

#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
// Variables the tests address by number: 324 prints as OPTIMIZATION_MODE, and 339 is what the text
// "rapid_design_exploration" resolves to.
const auto MODE = static_cast<ACF_VARIABLE_TYPE_ENUM>(324);
const auto RDE = static_cast<ACF_VARIABLE_TYPE_ENUM>(339);
const auto EFFORT = static_cast<ACF_VARIABLE_TYPE_ENUM>(1178);

// Lets the tests write a value as a plain number where the functions take the enum type.
ACF_ENUM_VALUE_ENUM value(int v)
{
    return static_cast<ACF_ENUM_VALUE_ENUM>(v);
}

TEST(SettingsValues, ValuesOfEnumeratedVariables)
{
    std::vector<ACF_ENUM_VALUE_ENUM> modes = acf_get_variable_enum_value_types(MODE, false, 72);
    // The count fits an unbroken run from 31 to 44 (44 - 31 + 1 = 14). It is asserted rather than
    // expected because front() and back() on an empty vector are undefined.
    ASSERT_EQ(modes.size(), 14u);
    EXPECT_EQ(modes.front(), 31);
    EXPECT_EQ(modes.back(), 44);
    // A variable's values need not be consecutive, and comparing vectors fixes their order as well
    // as their content.
    EXPECT_EQ(acf_get_variable_enum_value_types(RDE, false, 72), (std::vector{value(3), value(47), value(48)}));
    // Variable 1149 holds free text, as its value type below confirms, so it has no list of
    // values.
    EXPECT_TRUE(acf_get_variable_enum_value_types(static_cast<ACF_VARIABLE_TYPE_ENUM>(1149), false, 72).empty());

    // Debug values are scattered inside the mode's range: 43 sits between 39 and 44 but is not
    // one, so a range check could not replace the lookup.
    for (int debug : {37, 38, 39, 44})
        EXPECT_TRUE(acf_is_value_debug(MODE, value(debug))) << debug;
    EXPECT_FALSE(acf_is_value_debug(MODE, value(43)));
    EXPECT_FALSE(acf_is_value_debug(RDE, value(44))); // another variable's value

    EXPECT_EQ(acf_enum_type_to_string(value(43)), "FAST_COMPILE");
    EXPECT_EQ(acf_enum_type_to_user_string(value(43)), "Fast compile");
    EXPECT_EQ(acf_enum_type_to_user_string(value(47)), "QOR");
    EXPECT_EQ(acf_enum_type_to_user_string(value(48)), "Hold Only");
    // An unknown value prints as its number instead of failing.
    EXPECT_EQ(acf_enum_type_to_string(value(999)), "999");
}

TEST(SettingsValues, TextToValue)
{
    // The last argument decides whether letter case is ignored: "hold only" matches the user text
    // "Hold Only" with true, and gives the invalid value with false.
    EXPECT_EQ(acf_variable_ui_string_to_enum(RDE, "hold only", true), 48);
    EXPECT_EQ(acf_variable_ui_string_to_enum(RDE, "hold only", false), ACF_ENUM_VALUE_INVALID);
    EXPECT_EQ(acf_variable_ui_string_to_enum(EFFORT, "MAXIMUM EFFORT", true), 112);
    EXPECT_EQ(acf_enum_type_to_user_string(value(112)), "Maximum Effort");
    // A value of another variable is not this one's.
    EXPECT_EQ(acf_variable_ui_string_to_enum(MODE, "QOR", true), ACF_ENUM_VALUE_INVALID);
}

// The enumerated value of a global assignment, as its number, user name or
// internal name; a text naming no value leaves the illegal-value status.
TEST(SettingsValues, EnumValueOfAGlobalAssignment)
{
    // The manager is one shared object, so each case must close its project before the next one
    // opens another.
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    ACF_MGR_INPUT_PARAMETERS revision_type;
    revision_type.set_variable_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(178));
    struct CASE
    {
        const char *assigned; // null: unassigned
        int value;
        ACF_MANAGER::STATUS status;
    };
    // A value of 0 is ambiguous: an unassigned variable gives 0 with a legal status, while "7" and
    // "Balanced" give 0 with an illegal one. Callers therefore need the status too. "7" shows that
    // a well-formed number is still checked against the variable's own values.
    const CASE cases[] = {
        {nullptr, 0, ACF_MANAGER::LEGAL},           {"5", 5, ACF_MANAGER::LEGAL},
        {"pr implementation", 6, ACF_MANAGER::LEGAL}, {"PR_BASE", 4, ACF_MANAGER::LEGAL},
        {"7", 0, ACF_MANAGER::ILLEGAL_VALUE},       {"Balanced", 0, ACF_MANAGER::ILLEGAL_VALUE},
    };
    for (const CASE &c : cases)
    {
        std::vector<kvtest::KSF_ASSIGNMENT> ksf;
        // The assignment is keyed by the variable's number, the same 178 that the query is set up
        // with; a null case writes no assignment at all.
        if (c.assigned != nullptr)
            ksf.emplace_back("178", c.assigned);
        kvtest::PROJECT_DIR dir("top", ksf);
        // A failed open ends the test here, so no query runs without a project.
        ASSERT_EQ(mgr->open_project(dir.str(), dir.project(), dir.revision()), ACF_MANAGER::LEGAL);
        EXPECT_EQ(mgr->get_global_assignment_enum_value(revision_type), c.value) << (c.assigned ? c.assigned : "-");
        // The status describes the latest operation, so it is read straight after the query and
        // before the project is closed.
        EXPECT_EQ(mgr->get_last_error_status(), c.status) << (c.assigned ? c.assigned : "-");
        mgr->close_project();
    }
    EXPECT_EQ(acf_enum_type_to_string(value(5)), "PR_SYNTHESIS");
    // Drops the messages recorded so far, so that they do not carry over into later tests.
    msg_clear_recorded();
}

TEST(SettingsValues, TypesFamiliesSectionsAndNames)
{
    EXPECT_EQ(acf_get_value_type(MODE), ACF_VALUE_TYPE_ENUM);
    // The effort variable has its own value type, yet its texts resolve to value numbers through
    // the same lookup as ordinary enumerated variables.
    EXPECT_EQ(acf_get_value_type(EFFORT), ACF_VALUE_TYPE_EFFORT_ENUM);
    EXPECT_EQ(acf_get_value_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(1149)), ACF_VALUE_TYPE_TEXT);

    const auto off_327 = static_cast<ACF_VARIABLE_TYPE_ENUM>(327);
    EXPECT_TRUE(acf_variable_includes_family(off_327, DEV_FAMILY_SARNDEL));
    EXPECT_FALSE(acf_variable_includes_family(off_327, DEV_FAMILY_DROVENAL));
    EXPECT_FALSE(acf_variable_includes_family(off_327, DEV_FAMILY_GENERIC));
    // The mode accepts the family that 327 refuses, so the refusal above belongs to the variable
    // and not to the family.
    EXPECT_TRUE(acf_variable_includes_family(MODE, DEV_FAMILY_DROVENAL));

    EXPECT_EQ(acf_get_variable_section_type(ACF_VARIABLE_TYPE_DEVICE), 24);
    EXPECT_EQ(acf_get_variable_section_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(433)), 12);
    EXPECT_EQ(acf_get_variable_section_type(MODE), 6);

    EXPECT_EQ(acf_get_variable_ui_name_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(1149)), "Area Optimization Effort");
    // Without a user-interface name the number stands in, here "979".
    EXPECT_EQ(acf_get_variable_ui_name_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(979)), "979");
    EXPECT_EQ(acf_variable_type_to_string(MODE), "OPTIMIZATION_MODE");
    EXPECT_EQ(acf_string_to_variable_type("rapid_design_exploration"), RDE);
    // Neighbouring numbers differ in trait 66, so a trait cannot be inferred from a variable's
    // position in the numbering.
    EXPECT_TRUE(acf_test_variable_trait_of(static_cast<ACF_VARIABLE_TYPE_ENUM>(1194), 66));
    EXPECT_FALSE(acf_test_variable_trait_of(static_cast<ACF_VARIABLE_TYPE_ENUM>(1193), 66));
}
} // namespace

TEST(SettingsValues, PllBandwidthPresets)
{
    const auto preset = static_cast<ACF_VARIABLE_TYPE_ENUM>(669);
    EXPECT_EQ(acf_get_value_type(preset), ACF_VALUE_TYPE_ENUM);
    // The texts vary in letter case on purpose, since the lookup below is asked to ignore it.
    const std::pair<const char *, int> cases[] = {{"Auto", 49}, {"high", 82}, {"LOW", 83}, {"Medium", 107}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(acf_variable_ui_string_to_enum(preset, text, true), value) << text;
    EXPECT_EQ(acf_variable_ui_string_to_enum(preset, "Balanced", true), ACF_ENUM_VALUE_INVALID);
}
