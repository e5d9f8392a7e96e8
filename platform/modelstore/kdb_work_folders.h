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
// taken exclusively. The part of an import that copies its blocks into the
// database and drops their earlier iterations, and a commit's saves of a
// design, hold it: a second run that would write the same blocks waits, then
// replaces the first whole, rather than drop its copies or mix its saves
// with the first one's. It is taken inside the work lock, never the other
// way round, and not again by a thread that holds it.
#include <memory>
#include <string>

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

// The write lock held exclusively: waits while another run holds it.
// Nothing may be written unless it is held.
class KDB_WRITE_LOCK : public KDB_FOLDER_LOCK
{
public:
    explicit KDB_WRITE_LOCK(const std::string &database_folder)
        : KDB_FOLDER_LOCK(database_folder, KDB_WRITE_LOCK_FILE, false)
    {
    }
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
