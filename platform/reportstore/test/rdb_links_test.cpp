/*
 * Exercises report type names, the links from a folder to stored reports, and the inter-process
 * lock around a revision's reports. The rival holder of the lock is a forked child in one test and
 * a second open of the same lock file in another, and both name their revision after the process
 * id so that parallel runs do not meet. The report registry, the database directory, the lock wait
 * and the interprocess mode belong to the whole process, so a test that changes one resets it
 * before it ends.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/rdb_links.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
TEST(RdbLinks, ReportTypesByName)
{
    struct CASE
    {
        RDB_REPORT_TYPE type;
        const char *text;
        const char *user;
    };
    const CASE cases[] = {
        {{1, 0}, "flow", "Flow"},
        {{8, 0}, "fit", "Fitter"},
        {{4, 8}, "sta.placed", "Timing Analyzer (placed)"},
        {{3, 12}, "sta_summary.final", "Timing Analyzer Summary (final)"},
        {{18, 0}, "pow", "Power Analyzer"},
    };
    // Each type must survive the way to its text and back: {4, 8} becomes "sta.placed", and
    // parsing that gives label 4 and snapshot 8 again.
    for (const CASE &c : cases)
    {
        EXPECT_EQ(rdb_report_type_to_string(c.type), c.text);
        EXPECT_EQ(rdb_report_type_to_user_string(c.type), c.user);
        RDB_REPORT_TYPE back;
        ASSERT_TRUE(rdb_string_to_report_type(c.text, &back)) << c.text;
        EXPECT_EQ(back.label, c.type.label);
        EXPECT_EQ(back.snapshot, c.type.snapshot);
    }
    // "fitter" is not the short form "fit", "sta.later" has an unknown suffix and "fit." an empty
    // one.
    for (const char *bad : {"", "fitter", "sta.later", "fit."})
        EXPECT_FALSE(rdb_string_to_report_type(bad, nullptr)) << bad;
}

TEST(RdbLinks, StoredReportsAndLinks)
{
    RDB_REPORT::free_all_reports();
    const RDB_REPORT_TYPE fit{8, 0};
    RDB_ERRC errc = RDB_NO_ERRC;
    // Looking up must not make a report, and a report that is missing has another error code than
    // a name that is no plain file name.
    EXPECT_EQ(RDB_REPORT::get_rpt("rev", fit, &errc), nullptr);
    EXPECT_EQ(errc, LOAD_REPORT_FAILED_ERRC);
    EXPECT_EQ(RDB_REPORT::get_rpt("../rev", fit, &errc), nullptr);
    EXPECT_EQ(errc, INVALID_REPORT_NAME_ERRC);
    EXPECT_FALSE(RDB_REPORT::write_report("rev", fit));

    RDB_FOLDER_OBJECT folder("main");
    RDB_LINK_RPT_OBJECT *link = rdb_get_link_rpt_obj_by_name(&folder, "Fitter");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(rdb_get_link_rpt_obj_by_name(&folder, "Fitter"), link);
    // A type text that cannot be parsed makes no report and leaves the link usable for the valid
    // call after it.
    EXPECT_EQ(rdb_create_link_report(link, "rev", "nonsense"), nullptr);
    RDB_REPORT *report = rdb_create_link_report(link, "rev", "fit");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(link->get_link_rpt(), report);
    EXPECT_EQ(RDB_REPORT::get_rpt("rev", fit, &errc), report);
    EXPECT_EQ(errc, RDB_NO_ERRC);
    EXPECT_TRUE(RDB_REPORT::write_report("rev", fit));
    // The write refused earlier, before a report existed, does not count.
    EXPECT_EQ(rdb_get_report_store_count("rev", fit), 1);

    // A table in the way of the name is no link.
    folder.add_object_to_list(rdb_create_table("Table"));
    EXPECT_EQ(rdb_get_link_rpt_obj_by_name(&folder, "Table"), nullptr);

    EXPECT_FALSE(rdb_is_executable_report(&folder));
    rdb_set_executable_report(&folder, true);
    EXPECT_TRUE(rdb_is_executable_report(&folder));
    rdb_set_executable_report(&folder, false);
    RDB_REPORT::free_all_reports();
}

// A second process waits for the access another one holds, and gets it when
// the holder ends without unlocking.
TEST(RdbLinks, ConcurrentAccessWaitsForTheHolder)
{
    const RDB_REPORT_TYPE flow{1, 0};
    const std::string rev = "rdb_links_lock_" + std::to_string(getpid());
    // The locks lie in the database's folder: the test's own.
    const kvtest::TEMP_DIR db;
    gen_set_db_dir_full_name(db.str());
    // Declared after db, so it ends first: the directory name is cleared before the folder's
    // object goes, also when an ASSERT leaves the test early.
    struct DB_BACK
    {
        ~DB_BACK() { gen_set_db_dir_full_name(""); }
    } const db_back;
    // The child reports on "ready" whether it got the lock; the parent's byte on "go" starts the
    // timed hold.
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0)
    {
        RDB_CONCURRENT_ACCESS access;
        const char c = access.lock(rev, flow) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // The hold starts when the parent's clock does, so however late
        // either is scheduled the parent waits the whole hold.
        char g = 0;
        (void)!read(go[0], &g, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // _exit runs no destructors, so neither access nor the child's copies of db and db_back do
        // their clean-up; the lock ends through the end of the process alone.
        _exit(0); // ends holding the lock
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    THR_IP_MUTEX *mutex = RDB_REPORT::get_interprocess_mutex(rev, flow);
    ASSERT_NE(mutex, nullptr);
    // Zero means the lock was not obtained, which proves the child holds it before the clock
    // starts.
    EXPECT_EQ(thr_ip_mutex_try_lock(mutex), 0) << "held by the other process";

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write(go[1], "g", 1), 1);
    RDB_CONCURRENT_ACCESS access;
    ASSERT_TRUE(access.lock(rev, flow));
    // The child sleeps 300 ms after a byte sent once the clock runs, so 100 ms is a loose lower
    // bound.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(access.load(), nullptr);
    access.unlock(false);
    EXPECT_FALSE(access.is_locked());
    int status = 0;
    waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);

    RDB_CONCURRENT_ACCESS bad;
    // The "/" makes get_interprocess_mutex answer null, so there is nothing to lock.
    EXPECT_FALSE(bad.lock("a/b", flow));
}

// Another run that holds the access past the bound of the wait: the access
// is refused; the wait said at once that it waits, then why it gave up.
TEST(RdbLinks, ConcurrentAccessHeldPastTheBoundIsRefused)
{
    const RDB_REPORT_TYPE flow{1, 0};
    const std::string rev = "rdb_links_held_" + std::to_string(getpid());
    THR_IP_MUTEX *mutex = RDB_REPORT::get_interprocess_mutex(rev, flow);
    ASSERT_NE(mutex, nullptr);
    const std::filesystem::path lock_file = mutex->get_path();
    const std::string folder = lock_file.parent_path().string();
    // Another open of the lock file holds it, as another process would.
    THR_IP_MUTEX other_run(lock_file.string());
    ASSERT_NE(thr_ip_mutex_lock(&other_run), 0);
    // One second keeps the test short and is the figure both expected messages quote; the default
    // is put back before the second attempt.
    kdb_set_lock_wait_seconds(1);
    msg_clear_recorded();
    RDB_CONCURRENT_ACCESS access;
    EXPECT_FALSE(access.lock(rev, flow));
    kdb_set_lock_wait_seconds(KDB_LOCK_WAIT_SECONDS);
    EXPECT_FALSE(access.is_locked());
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Info (7971): Another run is writing to the revision's reports in the folder \"" + folder +
                      "\": this run waits up to 1 seconds for its lock file \"" + lock_file.string() + "\".",
                  "Error (7972): Cannot write to the revision's reports in the folder \"" + folder +
                      "\": another run has held its lock file \"" + lock_file.string() +
                      "\" for more than 1 seconds. Let that run end (continue or end a stopped one), then run this "
                      "step again."}));
    thr_ip_mutex_unlock(&other_run);
    // A refused access must stay usable: the same object takes the lock once the other holder has
    // let go.
    EXPECT_TRUE(access.lock(rev, flow));
    access.unlock(false);
    // This test sets no database directory of its own, so no temporary folder takes the lock file
    // away with it.
    std::filesystem::remove(lock_file);
}

TEST(RdbLinks, InterprocessModeSwitchesOn)
{
    thr_set_interprocess_mode(false);
    thr_enable_interprocess_mode();
    EXPECT_TRUE(thr_is_interprocess_mode());
    thr_set_interprocess_mode(false);
}
} // namespace
