/*
 * Keeps one stored file per snapshot under the project's folder, plus an in-memory flag, a mode
 * flag and a delete counter in a single shared manager. Saving sets the memory flag only once the
 * file is written. Listing and deleting work from what the folder holds, not from a record of
 * earlier saves.
 */
#include "timingnetlist/timingnetlist.h"

#include <algorithm>
#include <filesystem>

#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace fs = std::filesystem;

TDB_MANAGER *TDB_MANAGER::get()
{
    static TDB_MANAGER manager;
    return &manager;
}

std::string TDB_MANAGER::get_folder()
{
    const std::string project = gen_get_project_dir_path();
    std::error_code ec;
    // Without a project path the current folder serves as the base.
    const fs::path base = project.empty() ? fs::current_path(ec) : fs::path(project);
    return (base / GEN_DB_DIR_NAME / "tdb").string();
}

bool TDB_MANAGER::save_tdb_netlist(const std::string &snapshot)
{
    const std::string name = fio_revision_file_name(snapshot, "tdb");
    if (name.empty())
        return false;
    // Made as an output's folder is: never through another user's link.
    if (!fio_make_folder(FIO_PATH(get_folder())))
        return false;
    if (!fio_write_file_replacing(FIO_PATH(fs::path(get_folder()) / name), "timing netlist " + snapshot + "\n"))
        return false;
    m_in_memory = true;
    return true;
}

std::vector<std::string> TDB_MANAGER::get_stored_snapshots() const
{
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto &entry : fs::directory_iterator(get_folder(), ec))
    {
        // Only the last extension is taken off, so "rev.v2.tdb" lists as "rev.v2".
        if (entry.path().extension() == ".tdb")
            out.push_back(entry.path().stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void TDB_MANAGER::delete_tdb_netlist_from_disk()
{
    ++m_disk_deletes;
    std::error_code ec;
    // The names are collected before the first removal, so the folder is not changed while it is
    // being read.
    for (const std::string &snapshot : get_stored_snapshots())
        fs::remove(fs::path(get_folder()) / fio_revision_file_name(snapshot, "tdb"), ec);
}

void TDB_MANAGER::reset()
{
    m_khd = false;
    m_in_memory = false;
    m_disk_deletes = 0;
}
