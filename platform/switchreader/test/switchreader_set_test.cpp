/*
 * Sets switches through the program's setters and reads them back by name and by number, clearing
 * each one afterwards so that later tests find it unset.
 */
#include <gtest/gtest.h>

#include "switchreader/switchreader.h"
#include "switchreader/switchreader_set.h"

namespace
{
TEST(SwitchreaderSet, SetSwitchesReadBack)
{
    cfg_set_on("sw_set_test_on");
    cfg_set_off("sw_set_test_off");
    cfg_set_int_value("sw_set_test_int", -120);
    // Here and in the next line the default is the opposite of the set value, so the default can't
    // make the check pass.
    EXPECT_TRUE(cfg_is_on("sw_set_test_on", false));
    EXPECT_FALSE(cfg_is_on("sw_set_test_off", true));
    EXPECT_FALSE(cfg_get_value("sw_set_test_off").empty());
    EXPECT_EQ(cfg_get_int_value("sw_set_test_int", 0), -120);
    EXPECT_EQ(cfg_get_value("sw_set_test_int"), "-120");
    for (const char *name : {"sw_set_test_on", "sw_set_test_off", "sw_set_test_int"})
        cfg_clear_value(name);
    EXPECT_TRUE(cfg_get_value("sw_set_test_on").empty());
}
} // namespace

TEST(SwitchreaderSet, SwitchesByNumber)
{
    const std::string name = cfg_ini_var_name(CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY);
    EXPECT_EQ(name, "kexe_message_report_as_summary");
    EXPECT_FALSE(cfg_is_on(CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY));
    cfg_set_on(name);
    EXPECT_TRUE(cfg_is_on(CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY));
    cfg_clear_value(name);
    // 3 is no enumerator: it has no name, and the caller's default is the answer.
    EXPECT_EQ(cfg_ini_var_name(static_cast<CFG_INI_VAR_ENUM>(3)), "");
    EXPECT_TRUE(cfg_is_on(static_cast<CFG_INI_VAR_ENUM>(3), true));
}
