// Imports' work folders in a database folder: the clean-up of what killed
// imports left.
#include "modelstore/kdb_work_folders.h"

#include <filesystem>
#include <vector>

#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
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
