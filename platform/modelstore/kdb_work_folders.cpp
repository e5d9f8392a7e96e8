// Imports' work folders in a database folder: the work lock and the clean-up
// of what killed imports left; the write lock; and the wait of every take of
// a lock that guards a project's files.
#include "modelstore/kdb_work_folders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_state_moves.h"
#include "noticeboard/noticeboard.h"

namespace fs = std::filesystem;

namespace
{
// The real folders (not links) in the folder whose names begin with the
// prefix.
void add_folders_named(const fs::path &folder, const std::string &prefix, std::vector<fs::path> &out)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code sec;
        if (it->path().filename().string().starts_with(prefix) && fs::is_directory(it->symlink_status(sec)))
            out.push_back(it->path());
    }
}

std::vector<fs::path> work_folders(const fs::path &root)
{
    std::vector<fs::path> out;
    add_folders_named(root, std::string(KDB_WORK_FOLDER_PREFIX) + KDB_IMPORT_STAGING_STEM + ".", out);
    std::error_code ec;
    const fs::path parking = root / KDB_PARKING_FOLDER;
    if (fs::is_directory(fs::symlink_status(parking, ec)))
        add_folders_named(parking, KDB_WORK_FOLDER_PREFIX, out);
    return out;
}

std::string lock_path(const std::string &database_folder, const char *file = KDB_WORK_LOCK_FILE)
{
    return (fs::path(database_folder) / file).string();
}
} // namespace

namespace
{
void post_cannot_open(const std::string &database_folder, const std::string &lock_file,
                      const KDB_LOCK_OPEN_FAILURE &open_failure)
{
    if (open_failure)
        open_failure(database_folder, lock_file);
    else
        msg_post_new(new MSG_E(), EKDB_CANNOT_OPEN_WRITE_LOCK,
                     "Cannot write to the project database in the folder \"%1!s!\": its lock file \"%2!s!\" "
                     "cannot be opened. Make sure that the file can be created and read./"
                     "EKDB_CANNOT_OPEN_WRITE_LOCK",
                     database_folder.c_str(), lock_file.c_str());
}

KDB_LOCK_TRY try_mutex(THR_IP_MUTEX &mutex, bool shared)
{
    if ((shared ? thr_ip_mutex_try_lock_shared(&mutex) : thr_ip_mutex_try_lock(&mutex)) != 0)
        return KDB_LOCK_TRY::TAKEN;
    return mutex.was_busy() ? KDB_LOCK_TRY::BUSY : KDB_LOCK_TRY::CANNOT_OPEN;
}
} // namespace

KDB_FOLDER_LOCK::KDB_FOLDER_LOCK(const std::string &database_folder, const char *file, bool shared,
                                 const KDB_LOCK_OPEN_FAILURE &open_failure)
    : m_mutex(std::make_unique<THR_IP_MUTEX>(lock_path(database_folder, file)))
{
    THR_IP_MUTEX &mutex = *m_mutex;
    const KDB_LOCK_TRY taken =
        kdb_wait_for_lock([&] { return try_mutex(mutex, shared); }, database_folder, mutex.get_path());
    if (taken == KDB_LOCK_TRY::CANNOT_OPEN)
        post_cannot_open(database_folder, mutex.get_path(), open_failure);
}

KDB_FOLDER_LOCK::~KDB_FOLDER_LOCK()
{
    thr_ip_mutex_unlock(m_mutex.get());
}

bool KDB_FOLDER_LOCK::is_held() const
{
    return m_mutex->is_locked();
}

const std::string &KDB_FOLDER_LOCK::get_path() const
{
    return m_mutex->get_path();
}

namespace
{
std::atomic<int> g_write_lock_wait_seconds{KDB_WRITE_LOCK_WAIT_SECONDS};

// How often a waiting take tries again.
constexpr std::chrono::milliseconds k_lock_poll{50};

// The write locks this process holds, by database folder (its canonical
// path, so that two spellings of one folder are one lock). The system's lock
// belongs to one open file: a second open of the lock file in this process
// would wait for the first, so each folder's lock file is open once here, and
// the takes of the thread that holds it (and of the threads that help it)
// count on that one.
struct HELD_WRITE_LOCK
{
    std::unique_ptr<THR_IP_MUTEX> mutex;
    std::thread::id holder;
    int depth = 0;
    // Worker threads acting for the holder, each with its count of helpers.
    std::map<std::thread::id, int> helpers;
};

struct WRITE_LOCK_REGISTRY
{
    std::mutex mutex;
    std::map<std::string, HELD_WRITE_LOCK> held;
};

WRITE_LOCK_REGISTRY &write_lock_registry()
{
    static WRITE_LOCK_REGISTRY s_registry;
    return s_registry;
}

std::string folder_key(const std::string &database_folder)
{
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(database_folder, ec), ec);
    if (ec)
        return fs::path(database_folder).lexically_normal().string();
    return canonical.string();
}

// One try, without waiting.
KDB_LOCK_TRY try_take_write_lock(const std::string &key, const std::string &lock_file)
{
    WRITE_LOCK_REGISTRY &registry = write_lock_registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto found = registry.held.find(key);
    if (found != registry.held.end())
    {
        HELD_WRITE_LOCK &held = found->second;
        if (held.holder != self && held.helpers.count(self) == 0)
            return KDB_LOCK_TRY::BUSY;
        ++held.depth;
        return KDB_LOCK_TRY::TAKEN;
    }
    auto mutex = std::make_unique<THR_IP_MUTEX>(lock_file);
    const KDB_LOCK_TRY taken = try_mutex(*mutex, false);
    if (taken != KDB_LOCK_TRY::TAKEN)
        return taken;
    HELD_WRITE_LOCK &held = registry.held[key];
    held.mutex = std::move(mutex);
    held.holder = self;
    held.depth = 1;
    return KDB_LOCK_TRY::TAKEN;
}

void release_write_lock(const std::string &key)
{
    WRITE_LOCK_REGISTRY &registry = write_lock_registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.held.find(key);
    if (found == registry.held.end() || --found->second.depth > 0)
        return;
    thr_ip_mutex_unlock(found->second.mutex.get());
    registry.held.erase(found);
}
} // namespace

void kdb_set_write_lock_wait_seconds(int seconds)
{
    g_write_lock_wait_seconds = std::max(0, seconds);
}

int kdb_get_write_lock_wait_seconds()
{
    return g_write_lock_wait_seconds;
}

KDB_LOCK_TRY kdb_wait_for_lock(const std::function<KDB_LOCK_TRY()> &try_once, const std::string &folder,
                               const std::string &lock_file, const char *what)
{
    KDB_LOCK_TRY taken = try_once();
    if (taken != KDB_LOCK_TRY::BUSY)
        return taken;
    // Said at once, so that a user whose run seems to hang knows why.
    const int seconds = kdb_get_write_lock_wait_seconds();
    msg_post_new(new MSG_I(), IKDB_WAITING_FOR_WRITE_LOCK,
                 "Another run is writing to %4!s! in the folder \"%1!s!\": this run waits up to %2!d! seconds for "
                 "its lock file \"%3!s!\"./IKDB_WAITING_FOR_WRITE_LOCK",
                 folder.c_str(), seconds, lock_file.c_str(), what);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (taken == KDB_LOCK_TRY::BUSY && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(k_lock_poll);
        taken = try_once();
    }
    if (taken == KDB_LOCK_TRY::BUSY)
        msg_post_new(new MSG_E(), EKDB_WRITE_LOCK_WAIT_TIMED_OUT,
                     "Cannot write to %4!s! in the folder \"%1!s!\": another run has held its lock file \"%2!s!\" "
                     "for more than %3!d! seconds. Let that run end (continue or end a stopped one), then run this "
                     "step again./EKDB_WRITE_LOCK_WAIT_TIMED_OUT",
                     folder.c_str(), lock_file.c_str(), seconds, what);
    return taken;
}

KDB_LOCK_TRY kdb_wait_for_lock(THR_IP_MUTEX &mutex, bool shared, const char *what)
{
    return kdb_wait_for_lock([&] { return try_mutex(mutex, shared); },
                             fs::path(mutex.get_path()).parent_path().string(), mutex.get_path(), what);
}

KDB_WRITE_LOCK::KDB_WRITE_LOCK(const std::string &database_folder, const OPEN_FAILURE &open_failure)
    : m_key(folder_key(database_folder)), m_path(lock_path(database_folder, KDB_WRITE_LOCK_FILE))
{
    const KDB_LOCK_TRY taken =
        kdb_wait_for_lock([this] { return try_take_write_lock(m_key, m_path); }, database_folder, m_path);
    if (taken == KDB_LOCK_TRY::CANNOT_OPEN)
        post_cannot_open(database_folder, m_path, open_failure);
    m_held = taken == KDB_LOCK_TRY::TAKEN;
}

KDB_WRITE_LOCK::~KDB_WRITE_LOCK()
{
    if (m_held)
        release_write_lock(m_key);
}

KDB_WRITE_LOCK_HELPER::KDB_WRITE_LOCK_HELPER(const std::string &database_folder, std::thread::id holder)
    : m_key(folder_key(database_folder))
{
    WRITE_LOCK_REGISTRY &registry = write_lock_registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.held.find(m_key);
    if (found == registry.held.end() || found->second.holder != holder)
        return;
    ++found->second.helpers[std::this_thread::get_id()];
    m_helping = true;
}

KDB_WRITE_LOCK_HELPER::~KDB_WRITE_LOCK_HELPER()
{
    if (!m_helping)
        return;
    WRITE_LOCK_REGISTRY &registry = write_lock_registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.held.find(m_key);
    if (found == registry.held.end())
        return;
    const auto helper = found->second.helpers.find(std::this_thread::get_id());
    if (helper != found->second.helpers.end() && --helper->second == 0)
        found->second.helpers.erase(helper);
}

int kdb_remove_dead_work_folders(const std::string &database_folder)
{
    std::error_code ec;
    const fs::path root(database_folder);
    if (database_folder.empty() || !fs::is_directory(root, ec))
        return 0;
    // Most opens find nothing to remove: they make no lock file.
    if (work_folders(root).empty())
        return 0;
    THR_IP_MUTEX mutex(lock_path(database_folder));
    if (thr_ip_mutex_try_lock(&mutex) == 0)
        return 0;
    int removed = 0;
    std::vector<fs::path> journaled;
    for (const fs::path &folder : work_folders(root))
    {
        if (kdb_has_state_moves_journal(folder.string()))
        {
            journaled.push_back(folder);
            continue;
        }
        std::error_code rec;
        if (fs::remove_all(folder, rec) > 0 && !rec)
            ++removed;
    }
    // A step that moved stored states aside is put back (or completed) from
    // its journal, under the write lock as every change of stored states;
    // its folder goes only then.
    if (!journaled.empty())
    {
        const KDB_WRITE_LOCK write_lock(database_folder);
        for (const fs::path &folder : journaled)
        {
            if (write_lock.is_held() && kdb_finish_state_moves(database_folder, folder.string()))
                ++removed;
        }
    }
    thr_ip_mutex_unlock(&mutex);
    return removed;
}

bool kdb_is_own_folder(int level, const std::string &name)
{
    if (name.starts_with(KDB_WORK_FOLDER_PREFIX))
        return true;
    return level == 0 && (name == KDB_PARKING_FOLDER || name.starts_with("_kdb"));
}
