// The executable frame's driver: option forms by argument kind, refusals,
// help text from the help files and the order of a run.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kvtest.h"

#include "programshell/programshell.h"
#include "switchreader/switchreader.h"

namespace
{
// Holds the values the option handler received, in order. It is shared by all tests in the
// program, so a test that compares it has to clear it first.
std::vector<std::string> g_calls;

// Stands in for an option's handler. A null value is kept as "<null>" so that it differs from an
// empty one, and "bad" is refused so that a row can show what a failing handler does to the parse.
bool record(const void *, const char *value)
{
    g_calls.push_back(value != nullptr ? value : "<null>");
    return value == nullptr || std::string(value) != "bad";
}

// The sixth field decides how a value is taken. With 4 it follows "=" or is the next word, and its
// absence is an error; with 3 only the "=" form gives one, so "--maybe x" passes null; with 0
// "--flag=1" is refused. The flag row, alone in having 1 in the seventh field, is listed among the
// advanced options in the help text.
const KEXE_OPTION_DEFINITION s_table[] = {
    {0, "name", nullptr, nullptr, "text", 4, 0, record, "NAME", "t.hlp", nullptr, nullptr, nullptr},
    {0, "maybe", nullptr, nullptr, "n", 3, 0, record, "MAYBE", "t.hlp", nullptr, nullptr, nullptr},
    {0, "flag", nullptr, nullptr, nullptr, 0, 1, record, "FLAG", "t.hlp", nullptr, nullptr, nullptr},
    {'c', "rev", nullptr, nullptr, "rev", 4, 0, record, "REV", "t.hlp", nullptr, nullptr, nullptr},
    {'p', nullptr, nullptr, nullptr, nullptr, 1, 0, record, "P", "t.hlp", nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// A frame whose hooks do no work but log their names, so a test can compare the whole order of a
// run and stop it at a chosen step through fail_at. The two void hooks drop the answer of step, so
// naming them in fail_at changes nothing.
class TOY_FRAME : public KEXE_FRAMEWORK
{
public:
    TOY_FRAME() { add_option_table(s_table); }
    const char *get_exe_name() const override { return "toy"; }
    const char *get_app_name() const override { return "Toy"; }
    const char *get_dbg_name() const override { return "toy"; }
    const char *const *get_usages() const override
    {
        static const char *const usages[] = {"<project> [<options>]", nullptr};
        return usages;
    }
    bool allows_tcl() const override { return false; }
    bool process_file_argument(const char *a) override { return step("file " + std::string(a)); }
    bool check_arguments() override { return step("check"); }
    bool is_tcl_mode() const override { return false; }
    void set_tcl_mode(bool) override {}
    bool create_facade() override { return step("facade"); }
    bool open_project() override { return step("open"); }
    bool initialize_tellwell() override { return step("tellwell"); }
    bool execute() override { return step("execute"); }
    bool write_reports() override { return step("reports"); }
    bool close_project() override { return step("close"); }
    void cleanup_tellwell() override { step("cleanup"); }
    bool release_databases() override { return step("release"); }
    bool parallel_begin() override { return step("parallel"); }
    void parallel_end() override { step("parallel_end"); }
    bool is_grunt_mode() const override { return false; }
    void set_grunt_mode(bool) override {}
    const char *get_short_app_name() const override { return "toy"; }

    bool step(const std::string &s)
    {
        // Logged before the comparison, so a failing step still appears in the list. An empty
        // fail_at matches no step, since each logged name has text.
        steps.push_back(s);
        return s != fail_at;
    }
    std::vector<std::string> steps;
    std::string fail_at;
};

bool parse(TOY_FRAME &f, std::vector<const char *> args)
{
    // The parser expects the program's name at index 0, as in main. The vector is taken by value,
    // so the row of the caller stays as written.
    args.insert(args.begin(), "toy");
    return f.parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(ProgramShellFrame, OptionFormsByArgumentKind)
{
    struct ROW
    {
        std::vector<const char *> args;
        bool ok;
        std::vector<std::string> calls;
    };
    // Each row gives the words, the expected answer and the values the handler should see. "-cr2"
    // has its value attached to the letter, while "-px" fails because -p takes none. In the last
    // row the refused "bad" fails the parse, yet "ok" is still handed over: parsing goes on after
    // a refusal.
    const ROW rows[] = {
        {{"--name=a", "--name", "b"}, true, {"a", "b"}},
        {{"--name"}, false, {}},
        {{"--maybe", "x"}, true, {"<null>"}},
        {{"--maybe=3"}, true, {"3"}},
        {{"--flag"}, true, {"<null>"}},
        {{"--flag=1"}, false, {}},
        {{"-c", "r1", "-cr2", "--rev=r3"}, true, {"r1", "r2", "r3"}},
        {{"-p"}, true, {"<null>"}},
        {{"-px"}, false, {}},
        {{"--bogus"}, false, {}},
        {{"-z"}, false, {}},
        {{"--name=bad", "--name=ok"}, false, {"bad", "ok"}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.args.empty() ? "" : r.args[0]);
        g_calls.clear();
        TOY_FRAME f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(f, r.args), r.ok);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_calls, r.calls);
        // Error text must appear exactly when the parse fails, so neither a silent refusal nor a
        // message on success passes.
        EXPECT_EQ(err.empty(), r.ok);
    }
    TOY_FRAME f;
    testing::internal::CaptureStderr();
    parse(f, {"--bogus"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: unknown option --bogus\n");
}

TEST(ProgramShellFrame, RunOrderAndFailures)
{
    {
        TOY_FRAME f;
        const char *argv[] = {"toy", "proj", "-p"};
        // The option -p goes to the table's handler and not to a hook, so it leaves no entry among
        // the steps.
        EXPECT_EQ(f.run(3, argv), 0);
        EXPECT_EQ(f.steps, (std::vector<std::string>{"file proj", "check", "facade", "open", "parallel", "tellwell",
                                                     "execute", "reports", "parallel_end", "cleanup", "close",
                                                     "release"}));
    }
    {
        TOY_FRAME f;
        // With the project failing to open, close and release still run, but parallel_end and
        // cleanup do not, because their opening steps were never reached.
        f.fail_at = "open";
        const char *argv[] = {"toy", "proj"};
        EXPECT_EQ(f.run(2, argv), 1);
        EXPECT_EQ(f.steps, (std::vector<std::string>{"file proj", "check", "facade", "open", "close", "release"}));
    }
    {
        TOY_FRAME f;
        const char *argv[] = {"toy", "a", "b"};
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.run(3, argv), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: more than one project given: \"a\" and \"b\"\n");
        // Not even "file a" is logged: the second project is refused before the first one is
        // handed to the frame.
        EXPECT_TRUE(f.steps.empty());
    }
}

TEST(ProgramShellFrame, HelpFromHelpFilesAndIniVariables)
{
    const kvtest::TEMP_DIR help_dir;
    const std::filesystem::path &dir = help_dir.path();
    // An entry's text may follow the key on its line, as for NAME, or stand in indented lines
    // below it, as for REV. MAYBE and FLAG have no entry, so the expected help shows just their
    // option lines.
    std::ofstream(dir / "t.hlp") << "NAME: Names a thing.\nREV:\n    Chooses the revision.\n    Last one wins.\nP: All.\n";
    // The variable belongs to the whole process. It is removed once the text is built, so that
    // later tests do not look in a folder that is gone.
    setenv("KORVANE_HELP_DIR", dir.c_str(), 1);
    TOY_FRAME f;
    const std::string help = f.help_text();
    unsetenv("KORVANE_HELP_DIR");
    EXPECT_EQ(help, "Usage: toy <project> [<options>]\n"
                    "\nOptions:\n"
                    "  --help\n      Shows this text.\n"
                    "  --ipc\n      Writes progress lines for the graphical front end.\n"
                    "  --ipc_json\n      Writes the progress lines as JSON objects.\n"
                    "  --name=<text>\n      Names a thing.\n"
                    "  --maybe[=<n>]\n"
                    "  --rev=<rev> | -c <rev>\n      Chooses the revision.\n      Last one wins.\n"
                    "  -p\n      All.\n"
                    "\nAdvanced options:\n"
                    "  --ini <name>=<value>\n      Sets a developer switch for this run.\n"
                    "  --flag\n");

    // Switches and pending ini variables outlive a frame, so both are emptied before this part and
    // again after it.
    cfg_clear_all_values();
    kexe_clear_ini_vars();
    TOY_FRAME g;
    // Covers both ways to give the pair. In "--ini=b_value=7" the first "=" ends the option and
    // the second splits the name b_value from the value 7.
    EXPECT_TRUE(parse(g, {"--ini", "a_switch=on", "--ini=b_value=7"}));
    // Parsing just collects the pairs; the switch stays off until kexe_apply_ini_vars is called.
    EXPECT_FALSE(cfg_is_on("a_switch"));
    kexe_apply_ini_vars();
    EXPECT_TRUE(cfg_is_on("a_switch"));
    EXPECT_EQ(cfg_get_value("b_value"), "7");
    kexe_clear_ini_vars();
    cfg_clear_all_values();
}
} // namespace

TEST(ProgramShellFrame, OnlyARegularHelpFileWithinTheBoundIsRead)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "t.hlp", "NAME: Names a thing.\n");
    std::filesystem::create_directories(dir.path() / "folder.hlp");
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
    // before looking at its kind would hang here.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.hlp").c_str(), 0600), 0);
    // The link leads to a device that never reaches an end of file. It has to be judged by its
    // target, not by its name.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.hlp");
    kvtest::write_file(dir.path() / "large.hlp", "NAME: Large.\n");
    // Grows the file to one byte above the bound. Its start is still a valid NAME entry, so an
    // empty answer can only come from the size check.
    std::filesystem::resize_file(dir.path() / "large.hlp", KEXE_HELP_FILE_MAX_BYTES + 1);
    setenv("KORVANE_HELP_DIR", dir.str().c_str(), 1);
    const std::string d = dir.str() + "/";
    // Pairs a file with the reason expected in the debug line. An empty reason means no line at
    // all, which holds for the good file and also for the missing one.
    const std::pair<std::string, std::string> cases[] = {
        {"t.hlp", ""},
        {"missing.hlp", ""},
        {"folder.hlp", "\"" + d + "folder.hlp\" is not a regular file"},
        {"fifo.hlp", "\"" + d + "fifo.hlp\" is not a regular file"},
        {"zero.hlp", "\"" + d + "zero.hlp\" is not a regular file"},
        {"large.hlp", "\"" + d + "large.hlp\" is larger than " + std::to_string(KEXE_HELP_FILE_MAX_BYTES) + " bytes"},
    };
    for (const auto &[file, why] : cases)
    {
        SCOPED_TRACE(file);
        // Drops the lines of the case before, as the comparison below expects the full list of
        // recorded lines.
        msg_clear_recorded();
        EXPECT_EQ(kexe_read_help_text(file, "NAME"), file == "t.hlp" ? "Names a thing." : "");
        EXPECT_EQ(kvtest::debug_lines("KEXE"),
                  why.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Cannot read the help file: " + why});
    }
    unsetenv("KORVANE_HELP_DIR");
}
