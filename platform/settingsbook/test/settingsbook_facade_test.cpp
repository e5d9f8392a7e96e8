/*
 * Exercises the settings lookups from plain name conversion up to assignments read through the
 * ACF_MANAGER singleton. The name tests need no project. The others write a small project folder,
 * open it in the shared manager, query it and close it again, because an open project makes the
 * next open_project fail. Assignments come back as pointers in a collection, and their order is
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include "kvproject.h"
#include "kvtest.h"
#include "settingsbook/settingsbook.h"

namespace
{
TEST(SettingsbookFacadeServices, NamesAndFamilyVariables)
{
    EXPECT_EQ(static_cast<int>(ACF_VARIABLE_TYPE_DEVICE), 698);
    // Names are matched without regard to case, and a variable without a name of its own reads as
    // its number, as 1160 does below.
    EXPECT_EQ(acf_user_name_to_variable_type("device"), ACF_VARIABLE_TYPE_DEVICE);
    EXPECT_EQ(acf_user_name_to_variable_type("MESSAGE_DISABLE"), 150);
    EXPECT_EQ(acf_get_variable_user_name(ACF_VARIABLE_TYPE_DEVICE), "DEVICE");
    EXPECT_EQ(acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(1160)), "1160");
    EXPECT_NE(acf_get_user_jtag_code_variable(DEV_FAMILY_DROVENAL), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_NE(acf_get_tech_mapper_variable(DEV_FAMILY_DROVENAL), acf_get_optimization_technique_variable(DEV_FAMILY_DROVENAL));
    EXPECT_EQ(acf_get_user_jtag_code_variable(DEV_FAMILY_GENERIC), ACF_VARIABLE_TYPE_INVALID);
    EXPECT_EQ(acf_get_user_jtag_code_variable(DEV_FAMILY_INVALID), ACF_VARIABLE_TYPE_INVALID);
}

TEST(SettingsbookFacadeServices, LegalValuesAndListVariables)
{
    struct ROW
    {
        ACF_VARIABLE_TYPE_ENUM type;
        const char *value;
        bool legal;
    };
    // For 324 the legal texts are compared without case: "fast COMPILE" passes like "Fast
    // compile", while "bogus" does not.
    const ROW rows[] = {
        {ACF_VARIABLE_TYPE_FAMILY, "drovenal", true},   {ACF_VARIABLE_TYPE_FAMILY, "Nonesuch", false},
        {ACF_VARIABLE_TYPE_DEVICE, "auto", true},       {ACF_VARIABLE_TYPE_DEVICE, "DRV16F672C6", true},
        {ACF_VARIABLE_TYPE_DEVICE, "DRV99X", false},    {ACF_VARIABLE_TYPE_MESSAGE_DISABLE, "20031", true},
        {ACF_VARIABLE_TYPE_MESSAGE_DISABLE, "x", false}, {ACF_VARIABLE_TYPE_KDB_PATH, "", false},
        {ACF_VARIABLE_TYPE_INVALID, "x", false},
        {static_cast<ACF_VARIABLE_TYPE_ENUM>(324), "Fast compile", true},
        {static_cast<ACF_VARIABLE_TYPE_ENUM>(324), "fast COMPILE", true},
        {static_cast<ACF_VARIABLE_TYPE_ENUM>(324), "bogus", false},
        {static_cast<ACF_VARIABLE_TYPE_ENUM>(1178), "bogus", false},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(acf_is_legal_value(r.type, r.value), r.legal);
    }

    // MESSAGE_DISABLE keeps both of its lines in file order, while FAMILY holds one value, so the
    // later "Sarndel" replaces "Drovenal".
    kvtest::PROJECT_DIR dir("top", {{"MESSAGE_DISABLE", "20031"}, {"FAMILY", "Drovenal"}, {"MESSAGE_DISABLE", "20030"},
                                    {"FAMILY", "Sarndel"}});
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    ASSERT_EQ(acf->open_project(dir.str(), dir.project(), dir.revision()), ACF_MANAGER::LEGAL);
    const ACF_MGR_INPUT_PARAMETERS params(ACF_VARIABLE_TYPE_MESSAGE_DISABLE);
    const ACF_ASSIGNMENT_COLL suppressions = acf->get_assignment_coll(&params);
    ASSERT_EQ(suppressions.size(), 2u);
    EXPECT_EQ(suppressions[0]->get_value(), "20031");
    EXPECT_EQ(suppressions[1]->get_value(), "20030");
    EXPECT_EQ(acf->get_global_value(ACF_VARIABLE_TYPE_FAMILY), "Sarndel");
    acf->close_project();
}

TEST(SettingsbookFacadeServices, EntityAssignmentsAndTheScopedReadLock)
{
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    ASSERT_EQ(acf->open_project(dir.str(), dir.project(), dir.revision()), ACF_MANAGER::LEGAL);
    EXPECT_TRUE(acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "top|u1", "top", "p1"));
    // The empty target is refused and adds nothing, so two assignments remain: FAMILY from the
    // file, then the partition set in memory.
    EXPECT_FALSE(acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, "", "top", "p1"));
    ACF_ASSIGNMENT_COLL all;
    acf->get_all_assignments(false, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->get_type(), ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_EQ(all[1]->get_entity_name(), "top");
    EXPECT_EQ(all[1]->get_value(), "p1");

    bool taken = false;
    {
        // The flag tells whether the guard took the lock. The inner guard finds it already held by
        // this thread, takes nothing and must release nothing, so the outer hold survives the
        // inner scope.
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
        // The flag is still true from the first guard, so the false shows that the constructor
        // wrote it: the write lock already covers reading.
        ACF_SCOPED_READ_LOCK reader(taken);
        EXPECT_FALSE(taken);
    }
    EXPECT_FALSE(acf->holds_lock());
    acf->close_project();
}
} // namespace
