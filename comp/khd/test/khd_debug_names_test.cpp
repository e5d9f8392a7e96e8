// Debug file names and the refusal of names that would leave the folder.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "khd_database_periphery_fixture.h"
#include "khd_debug_sys.h"
#include "khd_root_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

// The parts are joined by dots in the order library, block name, snapshot, extension. The flag
// adds "load" to the snapshot when true and "commit" when false.
TEST(KhdDebugNames, NamesFollowTheFieldOrder)
{
    EXPECT_EQ(khd_debug_file_name("proj", "top", KHD_SNAPSHOT::FINALIZED, true, "hdb"),
              "khd_debug.proj.top.final-load.hdb");
    EXPECT_EQ(khd_debug_file_name("proj", "__merged__", KHD_SNAPSHOT::ROUTED, false, "routing.gz"),
              "khd_debug.proj.__merged__.routed-commit.routing.gz");

    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\ntop|x\n");
    f.design->create_partition(&f.tree.instance("top|x"), KDB_VLNV("v", "lib", "blk", "1"));
    const KHD_PARTITION &x = *f.design->get_partition(std::string("top|x"));
    struct CASE
    {
        const char *pattern;
        bool load;
        const char *expected;
    };
    // The block name takes the place of %s in the pattern, so "FLAT-before-%s" becomes
    // "FLAT-before-blk". A pattern without %s, such as "__flat__", replaces the block name
    // altogether.
    const CASE cases[] = {
        {"%s", true, "khd_debug.lib.blk.placed-load.u2b2_port_map_timing"},
        {"__flat__", false, "khd_debug.lib.__flat__.placed-commit.u2b2_port_map_timing"},
        {"FLAT-before-%s", true, "khd_debug.lib.FLAT-before-blk.placed-load.u2b2_port_map_timing"},
        {"error-output-%s", false, "khd_debug.lib.error-output-blk.placed-commit.u2b2_port_map_timing"},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(khd_debug_partition_file_name(x, KHD_SNAPSHOT::PLACED, c.load, "u2b2_port_map_timing", c.pattern),
                  c.expected);
}

TEST(KhdDebugNames, ANameWithAPathSeparatorWritesNoFile)
{
    kvtest::TEMP_DIR dir;
    const std::filesystem::path old = std::filesystem::current_path();
    // Working one level below the temporary folder means that a file written to the parent would
    // still land in dir, where the check further down can look for it.
    std::filesystem::create_directories(dir.path() / "in");
    std::filesystem::current_path(dir.path() / "in");
    msg_clear_recorded();
    const auto text = [](std::ostream &out) { out << "text"; };
    // A slash, a backslash and the bare name ".." are each refused. The last one holds no
    // separator, so looking for separators alone would not be enough.
    for (const std::string name : {"khd_debug.../x.final-load.hdb.gz", "khd_debug.a\\b.final-load.hdb.gz", ".."})
        EXPECT_FALSE(khd_write_debug_file(name, true, text));
    EXPECT_TRUE(khd_write_debug_file("khd_debug.lib.blk.final-load.hdb.gz", true, text));
    std::filesystem::current_path(old);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.final-load.hdb.gz"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "in" / "khd_debug.lib.blk.final-load.hdb.gz"));
    EXPECT_EQ(KHD_PERIPHERY_DESIGN::debug_lines(),
              (std::vector<std::string>{
                  "KHD refuses to write debug file \"khd_debug.../x.final-load.hdb.gz\" outside the current folder",
                  "KHD refuses to write debug file \"khd_debug.a\\b.final-load.hdb.gz\" outside the current folder",
                  "KHD refuses to write debug file \"..\" outside the current folder"}));
}

// The mode lines a newly constructed facade prints.
std::vector<std::string> modes_of_a_new_facade()
{
    // The old design has to go first, so that create_design constructs a facade and prints its
    // modes again; clearing in between leaves only the new lines.
    KHD_ROOT::get().destroy_design("");
    msg_clear_recorded();
    KHD_ROOT::get().create_design("");
    std::vector<std::string> modes;
    for (const std::string &line : kvtest::debug_lines("KHD"))
        if (line.find("debug mode is") != std::string::npos)
            modes.push_back(line);
    return modes;
}

// Only the full switch on; debug messages off, on, then the switch turned
// off: both modes off, both on, still both on.
bool facade_modes_follow_the_switches()
{
    const std::vector<std::string> on = {"KHD minimal debug mode is ON", "KHD full debug mode is ON"};
    const std::vector<std::string> off = {"KHD minimal debug mode is OFF", "KHD full debug mode is OFF"};
    KHD_OPEN_PROJECT project;
    project.notify_open();
    cfg_set_value("khd_debug_high", "on");
    // The order of the three rounds matters. While messages are disabled both modes are off, and
    // that answer must not stick, since the second round expects them on. The third shows that a
    // value once read stays, even after the switch is turned off.
    msg_set_debug_enabled(false);
    const bool disabled = modes_of_a_new_facade() == off;
    msg_set_debug_enabled(true);
    const bool enabled = modes_of_a_new_facade() == on;
    cfg_set_value("khd_debug_high", "off");
    const bool later = modes_of_a_new_facade() == on;
    KHD_ROOT::get().destroy_design("");
    return disabled && enabled && later;
}

// In a process of its own: the switches are read once per process.
TEST(KhdDebugNamesDeathTest, FacadeModesFollowTheSwitchesOnlyWhileDebugMessagesAreEnabled)
{
    // In the threadsafe style the child runs the test program afresh instead of going on from a
    // fork, so it does not inherit switches that earlier tests have already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(facade_modes_follow_the_switches() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
