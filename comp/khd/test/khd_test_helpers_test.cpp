// The design fixtures' file, project, family and stream operations.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "khd_test_sys.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
namespace fs = std::filesystem;

// Runs in a fresh temporary folder made current for the test.
struct IN_TEMP_DIR
{
    IN_TEMP_DIR() : old(fs::current_path()) { fs::current_path(dir.path()); }
    ~IN_TEMP_DIR() { fs::current_path(old); }
    kvtest::TEMP_DIR dir;
    fs::path old;
};

std::string internal_error_of(const std::function<void()> &f)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        f();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        return e.expression;
    }
    return "(none)";
}

struct ENV_VAR
{
    ENV_VAR(const char *n, const char *value) : name(n) { setenv(n, value, 1); }
    ~ENV_VAR() { unsetenv(name); }
    const char *name;
};
} // namespace

TEST(KhdTestFiles, CreateFileNeverWritesThroughAnythingAtThePath)
{
    IN_TEMP_DIR t;
    EXPECT_TRUE(KHD_TEST::create_file("a.txt", "one\ntwo"));
    EXPECT_FALSE(KHD_TEST::create_file("a.txt", "other"));
    EXPECT_EQ(KHD_TEST::read_file("a.txt"), "one\ntwo\n");
    // A dangling link is not followed.
    ASSERT_EQ(::symlink("target.txt", "link.txt"), 0);
    EXPECT_FALSE(KHD_TEST::create_file("link.txt", "x"));
    EXPECT_FALSE(fs::exists("target.txt"));
    EXPECT_FALSE(KHD_TEST::create_file("no/such/dir.txt", "x"));
    EXPECT_EQ(KHD_TEST::read_file("missing.txt"), "");
}

TEST(KhdTestFiles, ProjectAndRevisionFiles)
{
    IN_TEMP_DIR t;
    const std::vector<KHD_TEST::REVISION_INFO> revs{{"r1", "set_global_assignment -name FAMILY Drovenal\n"},
                                                    {"r2", "x"}};
    ASSERT_TRUE(KHD_TEST::create_file("r1.ksf", "stale"));
    EXPECT_TRUE(KHD_TEST::create_project_and_revision_files("proj", revs));
    EXPECT_EQ(KHD_TEST::read_file("proj.kpf"),
              "KHD_MODE = \"on\"\n\nPROJECT_REVISION = \"r1\"\nPROJECT_REVISION = \"r2\"\n");
    EXPECT_EQ(KHD_TEST::read_file("r1.ksf"), revs[0].ksf_text);
    EXPECT_TRUE(KHD_TEST::remove_project_and_revision_files("proj", revs));
    EXPECT_FALSE(fs::exists("proj.kpf") || fs::exists("r1.ksf") || fs::exists("r2.ksf"));
    EXPECT_FALSE(KHD_TEST::remove_project_and_revision_files("proj", revs));

    EXPECT_FALSE(KHD_TEST::create_project_and_revision_files("empty", {}));
    EXPECT_EQ(KHD_TEST::read_file("empty.kpf"), "KHD_MODE = \"on\"\n\n");

    // Opening and closing through the settings manager.
    ASSERT_TRUE(KHD_TEST::create_project_and_revision_files("proj", revs));
    EXPECT_TRUE(KHD_TEST::open_project_and_revision("proj", "r1"));
    EXPECT_TRUE(ACF_MANAGER::get_acf_manager()->is_project_open());
    EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_active_revision_name(), "r1");
    EXPECT_TRUE(KHD_TEST::close_project_and_revision());
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
    EXPECT_EQ(KHD_TEST::get_full_project_path("proj"), (fs::current_path() / "proj").string());
}

TEST(KhdTestFiles, DeleteDirectoryRefusesPathsAndRemovesOnlyAPlainName)
{
    IN_TEMP_DIR t;
    fs::create_directories("kdb/sub");
    fs::create_directories("keep");
    const struct
    {
        const char *name;
        const char *error;
    } refused[] = {
        {"keep/..", "path.find_first_of(\"/\\\\*?\") == std::string::npos"},
        {"a\\b", "path.find_first_of(\"/\\\\*?\") == std::string::npos"},
        {"k*", "path.find_first_of(\"/\\\\*?\") == std::string::npos"},
        {"..", "path.find(\"..\") == std::string::npos"},
        {".", "!path.empty() && path != \".\""},
        {"", "!path.empty() && path != \".\""},
    };
    for (const auto &c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(internal_error_of([&] { KHD_TEST::delete_directory(c.name); }), c.error);
    }
    EXPECT_TRUE(fs::exists("keep") && fs::exists("kdb/sub"));
    KHD_TEST::delete_directory("kdb");
    EXPECT_FALSE(fs::exists("kdb"));
    EXPECT_TRUE(fs::exists("keep"));
}

TEST(KhdTestStreams, WhiteSpaceCountsOnlyForTheBufferComparison)
{
    std::istringstream in("abc;def");
    EXPECT_TRUE(KHD_TEST::verify_stream(in, " a b\tc;\n d e f \r\n"));
    EXPECT_FALSE(KHD_TEST::verify_streambuf(in, " a b\tc;\n d e f \r\n"));
    EXPECT_TRUE(KHD_TEST::verify_streambuf(in, "abc;def"));
    EXPECT_FALSE(KHD_TEST::verify_stream(in, "abc"));
}

TEST(KhdTestFamilies, BuildIncludesFamiliesUnlessSwitchedOff)
{
    EXPECT_TRUE(KHD_TEST::build_includes_family(static_cast<DEV_FAMILY_ENUM>(50)));
    EXPECT_EQ(KHD_TEST::find_included_family(), 50);
    {
        ENV_VAR off("BUILD_INCLUDES_drovenal", "0");
        EXPECT_FALSE(KHD_TEST::build_includes_family(static_cast<DEV_FAMILY_ENUM>(50)));
        EXPECT_EQ(KHD_TEST::find_included_family(), 48);
        EXPECT_EQ(KHD_TEST::find_included_device(), KHD_TEST::get_families()[1].part);
        ENV_VAR on("BUILD_INCLUDES_pellish", "1");
        EXPECT_EQ(KHD_TEST::find_included_family(), 48);
    }
    {
        ENV_VAR a("BUILD_INCLUDES_drovenal", "0");
        ENV_VAR b("BUILD_INCLUDES_pellish", "0");
        ENV_VAR c("BUILD_INCLUDES_sarndel", "0");
        EXPECT_EQ(internal_error_of([] { KHD_TEST::find_included_family(); }),
                  "There are no recognized device families in the current build.");
        EXPECT_EQ(internal_error_of([] { KHD_TEST::find_included_device(); }),
                  "There are no recognized device parts in the current build.");
    }
    EXPECT_EQ(internal_error_of([] { KHD_TEST::build_includes_family(static_cast<DEV_FAMILY_ENUM>(7)); }),
              "Family \"7\" is not a recognized device family.");
    const KDB_PATH path = KHD_TEST::create_path("lib", "blk");
    EXPECT_EQ(path.get(KDB_PATH::VENDOR), "_compiler");
    EXPECT_EQ(path.get(KDB_PATH::VERSION), "26.1");
    EXPECT_EQ(path.get_snapshot(), "synthesized");
    EXPECT_EQ(path.get_iteration(), "1");
}
