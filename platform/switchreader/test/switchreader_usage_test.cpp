// What the run read: the used-switch map with its origin, the INI file, the
// read counts and the user switches read as on/off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kvtest.h"
#include "switchreader/switchreader.h"

TEST(SwitchreaderUsage, UsedSwitchesCountsAndUserSwitches)
{
    kvtest::TEMP_DIR dir;
    std::ofstream(dir.path() / "korvane.ini") << "from_file = 3\n";
    cfg_set_project_folder(dir.str());
    // Usage is cleared after the setup, so the map and counts below hold just this test's reads.
    cfg_clear_usage();
    cfg_set_value("set_here", "on");
    EXPECT_TRUE(cfg_is_on("set_here"));
    EXPECT_EQ(cfg_get_int_value("from_file", 0), 3);
    // A read that finds no value returns the default and leaves no entry in the map checked next.
    EXPECT_FALSE(cfg_is_on("never_set"));
    EXPECT_EQ(cfg_get_used_variable_value_map(),
              (std::map<std::string, std::string>{{"from_file", "3"}, {"set_here", "on"}}));
    EXPECT_TRUE(cfg_ini_is_external("from_file"));
    EXPECT_FALSE(cfg_ini_is_external("set_here"));
    EXPECT_EQ(std::filesystem::path(cfg_get_ini_file_path_name()), dir.path() / "korvane.ini");

    // Lowers the reporting limit from 1000, so that a few reads are enough to be listed.
    cfg_set_value("cfg_min_accessed_to_report", "2");
    for (int i = 0; i < 3; ++i)
        cfg_is_on("set_here");
    const auto most = cfg_get_most_accessed();
    ASSERT_FALSE(most.empty());
    // One read above and three in the loop make 4; the count comes back as text.
    EXPECT_EQ(most.front(), (std::pair<std::string, std::string>{"set_here", "4"}));

    cfg_set_user_ini_value(15, "on");
    cfg_set_user_ini_value(17, "maybe");
    EXPECT_TRUE(cfg_user_ini_is_on(15));
    // "maybe" is neither on nor off, so the default true is returned; entry 16 has no value and
    // gives false.
    EXPECT_TRUE(cfg_user_ini_is_on(17, true));
    EXPECT_FALSE(cfg_user_ini_is_on(16));
    cfg_clear_user_ini_values();
    cfg_clear_all_values();
    cfg_set_project_folder("");
    cfg_clear_usage();
}
