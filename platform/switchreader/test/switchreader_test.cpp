/*
 * Checks how a switch gets its value from the INI files, the setters and applied strings, and
 * which files are refused. A fixture moves the process into a temporary folder, so a "korvane.ini"
 * lying where the tests were started has no effect. The tests write files there or in a project
 * folder, cause a reread, and compare what the readers return. Defaults are often chosen to differ
 * from the expected value, so that the file has to supply it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
class SwitchreaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_cwd.path());
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // folder by the time it is deleted.
        std::filesystem::current_path(m_old_cwd);
        cfg_clear_all_values();
        cfg_set_project_folder("");
    }
    kvtest::TEMP_DIR m_cwd;
    kvtest::TEMP_DIR m_project;
    std::filesystem::path m_old_cwd;
};

TEST_F(SwitchreaderTest, ReadsTheCurrentFolderThenTheProjectFolder)
{
    kvtest::write_file(m_cwd.path() / "korvane.ini",
                       "# developer switches\nkhd_skip_check_design=on\nfit2_seed = 12\nkhd_name=alpha\n");
    kvtest::write_file(m_project.path() / "korvane.ini", "khd_name=beta\nkhd_only_in_project=off\nbad_int=12x\n");
    // Both files are written first, because changing the project folder is what rereads them.
    cfg_set_project_folder(m_project.str());

    EXPECT_TRUE(cfg_is_on("khd_skip_check_design"));
    EXPECT_TRUE(cfg_is_on("KHD_SKIP_CHECK_DESIGN")) << "switch names ignore case";
    EXPECT_EQ(cfg_get_int_value("fit2_seed", 1), 12);
    EXPECT_EQ(cfg_get_value("khd_name", "x"), "alpha") << "the current folder wins";
    EXPECT_FALSE(cfg_is_on("khd_only_in_project", true));
    // "12x" is not a whole number, so the default 5 is returned rather than 12.
    EXPECT_EQ(cfg_get_int_value("bad_int", 5), 5);
    EXPECT_FALSE(cfg_is_on("absent"));
    EXPECT_TRUE(cfg_is_on("absent", true));
    EXPECT_EQ(cfg_get_value("absent", "dflt"), "dflt");
}

TEST_F(SwitchreaderTest, SettersOverrideTheFiles)
{
    kvtest::write_file(m_cwd.path() / "korvane.ini", "khd_x=off\n");
    // The project folder did not change, so the new file needs an explicit reread.
    cfg_reload();
    EXPECT_FALSE(cfg_is_on("khd_x", true));
    cfg_set_value("khd_x", "on");
    EXPECT_TRUE(cfg_is_on("khd_x"));
    cfg_clear_value("khd_x");
    EXPECT_FALSE(cfg_is_on("khd_x", true));
}
TEST_F(SwitchreaderTest, IniStringsApplyTheirSwitches)
{
    kvtest::write_file(m_cwd.path() / "korvane.ini", "fit2_seed=3\n");
    cfg_reload();
    // Gives three entries: spaces around the name and value are dropped, a bare name counts as on,
    // and the value runs from the first '=' to the end, so "x=y" keeps its own '='. The empty
    // entries after ";;" are skipped.
    cfg_process_ini_string("fit2_seed = 9; khd_flag\nkhd_name=x=y;;", false);
    EXPECT_EQ(cfg_get_int_value("fit2_seed", 0), 9) << "an applied string wins over the file";
    EXPECT_TRUE(cfg_is_on("khd_flag"));
    EXPECT_EQ(cfg_get_value("khd_name"), "x=y");
}
TEST_F(SwitchreaderTest, AnIniFileThatIsNoRegularFileWithinTheBoundIsNotRead)
{
    const std::string d = m_project.str() + "/";
    const std::string bound = std::to_string(CFG_INI_FILE_MAX_BYTES);
    struct CASE
    {
        const char *what;
        void (*put)(const std::filesystem::path &);
        std::string why;
    };
    const CASE cases[] = {
        {"folder", [](const std::filesystem::path &p) { std::filesystem::create_directories(p); },
         "\"" + d + "korvane.ini\" is not a regular file"},
        {"fifo", [](const std::filesystem::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "\"" + d + "korvane.ini\" is not a regular file"},
        {"zero", [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); },
         "\"" + d + "korvane.ini\" is not a regular file"},
        {"large",
         [](const std::filesystem::path &p) {
             kvtest::write_file(p, "khd_name=large\n");
             // Grows the file to one byte over the bound. It still begins with a valid entry, so
             // reading any of it would show up as "large" below.
             std::filesystem::resize_file(p, CFG_INI_FILE_MAX_BYTES + 1);
         },
         "\"" + d + "korvane.ini\" is larger than " + bound + " bytes"},
    };
    kvtest::write_file(m_cwd.path() / "korvane.ini", "khd_cwd=on\n");
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last case may have left a folder, a FIFO or a link here; for a link, the link itself
        // is removed and not its target.
        std::filesystem::remove_all(m_project.path() / "korvane.ini");
        c.put(m_project.path() / "korvane.ini");
        msg_clear_recorded();
        cfg_set_project_folder(m_project.str());
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Warning (7961): INI file not read: " + c.why + "."});
        // The readable file still counts; the refused one gives nothing.
        EXPECT_TRUE(cfg_is_on("khd_cwd"));
        EXPECT_EQ(cfg_get_value("khd_name", "none"), "none");
        // Empties the folder so that setting it again in the next case is a change and rereads.
        cfg_set_project_folder("");
    }
    msg_clear_recorded();
}
} // namespace
