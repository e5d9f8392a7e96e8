// Tcl options of a tool's command line: their kinds, the frame's driver and
// their runs in a real interpreter.
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "programshell/programshell.h"
#include "scriptbind/scriptbind.h"

namespace
{
// A frame that allows Tcl options. Some hooks simply answer true without logging, so steps shows
// only the file, check, facade, open, execute and Tcl calls.
class TCL_FRAME : public KEXE_FRAMEWORK
{
public:
    const char *get_exe_name() const override { return "tcltool"; }
    const char *get_app_name() const override { return "Tcl Tool"; }
    const char *get_dbg_name() const override { return "tcl"; }
    const char *const *get_usages() const override
    {
        static const char *const usages[] = {"[<project>] [<options>]", nullptr};
        return usages;
    }
    bool allows_tcl() const override { return true; }
    bool process_file_argument(const char *a) override { return step(std::string("file ") + a); }
    bool check_arguments() override { return step("check"); }
    bool is_tcl_mode() const override { return tcl_mode; }
    void set_tcl_mode(bool on) override { tcl_mode = on; }
    bool create_facade() override { return step("facade"); }
    bool open_project() override { return step("open"); }
    bool initialize_tellwell() override { return true; }
    bool execute() override { return step("execute"); }
    bool write_reports() override { return true; }
    bool close_project() override { return true; }
    void cleanup_tellwell() override {}
    bool release_databases() override { return true; }
    bool parallel_begin() override { return true; }
    void parallel_end() override {}
    bool is_grunt_mode() const override { return false; }
    void set_grunt_mode(bool) override {}
    const char *get_short_app_name() const override { return "tcl"; }
    // Logs the option and its words, then lets the base class do the real run, so one test sees
    // both what the driver passed and what the script did. The list is read without a null check,
    // so the driver must pass one.
    bool run_tcl_option(const char *option, std::list<std::string> *arguments, bool flag) override
    {
        step(std::string("tcl ") + option);
        for (const std::string &a : *arguments)
            step("arg " + a);
        return KEXE_FRAMEWORK::run_tcl_option(option, arguments, flag);
    }
    bool step(const std::string &s)
    {
        steps.push_back(s);
        return true;
    }
    std::vector<std::string> steps;
    bool tcl_mode = false;
};

TEST(ProgramShellTcl, ScriptTypesAndTheCommandLine)
{
    EXPECT_EQ(kexe_get_script_type("t"), KEXE_SCRIPT_TYPE_FILE);
    EXPECT_EQ(kexe_get_script_type("tcl_eval"), KEXE_SCRIPT_TYPE_EVAL);
    EXPECT_EQ(kexe_get_script_type("x"), KEXE_SCRIPT_TYPE_NONE);
    EXPECT_EQ(kexe_get_script_type(nullptr), KEXE_SCRIPT_TYPE_NONE);
    // Null forgets the recorded text, after which the getter answers null rather than an empty
    // string.
    kexe_set_command_line(nullptr);
    EXPECT_EQ(kexe_get_command_line(), nullptr);
    kexe_set_command_line("tool a b");
    EXPECT_STREQ(kexe_get_command_line(), "tool a b");
    // The recorded line is shared by the process, so it is cleared again for the tests that
    // follow.
    kexe_set_command_line(nullptr);
}

TEST(ProgramShellTcl, TheDriverRunsATclOptionInPlaceOfTheSteps)
{
    kvtest::TEMP_DIR dir;
    const std::string mark = (dir.path() / "mark").string();
    // Kept to show at the end that the run left the current interpreter as it found it, whether or
    // not there was one.
    Tcl_Interp *const before = stcl_get_interpreter();
    TCL_FRAME f;
    // The script writes its own argv0, argc and argv to a file, which proves it ran and shows what
    // it was given. The braces keep the path one Tcl word.
    const std::string script = "set f [open {" + mark + "} w]; puts $f [list $argv0 $argc $argv]; close $f";
    kvtest::write_file(dir.path() / "s.tcl", script);
    const std::string file = (dir.path() / "s.tcl").string();
    // The words after the script file belong to the script: "-x" is not taken as an option of the
    // tool, and "two words" stays one argument.
    const char *argv[] = {"tcltool", "proj", "-t", file.c_str(), "-x", "two words"};
    EXPECT_EQ(f.run(6, argv), 0);
    // The argument check still runs, but facade, open and execute are missing: the Tcl option
    // takes their place.
    EXPECT_EQ(f.steps, (std::vector<std::string>{"file proj", "check", "tcl t", "arg " + file, "arg -x",
                                                 "arg two words"}));
    EXPECT_TRUE(f.is_tcl_mode());
    // The script's path is argv0 and not counted, so argc is 2. Tcl's list form puts braces around
    // the element that holds a space.
    EXPECT_EQ(kvtest::read_file(mark), file + " 2 {-x {two words}}\n");
    // The words are joined by single spaces without quoting, so the recorded line no longer shows
    // that "two words" was one argument.
    EXPECT_EQ(std::string(kexe_get_command_line()), "tcltool proj -t " + file + " -x two words");
    // An interpreter made for the run is gone again.
    EXPECT_EQ(stcl_get_interpreter(), before);

    // Evaluated words, with the result shown; errors fail the run.
    struct CASE
    {
        // The words after --tcl_eval are joined by spaces into one script, so "expr" and "{6 * 7}"
        // evaluate to 42. Without words the driver itself refuses, with its own message, before
        // the Tcl run starts.
        std::vector<const char *> args;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"tcltool", "--tcl_eval", "expr", "{6 * 7}"}, 0, "42\n", ""},
        {{"tcltool", "--tcl_eval", "error", "broken"}, 1, "", "Error: broken\n"},
        {{"tcltool", "--tcl_eval"}, 1, "", "Error: option --tcl_eval needs a script\n"},
        {{"tcltool", "-t", "/no/such/file.tcl"}, 1, "",
         "Error: couldn't read file \"/no/such/file.tcl\": no such file or directory\n"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.args[1]);
        TCL_FRAME g;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.run(static_cast<int>(c.args.size()), c.args.data()), c.code);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
    kexe_set_command_line(nullptr);
    std::list<std::string> words{"set", "x", "1"};
    testing::internal::CaptureStderr();
    // The frame may be null because the function does not use it. The unknown kind is refused
    // before the words are looked at.
    EXPECT_FALSE(kexe_run_tcl_option(nullptr, "nope", &words, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: unknown Tcl option \"nope\"\n");
}

TEST(ProgramShellTcl, AScriptThatIsNoRegularFileIsRefused)
{
    // A FIFO would hold the run until something writes to it; a folder and a
    // device are no scripts either. Each is refused by name before anything
    // is read, and the run fails.
    kvtest::TEMP_DIR dir;
    std::filesystem::create_directories(dir.path() / "folder.tcl");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.tcl").c_str(), 0600), 0);
    // Read as a script, this device would give empty text and succeed, so only a check of the
    // file's kind can make the run fail.
    std::filesystem::create_symlink("/dev/null", dir.path() / "null.tcl");
    for (const char *name : {"folder.tcl", "fifo.tcl", "null.tcl"})
    {
        SCOPED_TRACE(name);
        const std::string file = (dir.path() / name).string();
        const char *argv[] = {"tcltool", "-t", file.c_str()};
        TCL_FRAME f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.run(3, argv), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error: the script file \"" + file + "\" is not a regular file\n");
    }
    kexe_set_command_line(nullptr);
}
} // namespace
