// The database's write lock: nested takes of one holder count, other threads
// and processes wait for it, a wait is announced at once and bounded, and a
// save of a state beside another save of it leaves one whole state.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/kdb_save_hooks.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"

namespace fs = std::filesystem;

namespace
{
// Sets the write lock's wait for the test; the default comes back at scope
// end.
class WAIT_SECONDS
{
public:
    explicit WAIT_SECONDS(int seconds) { kdb_set_lock_wait_seconds(seconds); }
    ~WAIT_SECONDS() { kdb_set_lock_wait_seconds(KDB_LOCK_WAIT_SECONDS); }
    WAIT_SECONDS(const WAIT_SECONDS &) = delete;
    WAIT_SECONDS &operator=(const WAIT_SECONDS &) = delete;
};

std::string waiting_line(const fs::path &db, int seconds, const char *lock_file = KDB_WRITE_LOCK_FILE)
{
    return "Info (7971): Another run is writing to the project database in the folder \"" + db.string() +
           "\": this run waits up to " + std::to_string(seconds) + " seconds for its lock file \"" +
           (db / lock_file).string() + "\".";
}

std::string timed_out_line(const fs::path &db, int seconds, const char *lock_file = KDB_WRITE_LOCK_FILE)
{
    return "Error (7972): Cannot write to the project database in the folder \"" + db.string() +
           "\": another run has held its lock file \"" + (db / lock_file).string() + "\" for more than " +
           std::to_string(seconds) + " seconds. Let that run end (continue or end a stopped one), then run this "
           "step again.";
}

using CONTENT = std::map<std::string, std::string>;

KDB_BASIC_STATE *filled(KDB_BASIC_STATE &state, const CONTENT &content)
{
    state.clear();
    for (const auto &[name, bytes] : content)
    {
        auto *model = new KDB_OPAQUE_MODEL("blob");
        model->set_bytes(bytes);
        state.put_model(model, name);
    }
    return &state;
}

// The content stored at the path as a fresh service of the folder reads it;
// nullopt when nothing loads there.
std::optional<CONTENT> stored(const fs::path &db, const KDB_PATH &path)
{
    KDB_SERVICE service("check", db.string(), false);
    KDB_BASIC_STATE state;
    if (!state.load(&service, path))
        return std::nullopt;
    CONTENT out;
    for (const std::string &name : state.get_model_names())
    {
        const auto *bytes = dynamic_cast<const KDB_BYTES_CONTENT *>(state.get_model(name));
        out[name] = bytes != nullptr ? bytes->get_bytes() : "<no bytes>";
    }
    return out;
}

// The model files that the state's header names and its folder lacks.
std::vector<std::string> missing_model_files(const KDB_SERVICE &service, const KDB_PATH &path)
{
    const fs::path folder = service.state_folder(path);
    std::ifstream header(folder / "state.hdr");
    std::vector<std::string> missing;
    std::string line;
    while (std::getline(header, line))
    {
        std::istringstream words(line);
        std::string word, name, type, trait, bak, file;
        if (words >> word && word == "model" && words >> name >> type >> trait >> bak >> file &&
            !fs::exists(folder / file))
            missing.push_back(file);
    }
    return missing;
}
} // namespace

// A thread that holds the lock takes it again at once, however the folder is
// spelled and also inside a save; a worker that helps it does too. Any other
// thread waits (here: the wait is one try, refused with its messages). The
// other process's lock is held until the last nested take ends.
TEST(KdbWriteLock, NestedTakesOfTheHolderCountAndOtherThreadsWait)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    const fs::path folder = db.db_folder();
    fs::create_directory_symlink(folder, db.project_folder() / "linked");
    const WAIT_SECONDS one_try(0);
    const std::thread::id self = std::this_thread::get_id();
    struct ROW
    {
        const char *what;
        std::function<bool()> take;
        bool held;
    };
    const auto on_thread = [](const std::function<bool()> &take) {
        bool held = false;
        std::thread other([&] { held = take(); });
        other.join();
        return held;
    };
    const std::vector<ROW> rows = {
        {"this thread again", [&] { return KDB_WRITE_LOCK(folder.string()).is_held(); }, true},
        {"this thread, through a link to the folder",
         [&] { return KDB_WRITE_LOCK((db.project_folder() / "linked").string()).is_held(); }, true},
        {"this thread, in a save",
         [&] {
             KDB_BASIC_STATE state;
             return filled(state, {{"a", "a"}})->save(&db.service(), db.block_path("blk", "final"));
         },
         true},
        {"a worker helping this thread",
         [&] {
             return on_thread([&] {
                 const KDB_WRITE_LOCK_HELPER helping(folder.string(), self);
                 return KDB_WRITE_LOCK(folder.string()).is_held();
             });
         },
         true},
        {"another thread", [&] { return on_thread([&] { return KDB_WRITE_LOCK(folder.string()).is_held(); }); },
         false},
        {"a worker helping another thread",
         [&] {
             return on_thread([&] {
                 const KDB_WRITE_LOCK_HELPER helping(folder.string(), std::thread::id());
                 return KDB_WRITE_LOCK(folder.string()).is_held();
             });
         },
         false},
    };
    THR_IP_MUTEX other_process((folder / KDB_WRITE_LOCK_FILE).string());
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        msg_clear_recorded();
        {
            const KDB_WRITE_LOCK outer(folder.string());
            ASSERT_TRUE(outer.is_held());
            EXPECT_EQ(row.take(), row.held);
            // Another open of the lock file (as another process's) finds it
            // held still.
            EXPECT_EQ(thr_ip_mutex_try_lock(&other_process), 0);
        }
        const std::vector<std::string> refused = {waiting_line(folder, 0), timed_out_line(folder, 0)};
        EXPECT_EQ(kvtest::posted_lines(), row.held ? std::vector<std::string>{} : refused);
        // The last take gone, the lock is free.
        EXPECT_NE(thr_ip_mutex_try_lock(&other_process), 0);
        thr_ip_mutex_unlock(&other_process);
    }
}

// Another process holds the lock exclusively through a read-only open of its
// file (as another user who can read the folder may). A take says so at
// once; it gets the lock once that process lets go within the bound, and is
// refused with its error past the bound; a save refused so answers LOCKED
// naming the lock file, and writes nothing. An import's shared take of the
// work lock waits the same way.
TEST(KdbWriteLock, ALockHeldByAnotherProcessIsAnnouncedAtOnceAndBounded)
{
    enum TAKER
    {
        WRITE_LOCK,
        SAVE,
        WORK_LOCK,
    };
    struct ROW
    {
        const char *what;
        TAKER taker;
        int wait_seconds;
        bool released_once_announced;
        bool held;
    };
    const ROW rows[] = {
        {"let go while the take waits", WRITE_LOCK, KDB_LOCK_WAIT_SECONDS, true, true},
        {"held past the bound", WRITE_LOCK, 1, false, false},
        {"held past the bound of a save", SAVE, 1, false, false},
        {"the work lock, let go while the take waits", WORK_LOCK, KDB_LOCK_WAIT_SECONDS, true, true},
        {"the work lock, held past the bound", WORK_LOCK, 1, false, false},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        kvfixtures::TEMP_PROJECT_DB db("rev");
        const fs::path folder = db.db_folder();
        const char *lock_name = row.taker == WORK_LOCK ? KDB_WORK_LOCK_FILE : KDB_WRITE_LOCK_FILE;
        const fs::path lock_file = folder / lock_name;
        const fs::path release = db.project_folder() / "release";
        kvtest::write_file(lock_file, "");
        kvtest::PAUSED_CHILD other([&](const std::function<void()> &pause) {
            const int fd = ::open(lock_file.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                return false;
            pause();
            while (!fs::exists(release))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        });
        ASSERT_TRUE(other.paused());
        const WAIT_SECONDS wait(row.wait_seconds);
        msg_clear_recorded();
        const KDB_PATH path = db.block_path("blk", "final");
        KDB_BASIC_STATE state;
        std::atomic<bool> held{false};
        std::thread taker([&] {
            if (row.taker == SAVE)
                held = filled(state, {{"a", "a"}})->save(&db.service(), path);
            else if (row.taker == WORK_LOCK)
                held = KDB_WORK_LOCK(folder.string()).is_held();
            else
                held = KDB_WRITE_LOCK(folder.string()).is_held();
        });
        if (row.released_once_announced)
        {
            // The message comes while the other process still holds the lock.
            for (int i = 0; i < 6000 && !msg_was_posted(IKDB_WAITING_FOR_LOCK); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(msg_was_posted(IKDB_WAITING_FOR_LOCK));
            kvtest::write_file(release, "");
            taker.join();
        }
        else
        {
            taker.join();
            kvtest::write_file(release, "");
        }
        EXPECT_TRUE(other.succeeded());
        EXPECT_EQ(held, row.held);
        std::vector<std::string> expected = {waiting_line(folder, row.wait_seconds, lock_name)};
        if (!row.held)
            expected.push_back(timed_out_line(folder, row.wait_seconds, lock_name));
        EXPECT_EQ(kvtest::posted_lines(), expected);
        if (row.taker == SAVE)
        {
            EXPECT_EQ(state.get_last_error(), KDB_ERRC::LOCKED);
            EXPECT_EQ(state.get_last_error_file(), lock_file.string());
            EXPECT_FALSE(fs::exists(db.service().state_folder(path)));
        }
    }
}

// Anything but a regular file at a lock's name (here a named pipe, as
// another user may leave one in a shared project folder) refuses the take at
// once: no wait is announced, the error names the lock file and what it is,
// and a save refused so writes nothing. The same for every lock waited for
// through kdb_wait_for_lock (here a report lock).
TEST(KdbWriteLock, ALockFileThatIsNoRegularFileIsRefusedAtOnce)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    const fs::path folder = db.db_folder();
    const KDB_PATH path = db.block_path("blk", "final");
    struct ROW
    {
        const char *what;
        const char *lock_name;
        const char *locked;
        std::function<bool(const fs::path &lock)> take;
    };
    const ROW rows[] = {
        {"the write lock", KDB_WRITE_LOCK_FILE, "the project database",
         [&](const fs::path &) { return KDB_WRITE_LOCK(folder.string()).is_held(); }},
        {"a save", KDB_WRITE_LOCK_FILE, "the project database",
         [&](const fs::path &lock) {
             KDB_BASIC_STATE state;
             const bool saved = filled(state, {{"a", "a"}})->save(&db.service(), path);
             EXPECT_EQ(state.get_last_error(), KDB_ERRC::LOCKED);
             EXPECT_EQ(state.get_last_error_file(), lock.string());
             return saved;
         }},
        {"the work lock", KDB_WORK_LOCK_FILE, "the project database",
         [&](const fs::path &) { return KDB_WORK_LOCK(folder.string()).is_held(); }},
        {"a report lock", "rev.1_0.rpt.lock", "the revision's reports",
         [](const fs::path &lock) {
             THR_IP_MUTEX mutex(lock.string());
             const bool taken = kdb_wait_for_lock(mutex, false, KDB_LOCKED_REPORTS) == KDB_LOCK_TRY::TAKEN;
             thr_ip_mutex_unlock(&mutex);
             return taken;
         }},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path lock = folder / row.lock_name;
        fs::remove(lock);
        ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
        msg_clear_recorded();
        EXPECT_FALSE(row.take(lock));
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{"Error (7974): Cannot write to " + std::string(row.locked) +
                                           " in the folder \"" + folder.string() + "\": its lock file \"" +
                                           lock.string() +
                                           "\" is a named pipe, not a regular file, and is not opened. Have it "
                                           "removed, then run this step again."});
        EXPECT_FALSE(fs::exists(db.service().state_folder(path)));
        fs::remove(lock);
    }
}

// A run saves a state and stops just before its header switches over; another
// process then writes the same state. The second waits for the first save to
// end whole, then does its work on what the first left: the state's header
// names only files that exist, and what each answered success for loads.
TEST(KdbWriteLock, AWriteBesideAPausedSaveOfTheSameStateLeavesItWhole)
{
    const CONTENT old_content = {{"a", "old a"}, {"b", "old b"}};
    const CONTENT first_content = {{"a", "first a"}, {"b", "first b"}, {"c", "first c"}};
    const CONTENT second_content = {{"a", "second a"}, {"d", "second d"}};
    struct ROW
    {
        const char *what;
        std::function<bool(KDB_SERVICE &, const KDB_PATH &)> beside;
        std::optional<CONTENT> after;
    };
    const auto with_model = [](const KDB_PATH &path, const std::string &name) {
        KDB_PATH model = path;
        model.set_model_name(name);
        return model;
    };
    const std::vector<ROW> rows = {
        {"a save of the state",
         [&](KDB_SERVICE &service, const KDB_PATH &path) {
             KDB_BASIC_STATE state;
             return filled(state, second_content)->save(&service, path);
         },
         second_content},
        {"a model written into it",
         [&](KDB_SERVICE &service, const KDB_PATH &path) {
             KDB_OPAQUE_MODEL model("blob");
             model.set_bytes("second e");
             return service.write_model(model, with_model(path, "e"));
         },
         CONTENT{{"a", "first a"}, {"b", "first b"}, {"c", "first c"}, {"e", "second e"}}},
        {"a model removed from it",
         [&](KDB_SERVICE &service, const KDB_PATH &path) { return service.delete_model(with_model(path, "b")); },
         CONTENT{{"a", "first a"}, {"c", "first c"}}},
        {"the state removed", [](KDB_SERVICE &service, const KDB_PATH &path) { return service.delete_state(path); },
         std::nullopt},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        kvfixtures::TEMP_PROJECT_DB db("rev");
        KDB_SERVICE &service = db.service();
        KDB_PATH path = service.get_path("blk");
        path.set_snapshot("synthesized");
        path.set_iteration("2");
        KDB_BASIC_STATE old_state;
        ASSERT_TRUE(filled(old_state, old_content)->save(&service, path));
        kvtest::PAUSED_CHILD first([&](const std::function<void()> &pause) {
            kdb_set_before_header_rename_hook([&](const KDB_PATH &) { pause(); });
            KDB_BASIC_STATE state;
            return filled(state, first_content)->save(&service, path);
        });
        ASSERT_TRUE(first.paused());
        msg_clear_recorded();
        EXPECT_TRUE(row.beside(service, path));
        EXPECT_TRUE(first.succeeded());
        // The second run had to wait, and said so.
        EXPECT_TRUE(msg_was_posted(IKDB_WAITING_FOR_LOCK));
        EXPECT_EQ(missing_model_files(service, path), std::vector<std::string>{});
        EXPECT_EQ(stored(db.db_folder(), path), row.after);
    }
}
