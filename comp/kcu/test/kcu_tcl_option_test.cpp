// Tcl-option runs around a project and the message report file of a tool in
// Tcl mode.
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kcu_framework_fixture.h"
#include "kcu_utility_internal.h"
#include "kcu_utility_sys.h"
#include "kvproject.h"
#include "programshell/programshell.h"
#include "releaseinfo/releaseinfo.h"
#include "runtimeinfo/runtimeinfo.h"
#include "workspacectl/workspacectl.h"

namespace
{
// The project "top" in a folder of its own, named on the frame's command
// line; scripts leave their marks in the working folder.
struct TCL_OPTION_FIXTURE : KCU_FRAME_FIXTURE
{
    TCL_OPTION_FIXTURE() : project("top", {{"FAMILY", "Drovenal"}})
    {
        frame.set_project((project.path() / "top.kpf").string().c_str());
        kexe_set_command_line(nullptr);
    }
    ~TCL_OPTION_FIXTURE()
    {
        gen_clear_executable_fullpath_for_test();
        kexe_set_command_line(nullptr);
    }
    // Runs words as one script; the script writes "ran" into the working folder.
    bool eval(const std::string &script)
    {
        std::list<std::string> words{script};
        return kcu_run_tcl_option(&frame, "tcl_eval", &words, false);
    }
    bool run_script(const std::string &text)
    {
        kvtest::write_file(dir.path() / "s.tcl", text);
        std::list<std::string> words{(dir.path() / "s.tcl").string()};
        return kcu_run_tcl_option(&frame, "t", &words, false);
    }
    bool ran() const { return std::filesystem::exists(dir.path() / "ran"); }
    void forget_run() const { std::filesystem::remove(dir.path() / "ran"); }

    kvtest::PROJECT_DIR project;
};

const char *const MARK = "close [open ran w]";

TEST(KcuTclOption, RevisionNamesThatDifferOnlyInCase)
{
    TCL_OPTION_FIXTURE f;
    std::filesystem::create_directories(f.project.path() / "kdb" / "user" / "TOP");
    EXPECT_FALSE(f.eval(MARK));
    EXPECT_FALSE(f.ran());
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{
                                          "Error (20386): Revision name \"top\" conflicts with the existing revision "
                                          "name \"TOP\". Choose a different name."}));
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);

    // The switch lets the run go ahead.
    msg_clear_recorded();
    cfg_set_on("kcu_allow_conflicting_revision_names");
    EXPECT_TRUE(f.eval(MARK));
    EXPECT_TRUE(f.ran());
    EXPECT_TRUE(kvtest::posted_lines().empty());

    // A database folder of exactly the revision's name (the run made it) is
    // no conflict.
    cfg_clear_value("kcu_allow_conflicting_revision_names");
    f.forget_run();
    std::filesystem::remove(f.project.path() / "kdb" / "user" / "TOP");
    ASSERT_TRUE(std::filesystem::is_directory(f.project.path() / "kdb" / "user" / "top"));
    EXPECT_EQ(kcu_find_conflicting_revision_name(FIO_PATH((f.project.path() / "top.kpf").string()), "top"),
              std::nullopt);
    EXPECT_TRUE(f.eval(MARK));
    EXPECT_TRUE(f.ran());
}

TEST(KcuTclOption, DatabasesOfAnotherBuild)
{
    TCL_OPTION_FIXTURE f;
    const std::string kpf = (f.project.path() / "top.kpf").string();
    ASSERT_TRUE(pjc_record_database_build(kpf, "top", "25.3.0 Build 7"));
    // Tools that do not check run on.
    gen_set_executable_fullpath_for_test("/opt/korvane/bin/korvane_example");
    EXPECT_FALSE(kcu_tests_database_build());
    EXPECT_TRUE(f.eval(MARK));
    EXPECT_TRUE(f.ran());

    f.forget_run();
    gen_set_executable_fullpath_for_test("/opt/korvane/bin/korvane_cdb");
    EXPECT_TRUE(kcu_tests_database_build());
    msg_clear_recorded();
    EXPECT_FALSE(f.eval(MARK));
    EXPECT_FALSE(f.ran());
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (20456): Database files were created using version \"25.3.0 Build 7\" "
                                        "of the Korvane software. The current version is \"" +
                                        ver_get_full_version(true) + "\""}));

    // Databases this build wrote are fine.
    ASSERT_TRUE(pjc_record_database_build(kpf, "top"));
    EXPECT_TRUE(f.eval(MARK));
    EXPECT_TRUE(f.ran());

    // A stamp that cannot be read stops the run, named.
    const std::string stamp = (f.project.path() / "kdb" / "top.version").string();
    struct ROW
    {
        const char *name;
        const char *why; // after the quoted path
    };
    const ROW rows[] = {
        {"folder", " is not a regular file"},
        {"fifo", " is not a regular file"},
        {"long line", " has a line longer than 4096 characters (line 1)"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(stamp);
        if (std::string(row.name) == "folder")
            std::filesystem::create_directory(stamp);
        else if (std::string(row.name) == "fifo")
            ASSERT_EQ(mkfifo(stamp.c_str(), 0600), 0);
        else
            kvtest::write_file(stamp, std::string(5000, '7') + "\n");
        f.forget_run();
        msg_clear_recorded();
        EXPECT_FALSE(f.eval(MARK));
        EXPECT_FALSE(f.ran());
        EXPECT_EQ(kvtest::posted_lines(),
                  (std::vector<std::string>{"Error (20037): Can't read file -- \"" + stamp + "\"" + row.why}));
    }
}

// A processor count that the settings of the opened project give wrongly
// fails the set-up of the run, as it fails a tool's steps: the script does
// not run, and the project is closed after it.
TEST(KcuTclOption, AProcessorCountThatCannotBeTakenStopsTheRun)
{
    TCL_OPTION_FIXTURE f;
    f.project.write_ksf({{"FAMILY", "Drovenal"}, {"NUM_PARALLEL_PROCESSORS", "none"}});
    msg_clear_recorded();
    EXPECT_FALSE(f.run_script(std::string(MARK) + "\n"));
    EXPECT_FALSE(f.ran());
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (20026): Invalid assignment for NUM_PARALLEL_PROCESSORS: none"}));
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
}

TEST(KcuTclOption, AScriptFileRunsWithTheProjectOpenAndClosesItAfter)
{
    TCL_OPTION_FIXTURE f;
    EXPECT_TRUE(f.run_script(std::string(MARK) + "\n"));
    EXPECT_TRUE(f.ran());
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);

    // Open before the run: closed after it all the same.
    ASSERT_EQ(PJC_PROJECT::open((f.project.path() / "top").string()), PJC_OK);
    EXPECT_TRUE(f.run_script("set x 1\n"));
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);

    // A script that closes the project itself (it was open: the close
    // succeeds) leaves nothing to close.
    msg_clear_recorded();
    EXPECT_TRUE(f.run_script("::korvane::project_close\n"));
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
    EXPECT_TRUE(f.has_debug_line("Project " + (f.project.path() / "top.kpf").string() +
                                 " was closed by the Tcl option"));

    // A failing script answers false after the project was closed.
    EXPECT_FALSE(f.run_script("error broken\n"));
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
    // A project name without a file name runs nothing.
    f.frame.set_project((f.project.str() + "/").c_str());
    f.forget_run();
    EXPECT_FALSE(f.eval(MARK));
    EXPECT_FALSE(f.ran());
}

TEST(KcuTclOption, MessageReportFileOfTclMode)
{
    TCL_OPTION_FIXTURE f;
    f.frame.set_cap("top");
    const std::string db_dir = kcu_get_project_db_path((f.project.path() / "top.kpf").string().c_str());
    f.frame.set_cap("");
    ASSERT_FALSE(db_dir.empty());
    const std::string report = db_dir + "top.fit.rpt";
    kcu_do_set_up_kmsg_for_tcl_mode(&f.frame);
    EXPECT_EQ(msg_get_default_report()->get_file(), report);
    EXPECT_TRUE(std::filesystem::is_directory(db_dir));
    EXPECT_TRUE(f.has_debug_line("Report file set to: " + report));

    // A revision given as a folder names no report file.
    msg_get_default_report()->set_file("");
    std::filesystem::create_directories(f.dir.path() / "dir");
    f.frame.set_cap("dir/");
    kcu_do_set_up_kmsg_for_tcl_mode(&f.frame);
    EXPECT_EQ(msg_get_default_report()->get_file(), "");
    f.frame.set_cap("top");

    // A child run of a parallel synthesis keeps an existing report file of
    // the revision; a first run points the report there.
    kexe_set_command_line("korvane_example top --parallel_synthesis");
    const FIO_PATH project((f.project.path() / "top.kpf").string());
    kcu_set_up_message_report_file(project, "top", f.frame);
    EXPECT_EQ(msg_get_default_report()->get_file(), report);
    kvtest::write_file(report, "earlier\n");
    msg_get_default_report()->set_file("elsewhere");
    kcu_set_up_message_report_file(project, "top", f.frame);
    EXPECT_EQ(msg_get_default_report()->get_file(), "elsewhere");
    kexe_set_command_line("korvane_example top");
    kcu_set_up_message_report_file(project, "top", f.frame);
    EXPECT_EQ(msg_get_default_report()->get_file(), report);

    // Each revision's message report keeps the whole revision name; a name
    // that names no file in the folder sets none.
    struct ROW
    {
        const char *revision;
        const char *file; // empty: none set
    };
    const ROW rows[] = {{"rev", "rev.fit.rpt"}, {"rev.v2", "rev.v2.fit.rpt"}, {"..x", "..x.fit.rpt"},
                        {"a b", "a b.fit.rpt"}, {"..", ""},                      {"a/b", ""}};
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.revision);
        msg_get_default_report()->set_file("");
        kcu_set_up_message_report_file(project, r.revision, f.frame);
        EXPECT_EQ(msg_get_default_report()->get_file(), *r.file ? db_dir + r.file : std::string());
    }

    // The summary extension when the switch asks for it.
    cfg_set_on(cfg_ini_var_name(CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY));
    kcu_set_up_message_report_file(project, "top", f.frame);
    EXPECT_EQ(msg_get_default_report()->get_file(), db_dir + "top.fit.summary");
}
} // namespace
