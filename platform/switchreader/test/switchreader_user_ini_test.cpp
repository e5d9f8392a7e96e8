/*
 * Checks the user entries kept by number, then a switch read from a project's INI file.
 */
#include <gtest/gtest.h>

#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
TEST(SwitchreaderUserIni, EntriesByNumberAndTheProjectIni)
{
    std::string value = "untouched";
    EXPECT_FALSE(cfg_get_user_ini_value(54, value));
    cfg_set_user_ini_value(54, "lib/a");
    // An empty value counts as no value, so reading entry 103 gives false below.
    cfg_set_user_ini_value(103, "");
    EXPECT_TRUE(cfg_get_user_ini_value(54, value));
    EXPECT_EQ(value, "lib/a");
    EXPECT_FALSE(cfg_get_user_ini_value(103, value));
    cfg_clear_user_ini_values();
    EXPECT_FALSE(cfg_get_user_ini_value(54, value));

    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "korvane.ini", "kcu_set_device=DRV45F1152I5\n");
    cfg_read_project_ini_file(dir.str(), false);
    EXPECT_EQ(cfg_get_value("kcu_set_device"), "DRV45F1152I5");
    // With the project folder emptied, the switch that came from its file is gone too.
    cfg_set_project_folder("");
    EXPECT_EQ(cfg_get_value("kcu_set_device"), "");
}
} // namespace
