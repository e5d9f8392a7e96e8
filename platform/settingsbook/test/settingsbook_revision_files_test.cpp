// Reading the settings files of every revision of a project without applying
// them: the revision list, the file's assignments by category, the counted
// write locks; and the enumerated settings of the device option record.
#include <gtest/gtest.h>

#include "kvproject.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"
#include "settingsbook/settingsbook_values.h"

using kvtest::PROJECT_DIR;

TEST(SettingsRevisionFiles, RevisionsComeFromTheProjectFile)
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // Without an open project the list is empty.
    EXPECT_TRUE(acf_get_list_of_revisions_for_project(*acf).empty());
    PROJECT_DIR dir("p");
    dir.add_revision("second");
    ASSERT_EQ(acf->open_project(dir.str(), "p", "second"), ACF_MANAGER::LEGAL);
    // Both revisions are listed, not just the active "second".
    EXPECT_EQ(acf_get_list_of_revisions_for_project(*acf), (std::vector<std::string>{"p", "second"}));
    EXPECT_EQ(acf_get_project_full_path(*acf), acf->get_project_path());
    acf->close_project();
}

TEST(SettingsRevisionFiles, AFileIsReadByCategoryWithItsVariablesAsWritten)
{
    PROJECT_DIR dir("p");
    // The category follows from the command and its options: the last line is a global command,
    // but -entity makes it an ENTITY assignment. Variables stay as written, so neither the
    // lower-case name nor the number 731 is translated.
    dir.write_ksf_text("set_global_assignment -name orvantav_configuration_scheme \"AXST x8\"\n"
                       "set_instance_assignment -name 731 -to top|a SDM_IO3\n"
                       "set_global_assignment -name FAMILY -entity core Sarndel\n");
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    std::vector<ACF_FILE_ASSIGNMENT> read;
    ASSERT_TRUE(acf_read_assignment_setting_file(dir.ksf_path().string(), &read, true));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].category, ACF_FILE_CATEGORY_GLOBAL);
    EXPECT_EQ(read[0].variable, "orvantav_configuration_scheme");
    EXPECT_EQ(read[0].value, "AXST x8");
    EXPECT_EQ(read[1].category, ACF_FILE_CATEGORY_INSTANCE);
    EXPECT_EQ(read[1].variable, "731");
    EXPECT_EQ(read[1].target, "top|a");
    EXPECT_EQ(read[2].category, ACF_FILE_CATEGORY_ENTITY);
    // Nothing was applied: no project is open.
    EXPECT_FALSE(acf->is_project_open());

    // The vector still holds three entries here. A failed read has to empty it, so that a caller
    // can't take old entries for those of the new file.
    dir.write_ksf_text("set_global_assignment -name\n");
    std::string why;
    EXPECT_FALSE(acf_read_assignment_setting_file(dir.ksf_path().string(), &read, true, &why));
    EXPECT_EQ(why, "\"" + dir.ksf_path().string() + "\" line 1: option -name needs a value");
    EXPECT_TRUE(read.empty());
    // The reason is optional: this call passes no string for it and learns of the missing file
    // from the result alone.
    EXPECT_FALSE(acf_read_assignment_setting_file((dir.path() / "absent.ksf").string(), &read, true));
}

TEST(SettingsRevisionFiles, CountedWriteLocks)
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // The counters run on across tests, so differences are compared instead of totals.
    const int taken = acf_counted_write_locks_taken();
    const int released = acf_counted_write_locks_released();
    // An assertion, because going on to unlock without having taken the lock would be unbalanced.
    ASSERT_TRUE(acf_write_lock_counted(*acf));
    EXPECT_TRUE(acf->holds_write_lock());
    acf_write_unlock_counted(*acf);
    EXPECT_FALSE(acf->holds_write_lock());
    EXPECT_EQ(acf_counted_write_locks_taken() - taken, 1);
    EXPECT_EQ(acf_counted_write_locks_released() - released, 1);
}

TEST(SettingsRevisionFiles, DeviceOptionEnumsByUserName)
{
    struct ROW
    {
        int variable;
        const char *text;
        int value;
    };
    // A text is resolved within its variable and without regard to case: "axst x8" gives 178 for
    // 725, while "166 MHz" gives 307 for 1101 but 0 for 725.
    const ROW rows[] = {{725, "axst x8", 178},   {769, "Internal Oscillator", 191}, {1101, "166 MHz", 307},
                        {736, "None", 183},      {737, "None", 183},                {737, "SDM Pin", 185},
                        {1329, "Other", 450},    {725, "166 MHz", 0}};
    for (const ROW &row : rows)
    {
        EXPECT_EQ(acf_variable_ui_string_to_enum(static_cast<ACF_VARIABLE_TYPE_ENUM>(row.variable), row.text, true),
                  row.value)
            << row.variable << " " << row.text;
    }
    // The value number leads back to an internal name, not to the user text "166 MHz".
    EXPECT_EQ(acf_enum_type_to_string(static_cast<ACF_ENUM_VALUE_ENUM>(307)), "AS_FREQ_166MHZ");
    EXPECT_EQ(acf_get_value_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(725)), ACF_VALUE_TYPE_ENUM);
    EXPECT_EQ(acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(1334)), "PWRMGT_PAGE_DEVICE3_ADDRESS");
}
