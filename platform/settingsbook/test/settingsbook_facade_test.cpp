#include <gtest/gtest.h>

#include "kvproject.h"
#include "kvtest.h"
#include "settingsbook/settingsbook.h"

namespace
{
TEST(SettingsbookFacadeServices, NamesAndFamilyVariables)
{
    EXPECT_EQ(static_cast<int>(ACF_VARIABLE_TYPE_DEVICE), 698);
    EXPECT_EQ(acf_user_name_to_variable_type("device"), ACF_VARIABLE_TYPE_DEVICE);
    EXPECT_EQ(acf_user_name_to_variable_type("MESSAGE_DISABLE"), 150);
    EXPECT_EQ(acf_get_variable_user_name(ACF_VARIABLE_TYPE_DEVICE), "DEVICE");
    EXPECT_EQ(acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(1160)), "1160");
    EXPECT_NE(acf_get_user_jtag_code_variable(DEV_FAMILY_DROVENAL), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_NE(acf_get_tech_mapper_variable(DEV_FAMILY_DROVENAL), acf_get_optimization_technique_variable(DEV_FAMILY_DROVENAL));
    EXPECT_EQ(acf_get_user_jtag_code_variable(DEV_FAMILY_GENERIC), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_get_user_jtag_code_variable(DEV_FAMILY_INVALID), ACF_VARIABLE_TYPE_INVALID);
}

TEST(SettingsbookFacadeServices, EntityAssignmentsAndTheScopedReadLock)
{
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    ASSERT_EQ(acf->open_project(dir.str(), dir.project(), dir.revision()), ACF_MANAGER::LEGAL);
    EXPECT_TRUE(acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "top|u1", "top", "p1"));
    EXPECT_FALSE(acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "", "top", "p1"));
    ACF_ASSIGNMENT_COLL all;
    acf->get_all_assignments(false, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->get_type(), ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_EQ(all[1]->get_entity_name(), "top");
    EXPECT_EQ(all[1]->get_value(), "p1");

    bool taken = false;
    {
        ACF_SCOPED_READ_LOCK guard(taken);
        EXPECT_TRUE(taken);
        bool inner_taken = true;
        {
            ACF_SCOPED_READ_LOCK inner(inner_taken);
            EXPECT_FALSE(inner_taken);
        }
        EXPECT_TRUE(acf->holds_lock());
    }
    EXPECT_FALSE(acf->holds_lock());
    {
        ACF_SCOPED_WRITE_LOCK writer(acf);
        ACF_SCOPED_READ_LOCK reader(taken);
        EXPECT_FALSE(taken);
    }
    EXPECT_FALSE(acf->holds_lock());
    acf->close_project();
}
} // namespace
