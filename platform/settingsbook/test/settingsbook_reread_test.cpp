// What a settings reread asks of the settings: sources, command texts, a
// variable by its name and the smart-action names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
// Opens a project on the given settings text for the length of a scope. The result of the open is
// kept in status instead of being checked here, so that a test can expect a failure. One object
// has to end before the next is made, as the shared manager holds one project at a time.
struct OPEN_KSF
{
    explicit OPEN_KSF(const std::string &text)
    {
        dir.write_ksf_text(text);
        status = ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision());
    }
    // This body runs before dir is destroyed, so the project is closed while its folder object
    // still exists. After a failed open the close does nothing.
    ~OPEN_KSF()
    {
        ACF_MANAGER::get_acf_manager()->close_project();
        msg_clear_recorded();
    }
    kvtest::PROJECT_DIR dir{"top"};
    ACF_MANAGER::STATUS status;
};

ACF_ASSIGNMENT_COLL all_assignments()
{
    ACF_ASSIGNMENT_COLL all;
    ACF_MANAGER::get_acf_manager()->get_all_assignments(false, all);
    return all;
}

TEST(SettingsbookReread, SourcesAndTheCommandTextsOfTheFile)
{
    OPEN_KSF f("set_instance_assignment -name 1168 -to top|a 1 -from top|b\n"
               "  set_instance_assignment -name 1168 -to top|a 2 -from top|c   \n"
               "set_instance_assignment -name 1168 -to top|a 3 -from top|b\n"
               "set_instance_assignment -name 1169 -to x -entity Ent 4\n");
    ASSERT_EQ(f.status, ACF_MANAGER::LEGAL);
    const ACF_ASSIGNMENT_COLL all = all_assignments();
    ASSERT_EQ(all.size(), 3u); // the third line replaces the first (same source)
    EXPECT_EQ(all[0]->get_source(), "top|b");
    EXPECT_EQ(all[0]->get_value(), "3");
    EXPECT_EQ(all[1]->get_source(), "top|c");
    std::string command;
    ASSERT_TRUE(all[1]->get_variable_original_tcl_command_from_file(command));
    EXPECT_EQ(command, "set_instance_assignment -name 1168 -to top|a 2 -from top|c");
    // This text is rebuilt from the assignment, with the value placed before -from or -entity, so
    // "-entity Ent 4" turns into "4 -entity Ent".
    EXPECT_EQ(all[2]->get_variable_tcl_set_command(), "set_instance_assignment -name 1169 -to x 4 -entity Ent");
    EXPECT_EQ(all[0]->get_variable_tcl_set_command(), "set_instance_assignment -name 1168 -to top|a 3 -from top|b");

    // Set in memory: no text from the file.
    ACF_MANAGER::get_acf_manager()->set_instance_assignment(static_cast<ACF_VARIABLE_TYPE_ENUM>(1170), "top|z", "v");
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()
                     ->get_instance_assignment_ptr(static_cast<ACF_VARIABLE_TYPE_ENUM>(1170), "top|z")
                     ->get_variable_original_tcl_command_from_file(command));
}

TEST(SettingsbookReread, MalformedSourcesAreSyntaxErrors)
{
    const struct
    {
        const char *line;
        const char *error;
    } cases[] = {
        {"set_global_assignment -name 1168 1 -from a", "-from is only allowed in set_instance_assignment"},
        {"set_instance_assignment -name 1168 -to a 1 -from b -from c", "option -from given twice"},
        {"set_instance_assignment -name 1168 -to a 1 -from", "option -from needs a value"},
    };
    for (const auto &c : cases)
    {
        msg_clear_recorded();
        OPEN_KSF f(std::string(c.line) + "\n");
        EXPECT_EQ(f.status, ACF_MANAGER::SETTINGS_FILE_MALFORMED) << c.line;
        // Searched for as a part, because the full error text also names the file and the line.
        EXPECT_NE(ACF_MANAGER::get_acf_manager()->get_last_error_text().find(c.error), std::string::npos)
            << ACF_MANAGER::get_acf_manager()->get_last_error_text();
    }
}

TEST(SettingsbookReread, AVariableByItsNameAlone)
{
    ACF_MGR_INPUT_PARAMETERS params;
    // The name is given in lower case and without a type, so the lookup has to resolve it by
    // itself.
    params.set_variable_string("max_ignored_asgn_msg");
    {
        // The inner scope closes this project before the second one is opened.
        OPEN_KSF f("set_global_assignment -name FAMILY Drovenal\n");
        // The lookup returns what is assigned and does not fall back to the default: null here,
        // although the variable's default is "100".
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_global_assignment_ptr(params), nullptr);
        EXPECT_EQ(acf_get_variable_default_value(ACF_VARIABLE_TYPE_MAX_IGNORED_ASGN_MSG), "100");
    }
    OPEN_KSF f("set_global_assignment -name MAX_IGNORED_ASGN_MSG 3\n");
    const ACF_ASSIGNMENT *limit = ACF_MANAGER::get_acf_manager()->get_global_assignment_ptr(params);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->get_type(), ACF_VARIABLE_TYPE_MAX_IGNORED_ASGN_MSG);
    EXPECT_EQ(limit->get_value(), "3");
    params.set_variable_string("NO_SUCH_VARIABLE");
    EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_global_assignment_ptr(params), nullptr);
}

TEST(SettingsbookReread, SmartActionNamesInUpperCase)
{
    // Entries are trimmed and put in upper case, and the empty one between the two commas is
    // dropped; null gives an empty list.
    EXPECT_EQ(acf_split_smart_action_names(" fit_place, Tan ,,asm"),
              (std::vector<std::string>{"FIT_PLACE", "TAN", "ASM"}));
    EXPECT_TRUE(acf_split_smart_action_names(nullptr).empty());
    const auto a = static_cast<ACF_VARIABLE_TYPE_ENUM>(9211);
    const auto b = static_cast<ACF_VARIABLE_TYPE_ENUM>(9212);
    acf_set_variable_cmp_smart_action_string(a, "tan,fit_place");
    acf_set_variable_cmp_smart_action_string(b, "Asm,TAN");
    const ACF_ASSIGNMENT a1(a, "1", "", false, 1), b1(b, "x", "", false, 2);
    const ACF_SMART_ACTION_DIGEST digest({&a1, &b1}, false);
    // The names of both assignments are merged and sorted, with TAN listed once although both
    // variables carry it.
    EXPECT_EQ(digest.get_smart_action_names(), (std::vector<std::string>{"ASM", "FIT_PLACE", "TAN"}));
    // The strings are kept per variable beyond this test, so they are removed again with null.
    acf_set_variable_cmp_smart_action_string(a, nullptr);
    acf_set_variable_cmp_smart_action_string(b, nullptr);
}
} // namespace
