/*
 * Drives KCU_THREAD_RESOURCE_MANAGER through its settings sources and checks what comes out: the
 * posted messages, the core and thread counts in PUT_PROCESSOR_MANAGER, and the statistics table
 * put into a report folder. A test plants the machine's counts first, then the settings, calls
 * initialize(), and reads the result from the pool and the recorded messages. Managers,
 * configuration values and the environment are process-wide, so the fixture's clear() runs before
 * and after a test, and again between table rows that need a fresh start. The message builders
 * spell the expected texts in full, so a reworded message fails here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cpupool/cpupool.h"
#include "kcu_thread_resource_manager.h"
#include "kvfacade.h"
#include "kvproject.h"
#include "kvtest.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_table.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
// Doubles as a planted machine count, to act out a failed detection.
constexpr int NOT_FOUND = GEN_MACHINE_INFO::CPU_COUNT_NOT_FOUND;
const char *const ENV = "KORVANE_NUM_PARALLEL_PROCESSORS";

// Expected in one row below: 24 threads and no source set, where it precedes the using_all() line.
std::string should_specify()
{
    return "Info (19354): Number of processors has not been specified which may cause overloading on shared "
           "machines.  Set the global assignment NUM_PARALLEL_PROCESSORS in your KSF to an appropriate value for "
           "best performance.";
}
// n is the count after the cap of 16, so 24 detected threads read "16 of the 24 processors".
std::string using_all(int n, int threads)
{
    return "Info (20030): Parallel compilation is enabled and will use " + std::to_string(n) + " of the " +
           std::to_string(threads) + " processors detected";
}
// The text names threads before cores, the reverse of the parameter order: more_logical(16, 8, 16)
// reads 16 threads on 8 cores.
std::string more_logical(int n, int cores, int threads)
{
    return "Info (11104): Parallel Compilation has detected " + std::to_string(threads) +
           " hardware threads are supported by " + std::to_string(cores) +
           " physical processor cores. Parallel compilation will use up to " + std::to_string(n) + " threads.";
}
// Announces a count somebody chose, after the cap: a request for 40 on 64 threads is announced as
// 16.
std::string manual(int n)
{
    return "Info (20032): Parallel compilation is enabled and will use up to " + std::to_string(n) + " processors";
}
// Follows manual() when the chosen count exceeds the detected threads, as 6 on 4 does. When
// detection failed there is nothing to compare with, and a count of 3 brings manual() alone.
std::string too_many(int n, int threads)
{
    return "Warning (20031): Parallel compilation is enabled for " + std::to_string(n) +
           " processors, but there are only " + std::to_string(threads) +
           " processors in the system. Runtime may increase due to over usage of the processor space.";
}
std::string serial(int threads)
{
    return "Info (19353): User specified to use only one processors but " + std::to_string(threads) +
           " processors were detected which could be used to decrease run time.";
}
// The refused value is quoted as it was written, so "99999999999" appears with its digits and not
// as an overflowed number.
std::string bad_acf(const std::string &value)
{
    return "Error (20026): Invalid assignment for NUM_PARALLEL_PROCESSORS: " + value;
}
const std::string CANT_DETECT =
    "Warning (20027): Cannot detect the number of processors available - disabling parallel compilation";
const std::string ONE_PROCESSOR = "Info (20029): Only one processor detected - disabling parallel compilation";

// Gives initialize() a project folder without the project being open, which makes the manager open
// and close the settings itself.
class PROJECT_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    explicit PROJECT_FACADE(const std::string &dir) { m_project_dir = dir; }
};

// clear() in the destructor body runs before m_project is destroyed, so the settings are closed
// while their PROJECT_DIR still exists.
class KcuThreadResourceManager : public ::testing::Test
{
protected:
    KcuThreadResourceManager() { clear(); }
    ~KcuThreadResourceManager() override { clear(); }

    // Puts the shared state back to a known start. The pool has to be shut down as well as the
    // manager reset, because a refused set-up leaves an existing pool alone and its old counts
    // would then pass for new ones.
    static void clear()
    {
        ACF_MANAGER::get_acf_manager()->close_project();
        KCU_THREAD_RESOURCE_MANAGER::reset();
        PUT_PROCESSOR_MANAGER::shutdown();
        GEN_MACHINE_INFO::set_cpu_counts_for_test(0, 0);
        cfg_clear_all_values();
        cfg_clear_user_ini_values();
        tst_set_regtest_mode(false);
        unsetenv(ENV);
        // Comes last so that anything recorded during the steps above is dropped too.
        msg_clear_recorded();
    }

    // Opens a project whose settings hold the assignment (none when null).
    void open_project(const char *assignment)
    {
        // A failed ASSERT in here leaves this helper only; the calling test runs on.
        std::vector<kvtest::KSF_ASSIGNMENT> ksf;
        if (assignment != nullptr)
            ksf.push_back({"NUM_PARALLEL_PROCESSORS", assignment});
        // Replaces the PROJECT_DIR of an earlier call, so a test that opens projects in a loop
        // calls clear() first to close the old one.
        m_project.emplace("top", ksf);
        ASSERT_EQ(ACF_MANAGER::get_acf_manager()->open_project(m_project->str(), "top", "top"), ACF_MANAGER::LEGAL);
        // Messages of the open itself must not mix with those expected from initialize().
        msg_clear_recorded();
    }

    std::optional<kvtest::PROJECT_DIR> m_project;
};

// The rows fix this precedence: a command value beats the assignment, "kcu_num_procs" beats the
// environment variable, the variable beats the user preference, and the preference beats an
// assignment of DEFAULT. The requested count is then capped at 16, and the cores given to the pool
// do not exceed the threads: 6 requested on 4 cores gives 4 cores and 6 threads.
TEST_F(KcuThreadResourceManager, SourcesAndCommandLineDecideTheCounts)
{
    struct ROW
    {
        const char *name;
        int cores, threads;
        // 0 means no value on the command line, -1 asks for all processors, and a positive number
        // is a count.
        int command;
        // For user_ini and ini an empty string means not set. For env and assignment null does,
        // because a variable that is set but empty is a case of its own.
        const char *user_ini, *env, *assignment, *ini;
        // twin counts hardware threads rather than cores when all are asked for: 8 cores with 16
        // threads give 16 instead of 8. regtest silences the serial() message, and crit brings it
        // back.
        bool twin, regtest, crit;
        // False suppresses the messages but not the counts: 6 on 4 threads still gives the pool 4
        // cores and 6 threads.
        bool on_by_default;
        bool ok;
        int put_cores, put_threads; // 0, 0: the pool was not called
        std::vector<std::string> messages;
        // True when a count was chosen, even one the cap lowers from 40 to 16. The cap by itself
        // does not set it: 24 threads cut to 16 with nothing chosen stay false.
        bool limited;
    };
    // Number parsing is pinned here too: "3cpu" counts as 3, while "0", "-2", "four" and a value
    // beyond int are refused as assignments. The same oversized value in the environment variable
    // is merely passed over, and all 8 processors are used.
    const ROW rows[] = {
        {"command above the threads", 4, 4, 6, "", nullptr, nullptr, "", false, false, false, true, true, 4, 6,
         {manual(6), too_many(6, 4)}, true},
        {"nothing set: capped all", 24, 24, 0, "", nullptr, nullptr, "", false, false, false, true, true, 16, 16,
         {should_specify(), using_all(16, 24)}, false},
        {"empty environment variable", 4, 4, 0, "", "", nullptr, "", false, false, false, true, true, 4, 4,
         {using_all(4, 4)}, false},
        {"environment then INI all", 8, 8, 0, "", "4", nullptr, "all", false, false, false, true, true, 8, 8,
         {using_all(8, 8)}, false},
        {"user preference beats DEFAULT", 8, 8, 0, "6", nullptr, "DEFAULT", "", false, false, false, true, true, 6,
         6, {manual(6)}, true},
        {"environment beats user preference", 8, 8, 0, "all", "4", nullptr, "", false, false, false, true, true, 4,
         4, {manual(4)}, true},
        {"assignment 0 refused", 8, 8, 0, "", nullptr, "0", "", false, false, false, true, false, 0, 0,
         {bad_acf("0")}, false},
        {"assignment -2 refused", 8, 8, 0, "", nullptr, "-2", "", false, false, false, true, false, 0, 0,
         {bad_acf("-2")}, false},
        {"assignment without a number refused", 8, 8, 0, "", nullptr, "four", "", false, false, false, true, false,
         0, 0, {bad_acf("four")}, false},
        {"assignment beyond int refused", 8, 8, 0, "", nullptr, "99999999999", "", false, false, false, true, false,
         0, 0, {bad_acf("99999999999")}, false},
        {"leading number of the assignment", 8, 8, 0, "", nullptr, "3cpu", "", false, false, false, true, true, 3, 3,
         {manual(3)}, true},
        {"command beats assignment ALL", 8, 8, 3, "", nullptr, "ALL", "", false, false, false, true, true, 3, 3,
         {manual(3)}, true},
        {"environment beyond int is not used", 8, 8, 0, "", "99999999999", nullptr, "", false, false, false, true,
         true, 8, 8, {using_all(8, 8)}, false},
        {"twin threads off", 8, 16, -1, "", nullptr, nullptr, "", false, false, false, true, true, 8, 8,
         {using_all(8, 8)}, false},
        {"twin threads on", 8, 16, -1, "", nullptr, nullptr, "", true, false, false, true, true, 8, 16,
         {more_logical(16, 8, 16)}, false},
        {"serial on four threads", 4, 4, 1, "", nullptr, nullptr, "", false, false, false, true, true, 1, 1,
         {serial(4)}, true},
        {"serial in regression mode", 4, 4, 1, "", nullptr, nullptr, "", false, true, false, true, true, 1, 1, {},
         true},
        {"serial in regression mode with its switch", 4, 4, 1, "", nullptr, nullptr, "", false, true, true, true,
         true, 1, 1, {serial(4)}, true},
        {"not on by default", 4, 4, 6, "", nullptr, nullptr, "", false, false, false, false, true, 4, 6, {}, true},
        {"one thread", 1, 1, -1, "", nullptr, nullptr, "", false, false, false, true, true, 1, 1, {ONE_PROCESSOR},
         false},
        {"nothing detected, all", NOT_FOUND, NOT_FOUND, -1, "", nullptr, nullptr, "", false, false, false, true,
         true, 1, 1, {CANT_DETECT}, false},
        {"nothing detected, a count keeps one core", NOT_FOUND, NOT_FOUND, 3, "", nullptr, nullptr, "", false, false,
         false, true, true, 1, 3, {manual(3)}, true},
        {"cores not found: threads stand for them", NOT_FOUND, 6, -1, "", nullptr, nullptr, "", false, false, false,
         true, true, 6, 6, {using_all(6, 6)}, false},
        {"a count above the cap", 64, 64, 40, "", nullptr, nullptr, "", false, false, false, true, true, 16, 16,
         {manual(16)}, true},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        // Without a fresh start a refused row would find the pool of the row before it and fail
        // the is_initialized() check.
        clear();
        // The setter takes threads before cores, the opposite of the order in ROW.
        GEN_MACHINE_INFO::set_cpu_counts_for_test(r.threads, r.cores);
        open_project(r.assignment);
        if (*r.user_ini != '\0')
            cfg_set_user_ini_value(77, r.user_ini);
        if (r.env != nullptr)
            setenv(ENV, r.env, 1);
        if (*r.ini != '\0')
            cfg_set_value("kcu_num_procs", r.ini);
        if (r.twin)
            cfg_set_on("enable_korvane_twinthreading");
        if (r.crit)
            cfg_set_on("KCU_CRIT_WARN_SERIAL_COMPILE_WITH_MULTIPLE_PROCESSORS");
        tst_set_regtest_mode(r.regtest);
        KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(r.command);

        EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, r.on_by_default), r.ok);
        EXPECT_EQ(kvtest::posted_lines(), r.messages);
        // A refused assignment must stop before the pool is set up, so expected counts of 0, 0
        // also mean an uninitialised pool.
        EXPECT_EQ(PUT_PROCESSOR_MANAGER::is_initialized(), r.put_threads != 0);
        EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_cores(), r.put_cores);
        EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_threads(), r.put_threads);
        // The limit flag is compared for successful rows; a failed one is recognised by its debug
        // line instead.
        if (r.ok)
            EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::max_procs_limited_by_user(), r.limited);
        else
            EXPECT_TRUE(kvtest::has_debug_line("KCU", "Parallel init: failed to load settings"));
    }
}

// Runs one manager through 4, 4 again, 2 and a refused value without clearing in between, since
// the remembered count is what is under test.
TEST_F(KcuThreadResourceManager, MessagesOnlyWhenTheCountChanges)
{
    GEN_MACHINE_INFO::set_cpu_counts_for_test(8, 8);
    open_project("4");
    ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{manual(4)}));
    // Emptied so that the next check sees the second call alone.
    msg_clear_recorded();
    ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // The assignment still says 4; the command value outranks it and makes the count change to 2.
    KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(2);
    ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{manual(2)}));
    EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::get_num_processors(), 2);
    // A refused assignment leaves the pool as it was.
    ACF_MANAGER::get_acf_manager()->set_global_assignment(ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS, "none");
    // Fails although a command value of 2 was set earlier in the test, so that value does not
    // excuse a malformed assignment.
    EXPECT_FALSE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_threads(), 2);
    // The failing path must not leave the promotion of selected warnings switched off in the
    // shared settings manager.
    EXPECT_TRUE(ACF_MANAGER::get_acf_manager()->are_selected_warnings_promoted());
}

// Here the manager opens the settings through the facade, so it also has to close them, whether
// the assignment is good, refused or absent.
TEST_F(KcuThreadResourceManager, AProjectOpenedToReadTheAssignmentIsClosedOnEveryPath)
{
    GEN_MACHINE_INFO::set_cpu_counts_for_test(8, 8);
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    struct ROW
    {
        const char *assignment;
        bool ok;
        int threads;
    };
    const ROW rows[] = {{"5", true, 5}, {"0", false, 0}, {nullptr, true, 8}};
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.assignment ? r.assignment : "none");
        std::vector<kvtest::KSF_ASSIGNMENT> ksf;
        if (r.assignment != nullptr)
            ksf.push_back({"NUM_PARALLEL_PROCESSORS", r.assignment});
        kvtest::PROJECT_DIR dir("top", ksf);
        PROJECT_FACADE facade(dir.str());
        // Makes the 0 expected for the refused row meaningful; otherwise the 5 threads of the row
        // before would still be there.
        PUT_PROCESSOR_MANAGER::shutdown();
        EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::initialize(&facade, false), r.ok);
        EXPECT_FALSE(acf->is_project_open());
        EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_threads(), r.threads);
    }
    // A facade of a folder without the revision's settings file (a
    // developer application) reads no assignment and posts no error of the
    // missing file; settings that are there but cannot be read fail the
    // set-up, their error posted once.
    struct FILE_ROW
    {
        const char *what;
        const char *settings; // null: no settings file
        bool ok;
        std::vector<std::string> errors;
    };
    // One folder serves both rows, so the row without a settings file has to come first: the
    // second row writes top.ksf and nothing removes it.
    kvtest::TEMP_DIR folder;
    const std::string malformed =
        "Error (7902): Syntax error in settings file \"" + folder.str() + "/top.ksf\" at line 1: missing value.";
    const FILE_ROW files[] = {
        {"no settings file", nullptr, true, {}},
        {"malformed settings", "set_global_assignment -name FAMILY\n", false, {malformed}},
    };
    for (const FILE_ROW &r : files)
    {
        SCOPED_TRACE(r.what);
        if (r.settings != nullptr)
            kvtest::write_file(folder.path() / "top.ksf", r.settings);
        PROJECT_FACADE facade(folder.str());
        msg_clear_recorded();
        EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::initialize(&facade, false), r.ok);
        EXPECT_EQ(kvtest::posted_error_lines(), r.errors);
        EXPECT_FALSE(acf->is_project_open());
    }
    // Without a project and a facade the assignment is simply not read.
    msg_clear_recorded();
    // The calls above passed false and announced nothing, so the count of 8 is still news here and
    // is posted.
    EXPECT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    EXPECT_TRUE(kvtest::has_debug_line("KCU", "Parallel init: acf cannot open"));
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{using_all(8, 8)}));
}

TEST_F(KcuThreadResourceManager, StatisticsTableAtTheTopRefilledInPlace)
{
    RDB_FOLDER_OBJECT folder("Example");
    // An object already in the folder shows that the statistics table goes to the front and not to
    // the end.
    folder.add_object_to_list(rdb_create_table("Other"));
    // Nothing before the pool was initialised.
    KCU_THREAD_RESOURCE_MANAGER::create_report_panel(folder);
    EXPECT_EQ(folder.get_objects().size(), 1u);

    GEN_MACHINE_INFO::set_cpu_counts_for_test(4, 4);
    // 8 allowed on 4 detected gives the table its header about using too many processors.
    KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(8);
    ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    KCU_THREAD_RESOURCE_MANAGER::create_report_panel(folder);
    ASSERT_EQ(folder.get_objects().size(), 2u);
    // Kept to compare by address later: the second call must refill this same object, not put a
    // new one in its place.
    const RDB_OBJECT *table = folder.get_objects().front();
    EXPECT_EQ(table->get_name(), "Parallel Compilation");
    EXPECT_EQ(table->get_header(), "Parallel compilation attempted to use more processors than were available, "
                                   "which may cause increased compilation time. For lowest compilation time, "
                                   "correct your settings.");
    // The first row holds the column titles, and the figures are compared as text.
    const std::vector<std::vector<std::string>> over = {
        {"Processors", "Number"}, {"Number detected on machine", "4"}, {"Maximum allowed", "8"}};
    EXPECT_EQ(kvtest::table_texts(table), over);

    KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(2);
    ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    KCU_THREAD_RESOURCE_MANAGER::create_report_panel(folder);
    ASSERT_EQ(folder.get_objects().size(), 2u);
    EXPECT_EQ(folder.get_objects().front(), table);
    // With 2 allowed on 4 detected the complaint no longer holds, so refilling must also wipe the
    // old header.
    EXPECT_EQ(table->get_header(), "");
    EXPECT_EQ(kvtest::table_texts(table), (std::vector<std::vector<std::string>>{
                                              {"Processors", "Number"},
                                              {"Number detected on machine", "4"},
                                              {"Maximum allowed", "2"}}));
    EXPECT_TRUE(kvtest::has_debug_line("KCU", "Parallel: reusing old report panel"));
}

// The figures are planted straight into the pool, which reaches combinations such as 3 used with 2
// allowed. A table appears when processors are on by default and more than one is involved, or
// when more than one was really used.
TEST_F(KcuThreadResourceManager, StatisticsTableConditions)
{
    struct ROW
    {
        const char *name;
        int detected;
        bool on_by_default;
        int allowed, used;
        // An empty string is different from null: the table is there but carries no header.
        const char *header; // null: no table
    };
    // In the last row 3 used processors stand for the unknown detected number, and 4 allowed is
    // above 3, hence the header about too many.
    const ROW rows[] = {
        {"one allowed, one detected", 1, true, 1, 1, nullptr},
        {"not on by default, one used", 4, false, 2, 1, nullptr},
        {"not on by default, three used", 4, false, 2, 3, ""},
        {"disabled with processors to spare", 4, true, 1, 1,
         "Parallel compilation was disabled, but you have multiple processors available. Enable parallel "
         "compilation to reduce compilation time."},
        {"detection failed: the used count stands in", NOT_FOUND, true, 4, 3,
         "Parallel compilation attempted to use more processors than were available, which may cause increased "
         "compilation time. For lowest compilation time, correct your settings."},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        clear();
        GEN_MACHINE_INFO::set_cpu_counts_for_test(r.detected, 1);
        // A serial set-up suffices, as it merely gets the pool initialised; the planted figures
        // below decide the outcome.
        KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(1);
        ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, r.on_by_default));
        PUT_PROCESSOR_USAGE_STATS stats;
        stats.max_procs_allowed = r.allowed;
        stats.max_procs_used = r.used;
        stats.max_procs_significantly_used = 1;
        // Has to follow initialize(), so that the planted figures are the ones the panel reads.
        PUT_PROCESSOR_MANAGER::set_stats_for_test(&stats);
        RDB_FOLDER_OBJECT folder("F");
        KCU_THREAD_RESOURCE_MANAGER::create_report_panel(folder);
        if (r.header == nullptr)
        {
            EXPECT_TRUE(folder.get_objects().empty());
            continue;
        }
        ASSERT_EQ(folder.get_objects().size(), 1u);
        EXPECT_EQ(folder.get_objects().front()->get_header(), r.header);
    }
}

// The expected texts are the asserted conditions themselves, so renaming a variable inside one of
// those checks changes them here.
TEST_F(KcuThreadResourceManager, BrokenFiguresAreInternalErrors)
{
    RDB_FOLDER_OBJECT folder("F");
    GEN_MACHINE_INFO::set_cpu_counts_for_test(4, 4);
    ASSERT_TRUE(KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true));
    PUT_PROCESSOR_USAGE_STATS stats;
    stats.max_procs_allowed = 2;
    // A run uses at least one processor, so 0 is the broken figure in this first case.
    stats.max_procs_used = 0;
    stats.max_procs_significantly_used = 1;
    PUT_PROCESSOR_MANAGER::set_stats_for_test(&stats);
    EXPECT_INTERNAL_ERROR(KCU_THREAD_RESOURCE_MANAGER::create_report_panel(folder), "stats.max_procs_used >= 1");
    // The cast selects the overload taking a report; a bare null pointer would not name its type.
    EXPECT_INTERNAL_ERROR(KCU_THREAD_RESOURCE_MANAGER::create_report_panel(static_cast<RDB_REPORT *>(nullptr)),
                          "parent_folder != NULL");
    // Made valid again so that the next call gets past the check of the used count and reaches the
    // lookup of the existing panel.
    stats.max_procs_used = 2;
    PUT_PROCESSOR_MANAGER::set_stats_for_test(&stats);
    // A folder bearing the table's name: the lookup goes by name, and refilling it as a table
    // would be wrong.
    folder.add_object_to_list(new RDB_FOLDER_OBJECT("Parallel Compilation"));
    EXPECT_INTERNAL_ERROR(KCU_THREAD_RESOURCE_MANAGER::create_report_panel(folder),
                          "parallel_object->get_type() == RDB_TABLE_TYPE");
    // One below -1, the lowest value accepted.
    EXPECT_INTERNAL_ERROR(KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(-2), "value >= -1");
}
} // namespace
