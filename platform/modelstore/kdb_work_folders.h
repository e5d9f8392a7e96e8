#pragma once
// The folders an import works in inside a project database folder, the lock
// that tells a running import's folders from those a killed one left, and
// the lock that keeps runs writing the same blocks apart.
//
// An import restores its archive into a staging folder ".tmp.import.<unique>"
// of the database folder, then parks the archive's block in a folder
// ".tmp.<name>.<unique>" of the database's "_null" folder while it copies the
// block in. Both go when the import returns; a kill leaves them. They are
// never the database's content: listings leave out the database's own
// folders (kdb_is_own_folder).
//
// The database's work lock is the file "_kdb_work.lock" in its folder, taken
// as an inter-process lock, which the system drops when its holder ends,
// however it ends. An import holds it shared from before it makes its first
// work folder until it has removed its last. The clean-up removes work
// folders only while it holds the lock exclusively, taken without waiting:
// then no import that could own one is running in any process. While one
// runs, the clean-up leaves every work folder to a later open or import.
//
// The database's write lock is the file "_kdb_write.lock" in its folder,
// taken exclusively. Every step that writes or removes stored states of the
// database holds it for that work: the store's own saves, model writes and
// removals of states (KDB_SERVICE), the copies and drops of an import, the
// saves of a commit, the current-snapshot step, the report models. A second
// run that would write the same states waits, then works on what the first
// left whole, rather than drop the first one's files or mix its saves with
// the first one's. It is taken inside the work lock, never the other way
// round. A take by a thread that holds it already (a step whose saves take
// it again) just counts; so does a take by a worker thread that acts for
// the holder (KDB_WRITE_LOCK_HELPER).
//
// A run that finds it held (by another run, or by another user who can read
// the folder: a read-only open of the file is enough to hold it) says so at
// once, in a message naming the database folder, and waits at most
// kdb_get_write_lock_wait_seconds(); past that the take is refused with an
// error naming the folder and the lock file, and its step fails.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class THR_IP_MUTEX;

constexpr const char *KDB_WORK_LOCK_FILE = "_kdb_work.lock";
constexpr const char *KDB_WRITE_LOCK_FILE = "_kdb_write.lock";
// The names of an import's staging folder and of the folder its parked block
// is in begin with this.
constexpr const char *KDB_WORK_FOLDER_PREFIX = ".tmp.";
// The stem of an import's staging folder (".tmp.import.<unique>").
constexpr const char *KDB_IMPORT_STAGING_STEM = "import";
// The folder of the database folder that imports park blocks in.
constexpr const char *KDB_PARKING_FOLDER = "_null";

// A lock file of the database folder, held while the object lives.
class KDB_FOLDER_LOCK
{
public:
    ~KDB_FOLDER_LOCK();
    KDB_FOLDER_LOCK(const KDB_FOLDER_LOCK &) = delete;
    KDB_FOLDER_LOCK &operator=(const KDB_FOLDER_LOCK &) = delete;
    // False when the lock file could not be opened or locked.
    bool is_held() const;
    const std::string &get_path() const;

protected:
    KDB_FOLDER_LOCK(const std::string &database_folder, const char *file, bool shared);

private:
    std::unique_ptr<THR_IP_MUTEX> m_mutex;
};

// The work lock held shared: waits while a clean-up holds it exclusively.
// No work folder may be made unless it is held.
class KDB_WORK_LOCK : public KDB_FOLDER_LOCK
{
public:
    explicit KDB_WORK_LOCK(const std::string &database_folder)
        : KDB_FOLDER_LOCK(database_folder, KDB_WORK_LOCK_FILE, true)
    {
    }
};

// Messages of the write lock (the database folder, the lock file).
enum KDB_WRITE_LOCK_MSG_ID : uint32_t
{
    IKDB_WAITING_FOR_WRITE_LOCK = 7971,
    EKDB_WRITE_LOCK_WAIT_TIMED_OUT = 7972,
    EKDB_CANNOT_OPEN_WRITE_LOCK = 7973,
};

// How long a take of the write lock waits for another run, by default: ten
// minutes, longer than a commit or an import of a large design takes, so
// that a run started beside another one waits its turn; a run stopped (or
// left hanging) while it holds the lock costs no more than that.
constexpr int KDB_WRITE_LOCK_WAIT_SECONDS = 600;
// The wait of every take from now on (0: one try); for tests.
void kdb_set_write_lock_wait_seconds(int seconds);
int kdb_get_write_lock_wait_seconds();

// The write lock held exclusively while the object lives. Nothing may be
// written to stored states unless it is held.
class KDB_WRITE_LOCK
{
public:
    // Posts the caller's own error for a lock file that cannot be opened,
    // given the database folder and the lock file.
    using OPEN_FAILURE = std::function<void(const std::string &folder, const std::string &lock_file)>;
    // Takes the lock: at once when no one holds it, as a nested take when
    // this thread (or the holder this thread helps) holds it, else after a
    // wait that is announced and bounded (see above). When the lock file
    // cannot be opened, open_failure posts the error (when empty, the
    // store's own error EKDB_CANNOT_OPEN_WRITE_LOCK is posted).
    explicit KDB_WRITE_LOCK(const std::string &database_folder, const OPEN_FAILURE &open_failure = {});
    ~KDB_WRITE_LOCK();
    KDB_WRITE_LOCK(const KDB_WRITE_LOCK &) = delete;
    KDB_WRITE_LOCK &operator=(const KDB_WRITE_LOCK &) = delete;
    // False when it was refused; its error is posted then.
    bool is_held() const { return m_held; }
    // The lock file.
    const std::string &get_path() const { return m_path; }

private:
    std::string m_key;
    std::string m_path;
    bool m_held = false;
};

// Lets the thread that makes it take the folder's write lock as a nested
// take while the holder thread holds it, for as long as it lives: the
// worker tasks that a step holding the lock hands its saves to make one
// each. A step's tasks run while the step waits for them, inside its hold,
// so they act for it rather than wait for it (which would never end). While
// the holder does not hold the lock it does nothing.
class KDB_WRITE_LOCK_HELPER
{
public:
    KDB_WRITE_LOCK_HELPER(const std::string &database_folder, std::thread::id holder);
    ~KDB_WRITE_LOCK_HELPER();
    KDB_WRITE_LOCK_HELPER(const KDB_WRITE_LOCK_HELPER &) = delete;
    KDB_WRITE_LOCK_HELPER &operator=(const KDB_WRITE_LOCK_HELPER &) = delete;

private:
    std::string m_key;
    bool m_helping = false;
};

// Removes the work folders that imports which ended without removing them
// left in the database folder: the staging folders in it and the ".tmp.*"
// folders in its "_null" folder. Only real folders go (a link at such a
// name stays, and nothing is followed through one), and only while the work
// lock can be taken exclusively at once. Answers the number removed.
int kdb_remove_dead_work_folders(const std::string &database_folder);

// Whether a folder of that name at that level of the store's layout (0 for
// the vendor folders below the database folder, up to 5 for iterations) is
// one of the database's own rather than part of a block's path: a ".tmp.*"
// name at any level, "_null" and "_kdb*" at the vendor level.
bool kdb_is_own_folder(int level, const std::string &name);
