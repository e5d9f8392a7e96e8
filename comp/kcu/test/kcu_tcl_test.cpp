// The Tcl package "::korvane::kcu": the argument names of its command and
// the command itself in a real interpreter on a project.
#include <filesystem>
#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <tcl.h>

#include "cmp_facade.h"
#include "flownames/flownames.h"
#include "kcu_framework.h"
#include "kcu_framework_fixture.h"
#include "kcu_tcl.h"
#include "kcu_tcl_args_auto.h"
#include "kcu_utility_sys.h"
#include "kvproject.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"
#include "settingsbook/settingsbook.h"
#include "templatekit/templatekit.h"
#include "workspacectl/workspacectl.h"

namespace
{
TEST(KcuTclArguments, NamesAbbreviationsAndIds)
{
    struct CASE
    {
        const char *text;
        int id;
    } cases[] = {
        {"app_name", 4}, {"app_na", 4}, {"a", 4},     {"co", 5},      {"commit", 5}, {"long_", 3},
        {"long_help", 3}, {"l", 3},     {"prepa", 6}, {"p", 6},       {"stat", 7},   {"s", 7},
        {"h", 1},        {"he", 2},     {"hel", 2},   {"help", 2},    {"", 8},       {nullptr, 8},
        {"x", 0},        {"prepares", 0}, {"APP_NAME", 0}, {"-p", 0},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(kcu_get_argument_id(c.text), c.id) << (c.text ? c.text : "(null)");
    const char *names[] = {"h", "help", "long_help", "app_name", "commit", "prepare", "status"};
    for (int id = 1; id <= 7; ++id)
        EXPECT_STREQ(kcu_get_argument_name(id), names[id - 1]);
    for (int id : {0, 8, 9})
        EXPECT_INTERNAL_ERROR(kcu_get_argument_name(id),
                              "The calling function has passed an illegal KCU_AUTO_ARGUMENT_ENUM");

    // The full names fit the first buckets; the abbreviations' table is sized
    // for 66 entries before it is filled.
    EXPECT_EQ(kcu_get_argument_name_table().entry_count(), 7u);
    EXPECT_EQ(kcu_get_argument_name_table().bucket_count(), 61u);
    EXPECT_EQ(kcu_get_argument_abbreviation_table().entry_count(), 33u);
    EXPECT_EQ(kcu_get_argument_abbreviation_table().bucket_count(), ktl_hash_50_percent_increase_size(80));
}

// An interpreter with the package, a project "top" (revision "top") open in
// the working folder, and the running module named.
struct KCU_TCL_FIXTURE : KCU_FRAME_FIXTURE
{
    explicit KCU_TCL_FIXTURE(const std::string &family = "Drovenal")
        : project_dir("top", {{"FAMILY", family}})
    {
        fstr_set_module_enum(FSTR_EXECUTABLE_EXAMPLE);
        // Report files go to the project folder.
        gen_set_project_output_directory("");
        std::filesystem::current_path(project_dir.path());
        saved = stcl_get_interpreter();
        interp = Tcl_CreateInterp();
        stcl_set_interpreter(interp);
        EXPECT_EQ(Kcu_Init(interp), TCL_OK);
    }
    ~KCU_TCL_FIXTURE()
    {
        Kcu_Unload(interp, 0);
        stcl_set_interpreter(saved);
        Tcl_DeleteInterp(interp);
        KCU_TCL_FRAMEWORK::get().set_facade(nullptr);
        RDB_REPORT::free_all_reports();
        fstr_set_module_enum(FSTR_EXECUTABLE_INVALID);
        std::filesystem::current_path(dir.path());
    }
    void open() { ASSERT_EQ(PJC_PROJECT::open((project_dir.path() / "top").string()), PJC_OK); }
    int eval(const std::string &script)
    {
        const int code = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        result = Tcl_GetStringResult(interp);
        return code;
    }

    kvtest::PROJECT_DIR project_dir;
    Tcl_Interp *saved = nullptr;
    Tcl_Interp *interp = nullptr;
    std::string result;
};

TEST(KcuTclCommand, RefusalsComeBackAsTclErrors)
{
    KCU_TCL_FIXTURE f;
    struct CASE
    {
        bool project_open;
        const char *script;
        const char *error;
    } cases[] = {
        // The project error wins over a wrong application name.
        {false, "kcu_report_framework -app_name nope -prepare",
         "ERROR: You must open a project before you can use this command."},
        {true, "kcu_report_framework -app_name nope -prepare",
         "ERROR: Application name does not exist: nope. Specify a legal application name."},
        // Without -app_name the binding layer refuses the call.
        {true, "kcu_report_framework -prepare",
         "ERROR: Missing required option \"-app_name\" for command \"kcu_report_framework\""},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.script);
        if (c.project_open)
            f.open();
        EXPECT_EQ(f.eval(c.script), TCL_ERROR);
        EXPECT_EQ(f.result, c.error);
        EXPECT_EQ(KCU_TCL_FRAMEWORK::get().get_facade(), nullptr);
    }
    // The help forms answer the usage and do nothing else.
    for (const char *help : {"-h", "-he", "-l"})
    {
        EXPECT_EQ(f.eval(std::string("kcu_report_framework ") + help), TCL_OK) << help;
        EXPECT_EQ(f.result.rfind("Usage: kcu_report_framework", 0), 0u) << f.result;
    }
    // Neither -prepare nor -commit: nothing happens.
    EXPECT_EQ(f.eval("kcu_report_framework -app_name fit_flow -status"), TCL_OK);
    EXPECT_EQ(KCU_TCL_FRAMEWORK::get().get_facade(), nullptr);
}

TEST(KcuTclCommand, UnknownFamilyIsTheFamilyErrorAndTheReadLockIsGivenBack)
{
    KCU_TCL_FIXTURE f("bogus");
    f.open();
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    EXPECT_EQ(f.eval("kcu_report_framework -app_name fit_flow -p"), TCL_ERROR);
    EXPECT_EQ(f.result, "ERROR: Family name \"bogus\" is illegal.");
    EXPECT_FALSE(acf->holds_lock());
    // The facade made for the attempt stays; no folder was prepared.
    ASSERT_NE(KCU_TCL_FRAMEWORK::get().get_facade(), nullptr);
    EXPECT_EQ(RDB_REPORT::get_report("top", RDB_REPORT_TYPE{1, 0})->get_main_folder()->find_object("Fitter Flow"),
              nullptr);

    // A lock the caller holds stays held.
    acf->read_lock();
    EXPECT_EQ(f.eval("kcu_report_framework -app_name fit_flow -p"), TCL_ERROR);
    EXPECT_TRUE(acf->holds_lock());
    acf->read_unlock();
}

TEST(KcuTclCommand, PrepareThenCommitWritesTheApplicationsReport)
{
    KCU_TCL_FIXTURE f;
    // Before any -prepare the frame has no facade: -commit does nothing.
    f.open();
    KCU_TCL_FRAMEWORK::get().set_facade(nullptr);
    EXPECT_EQ(f.eval("kcu_report_framework -app_name fit_flow -c"), TCL_OK);
    const std::filesystem::path report = f.project_dir.path() / "top.fit_flow.rpt";
    EXPECT_FALSE(std::filesystem::exists(report));

    // -prepare and -commit together only prepare.
    ASSERT_EQ(f.eval("kcu_report_framework -app_name fit_flow -prepare -commit"), TCL_OK) << f.result;
    KCU_TCL_FRAMEWORK &frame = KCU_TCL_FRAMEWORK::get();
    ASSERT_NE(frame.get_facade(), nullptr);
    EXPECT_STREQ(frame.get_app_name(), "Fitter Flow");
    EXPECT_EQ(frame.get_cap(), "top");
    EXPECT_EQ(frame.get_facade()->get_internal_family(), DEV_FAMILY_DROVENAL);
    RDB_REPORT *flow = RDB_REPORT::get_report("top", RDB_REPORT_TYPE{1, 0});
    RDB_OBJECT *folder = flow->get_main_folder()->find_object("Fitter Flow");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(flow->get_current_folder(), folder);
    EXPECT_FALSE(std::filesystem::exists(report));

    // A tool running in between leaves the current folder elsewhere; the
    // commit finds the application's folder again and ends at its parent.
    flow->set_current_folder(flow->get_main_folder());
    ASSERT_EQ(f.eval("kcu_report_framework -app_name fit_flow -commit -status"), TCL_OK) << f.result;
    ASSERT_TRUE(std::filesystem::exists(report));
    const std::string text = kvtest::read_file(report);
    EXPECT_NE(text.find("Fitter Flow report for top"), std::string::npos) << text;
    EXPECT_NE(text.find("Fitter Flow Status"), std::string::npos) << text;
    EXPECT_EQ(flow->get_current_folder(), flow->get_main_folder());
}

TEST(KcuTclCommand, CommitIntoAFlowReportMadeAnew)
{
    KCU_TCL_FIXTURE f;
    f.open();
    ASSERT_EQ(f.eval("kcu_report_framework -app_name fit_flow -prepare"), TCL_OK) << f.result;
    // Releasing a tool's databases frees the flow report; the next one is new
    // and has no current folder. The application's report is written all the
    // same, and the new report is left without a current folder again.
    RDB_REPORT::free_report("top", RDB_REPORT_TYPE{1, 0});
    ASSERT_EQ(f.eval("kcu_report_framework -app_name fit_flow -commit"), TCL_OK) << f.result;
    EXPECT_TRUE(std::filesystem::exists(f.project_dir.path() / "top.fit_flow.rpt"));
    EXPECT_EQ(RDB_REPORT::get_report("top", RDB_REPORT_TYPE{1, 0})->get_current_folder(), nullptr);
    EXPECT_TRUE(f.has_debug_line("Flow report of top made anew: committing in its main folder"));
}

// Every entry at and below folder (links not followed), one line each: its
// path, kind, size and modification time.
std::vector<std::string> tree_of(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> paths{folder};
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(entry.path());
    std::vector<std::string> lines;
    for (const std::filesystem::path &p : paths)
    {
        struct stat st;
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        lines.push_back(p.string() + " " + std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_size) +
                        " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every entry at and below folder given one old modification time, so that
// a touch shows even within the clock's step.
void age_tree(const std::filesystem::path &folder)
{
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << entry.path();
}

// $PWD set as a shell sets it when it enters a folder by a path; the old
// value back at scope end.
struct SCOPED_PWD
{
    explicit SCOPED_PWD(const std::string &pwd)
    {
        if (const char *old = std::getenv("PWD"))
            saved = old;
        ::setenv("PWD", pwd.c_str(), 1);
    }
    ~SCOPED_PWD()
    {
        if (saved)
            ::setenv("PWD", saved->c_str(), 1);
        else
            ::unsetenv("PWD");
    }
    std::optional<std::string> saved;
};

TEST(KcuTclCommand, AProjectReachedThroughAnotherUsersLinkIsRefusedBeforeAnythingIsTouched)
{
    // The project "top" is reached through the link "project/top" of a
    // shared folder; the process's current folder is the link's target, as
    // after a cd through it. Another user's link is refused at the open, or
    // at a tool's database path, before any lock file, report folder or
    // status file is made or touched: the target's tree and the shared
    // folder's keep every entry with its size and time. The user's own link
    // opens and prepares the report (control: the comparison sees a touch).
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to make it";
    constexpr unsigned OTHER = 4343;
    enum class HOW
    {
        OPEN_BY_LINK,  // opened by the link's path, as the flow opens it
        OPEN_RELATIVE, // opened by a relative path, the shell having entered the link
        TOOL_RELATIVE, // a tool's database path in the folder the shell entered
    };
    struct ROW
    {
        const char *name;
        HOW how;
        unsigned owner;
    };
    const ROW rows[] = {
        {"another user's link, the project opened by its path", HOW::OPEN_BY_LINK, OTHER},
        {"another user's link entered by the shell, the project opened by a relative path", HOW::OPEN_RELATIVE,
         OTHER},
        {"another user's link entered by the shell, a tool's database path", HOW::TOOL_RELATIVE, OTHER},
        {"the user's own link", HOW::OPEN_BY_LINK, 0},
        {"the user's own link entered by the shell, the project opened by a relative path", HOW::OPEN_RELATIVE, 0},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        KCU_TCL_FIXTURE f;
        kvtest::SHARED_PROJECT shared;
        const std::filesystem::path link = shared.project / "top";
        std::filesystem::create_symlink(f.project_dir.path(), link);
        ASSERT_EQ(::lchown(link.c_str(), r.owner, r.owner), 0);
        const SCOPED_PWD pwd(link.string());
        std::filesystem::current_path(link);
        age_tree(f.project_dir.path());
        age_tree(shared.dir.path());
        const std::vector<std::string> before = tree_of(f.project_dir.path());
        const std::vector<std::string> shared_before = tree_of(shared.dir.path());

        msg_clear_recorded();
        bool opened = false;
        if (r.how == HOW::TOOL_RELATIVE)
            opened = !kcu_get_project_db_path("top.kpf").empty();
        else
            opened = PJC_PROJECT::open(r.how == HOW::OPEN_BY_LINK ? (link / "top").string() : "top") == PJC_OK;
        if (r.how != HOW::TOOL_RELATIVE)
            EXPECT_EQ(f.eval("kcu_report_framework -app_name fit_flow -prepare"), opened ? TCL_OK : TCL_ERROR)
                << f.result;
        if (r.owner == 0)
        {
            EXPECT_TRUE(opened);
            EXPECT_NE(tree_of(f.project_dir.path()), before);
            continue;
        }
        EXPECT_FALSE(opened);
        const std::vector<std::string> posted = kvtest::posted_lines();
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.front(), "Error (7907): Can't open project folder \"" + link.string() + "\": the link \"" +
                                      link.string() + "\" belongs to another user (uid 4343).");
        EXPECT_EQ(tree_of(f.project_dir.path()), before);
        EXPECT_EQ(tree_of(shared.dir.path()), shared_before);
    }
}
} // namespace
