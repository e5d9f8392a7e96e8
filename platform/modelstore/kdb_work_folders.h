#pragma once
// The folders an import works in inside a project database folder, the lock
// that tells a running import's folders from those a killed one left, the
// lock that keeps runs writing the same blocks apart, and the one wait of
// every take of a lock that guards a project's files.
//
// An import restores its archive into a staging folder ".tmp.import.<unique>"
// of the database folder, then parks the archive's block in a folder
// ".tmp.<name>.<unique>" of the database's "_null" folder while it copies the
// block in, and moves the states it replaces into a folder
// ".tmp.replaced.<unique>" there, beside that folder's journal
// (kdb_state_moves.h). All go when the import returns; a kill leaves them.
// They are never the database's content: listings leave out the database's
// own folders (kdb_is_own_folder).
//
// The database's work lock is the file "_kdb_work.lock" in its folder, taken
// as an inter-process lock, which the system drops when its holder ends,
// however it ends. An import holds it shared from before it makes its first
// work folder until it has removed its last. The clean-up removes work
// folders only while it holds the lock exclusively, taken without waiting:
// then no import that could own one is running in any process. While one
// runs, the clean-up leaves every work folder to a later open or import.
// An import that finds the lock held exclusively (by a clean-up, or by
// another user who can read the folder) waits as a take of the write lock
// does, below.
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
// error naming the folder and the lock file, and its step fails. Every
// other lock file that guards a project's files (the report locks, the
// project file's) is waited for the same way, through kdb_wait_for_lock.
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

// Posts the caller's own error for a lock file that cannot be opened,
// given the database folder and the lock file.
using KDB_LOCK_OPEN_FAILURE = std::function<void(const std::string &folder, const std::string &lock_file)>;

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
    // Takes the lock as kdb_wait_for_lock does. When the lock file cannot be
    // opened, open_failure posts the error (when empty, the store's own
    // error EKDB_CANNOT_OPEN_WRITE_LOCK is posted).
    KDB_FOLDER_LOCK(const std::string &database_folder, const char *file, bool shared,
                    const KDB_LOCK_OPEN_FAILURE &open_failure);

private:
    std::unique_ptr<THR_IP_MUTEX> m_mutex;
};

// The work lock held shared: waits, announced and bounded, while another
// holds it exclusively. No work folder may be made unless it is held.
class KDB_WORK_LOCK : public KDB_FOLDER_LOCK
{
public:
    explicit KDB_WORK_LOCK(const std::string &database_folder, const KDB_LOCK_OPEN_FAILURE &open_failure = {})
        : KDB_FOLDER_LOCK(database_folder, KDB_WORK_LOCK_FILE, true, open_failure)
    {
    }
};

// Messages of the database's locks (what is written, its folder, the lock
// file).
enum KDB_WRITE_LOCK_MSG_ID : uint32_t
{
    IKDB_WAITING_FOR_WRITE_LOCK = 7971,
    EKDB_WRITE_LOCK_WAIT_TIMED_OUT = 7972,
    EKDB_CANNOT_OPEN_WRITE_LOCK = 7973,
};

// How long a take of a lock waits for another run, by default: ten
// minutes, longer than a commit or an import of a large design takes, so
// that a run started beside another one waits its turn; a run stopped (or
// left hanging) while it holds the lock costs no more than that.
constexpr int KDB_WRITE_LOCK_WAIT_SECONDS = 600;
// The wait of every take from now on (0: one try), of the write lock and of
// every other lock waited for through kdb_wait_for_lock; for tests.
void kdb_set_write_lock_wait_seconds(int seconds);
int kdb_get_write_lock_wait_seconds();

// How one try of a lock ended.
enum class KDB_LOCK_TRY
{
    TAKEN,
    BUSY,
    CANNOT_OPEN,
};

// What a lock guards, in the messages of a wait: the database (its work
// and write locks), the revision's reports and their shared records in the
// database folder, the project file.
constexpr const char *KDB_LOCKED_DATABASE = "the project database";
constexpr const char *KDB_LOCKED_REPORTS = "the revision's reports";
constexpr const char *KDB_LOCKED_PROJECT_FILE = "the project file";

// The one wait for a lock file that guards a project's files: try_once
// tries the lock once, without waiting. When another holds it, a message
// says so at once, naming what is written, its folder and the lock file;
// tries follow until kdb_get_write_lock_wait_seconds() have passed, then the
// error naming them is posted and BUSY answered. CANNOT_OPEN is answered
// with nothing posted: the caller posts its own error.
KDB_LOCK_TRY kdb_wait_for_lock(const std::function<KDB_LOCK_TRY()> &try_once, const std::string &folder,
                               const std::string &lock_file, const char *what = KDB_LOCKED_DATABASE);
// The same for an inter-process mutex, taken exclusively or shared; the
// folder named is its lock file's.
KDB_LOCK_TRY kdb_wait_for_lock(THR_IP_MUTEX &mutex, bool shared, const char *what = KDB_LOCKED_DATABASE);

// The write lock held exclusively while the object lives. Nothing may be
// written to stored states unless it is held.
class KDB_WRITE_LOCK
{
public:
    using OPEN_FAILURE = KDB_LOCK_OPEN_FAILURE;
    // Takes the lock: at once when no one holds it, as a nested take when
    // this thread (or the holder this thread helps) holds it, else after
    // kdb_wait_for_lock's announced and bounded wait. When the lock file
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
// lock can be taken exclusively at once. A work folder with the journal of a
// step that moved stored states aside (kdb_state_moves.h) is first put back
// or completed under the write lock, and goes only once that is done; one
// whose journal cannot be read stays with all in it. Answers the number
// removed.
int kdb_remove_dead_work_folders(const std::string &database_folder);

// Whether a folder of that name at that level of the store's layout (0 for
// the vendor folders below the database folder, up to 5 for iterations) is
// one of the database's own rather than part of a block's path: a ".tmp.*"
// name at any level, "_null" and "_kdb*" at the vendor level.
bool kdb_is_own_folder(int level, const std::string &name);
