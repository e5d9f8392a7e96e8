/*
 * Checks how variables are found and described: by user name, by lookup parameters, by family and
 * by trait. The name, family and value tests call free functions and need no project; the
 * parameter and trait tests open a small project in the ACF_MANAGER singleton and close it at the
 * end. A trait filter is state of that manager, not of one query, so it must be reset before
 * unfiltered answers can be expected again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "kvproject.h"
#include "kvtest.h"
#include "settingsbook/settingsbook.h"

namespace
{
TEST(SettingsbookLookup, AppendedUserNamesAreTheUserNames)
{
    // The list mixes named variables, unnamed numbers, a negative one and both ends of the int32
    // range, since the two functions have to agree there too.
    for (int variable : {0, 1, 82, static_cast<int>(ACF_VARIABLE_TYPE_PRESERVE), static_cast<int>(ACF_VARIABLE_TYPE_DEVICE),
                         1398, 54999, -7, INT32_MIN, INT32_MAX})
    {
        const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
        // Starting from "x" shows that the function appends to the string instead of replacing it.
        std::string out = "x";
        acf_append_variable_user_name(out, type);
        EXPECT_EQ(out, "x" + acf_get_variable_user_name(type)) << variable;
    }
}

TEST(SettingsbookLookup, SuiteFormOfTheLookupParameters)
{
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    kvtest::PROJECT_DIR proj("p", {{"FAMILY", "Drovenal"}, {"82", "a.txt"}, {"PRESERVE", "final", "p|a"}});
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    EXPECT_EQ(acf_get_variable_user_name(ACF_VARIABLE_TYPE_PRESERVE), "PRESERVE");
    EXPECT_EQ(acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(82)), "82");

    ACF_MGR_INPUT_PARAMETERS params;
    params.set_variable_type(ACF_VARIABLE_TYPE_PRESERVE);
    // The reset drops the PRESERVE set above, so get_variables below holds FAMILY alone.
    params.reset();
    params.set_variable_type(ACF_VARIABLE_TYPE_FAMILY);
    params.set_variable_string("FAMILY");
    params.set_entity_name("p", true);
    EXPECT_EQ(params.get_variables(), std::vector<ACF_VARIABLE_TYPE_ENUM>{ACF_VARIABLE_TYPE_FAMILY});
    EXPECT_EQ(params.get_entity_name(), "p");
    EXPECT_EQ(mgr->get_global_assignment_ptr(params)->get_value(), "Drovenal");
    // Parameters that name no variable find nothing, even with a project open.
    EXPECT_EQ(mgr->get_global_assignment_ptr(ACF_MGR_INPUT_PARAMETERS()), nullptr);

    ACF_MGR_INPUT_PARAMETERS files;
    files.set_variable_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(82));
    const ACF_ASSIGNMENT_COLL coll = mgr->get_global_assignment_coll(files, false);
    ASSERT_EQ(coll.size(), 1u);
    EXPECT_EQ(coll.front()->get_value(), "a.txt");

    ACF_MGR_INPUT_PARAMETERS instance;
    instance.set_variable_type(ACF_VARIABLE_TYPE_PRESERVE);
    // The target has to match: "p|b" finds nothing, and the same parameters moved to "p|a" find
    // the one PRESERVE line.
    instance.set_to("p|b");
    EXPECT_TRUE(mgr->get_instance_assignment_coll(&instance).empty());
    instance.set_to("p|a");
    EXPECT_EQ(mgr->get_instance_assignment_coll(&instance).size(), 1u);
    mgr->close_project();
}
} // namespace

#include "settingsbook/settingsbook_values.h"

TEST(SettingsbookLookup, DeviceConfigurationOptionsByFamilyAndTheirValues)
{
    struct CASE
    {
        int variable;
        DEV_FAMILY_ENUM family;
        bool applies;
    };
    // An option can't be assumed for one family because another has it: 774 applies to DROVENAL
    // but not to SARNDEL, and 1117 to PELLISH but not to DROVENAL_E.
    const CASE cases[] = {
        {774, DEV_FAMILY_DROVENAL, true},  {774, DEV_FAMILY_SARNDEL, false}, {800, DEV_FAMILY_DROVENAL, true},
        {800, DEV_FAMILY_PELLISH, false},  {1117, DEV_FAMILY_PELLISH, true}, {1117, DEV_FAMILY_DROVENAL_E, false},
        {757, DEV_FAMILY_SARNDEL, true},   {1101, DEV_FAMILY_MERROW, false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(c.variable), c.family), c.applies)
            << c.variable << " " << c.family;
    EXPECT_EQ(acf_get_variable_ui_name_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(776)), "Unused pins");
    // Values are unique across variables: the shared "Off" reads the same.
    EXPECT_EQ(acf_variable_enum_to_ui_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(724), static_cast<ACF_ENUM_VALUE_ENUM>(3)),
              "Off");
    EXPECT_EQ(acf_variable_enum_to_ui_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(1101),
                                             static_cast<ACF_ENUM_VALUE_ENUM>(301)),
              "71.5 MHz");
    // A value number that the variable does not list gives an empty text, not the number.
    EXPECT_EQ(acf_variable_enum_to_ui_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(1101),
                                             static_cast<ACF_ENUM_VALUE_ENUM>(9999)),
              "");
}

TEST(SettingsbookLookup, TraitFilterOfTheGlobalAssignments)
{
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    kvtest::PROJECT_DIR proj("p", {{"FAMILY", "Drovenal"}, {"SDC_FILE", "a.sdc"}, {"84", "b.sdc"}});
    ASSERT_EQ(mgr->open_project(proj.str(), "p", "p"), ACF_MANAGER::LEGAL);
    const ACF_MGR_INPUT_PARAMETERS all;
    // Counted before the filter is set, so that the count after reset_filters can be compared with
    // it.
    const size_t unfiltered = mgr->get_global_assignment_coll(all, true).size();
    mgr->set_variable_trait_filter(ACF_VARIABLE_TRAIT_TYPE_CONSTRAINT_FILE);
    const ACF_ASSIGNMENT_COLL constraints = mgr->get_global_assignment_coll(all, true);
    // The line written as 84 carries the constraint file trait just as SDC_FILE does, while FAMILY
    // is filtered out.
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[0]->get_unmodified_value(), "a.sdc");
    EXPECT_EQ(constraints[1]->get_unmodified_value(), "b.sdc");
    mgr->reset_filters();
    EXPECT_EQ(mgr->get_global_assignment_coll(all, true).size(), unfiltered);
    EXPECT_GT(unfiltered, 2u);
    EXPECT_FALSE(mgr->is_read_locked());
    mgr->read_lock();
    EXPECT_TRUE(mgr->is_read_locked());
    EXPECT_FALSE(mgr->is_write_locked());
    mgr->read_unlock();
    mgr->close_project();
}
