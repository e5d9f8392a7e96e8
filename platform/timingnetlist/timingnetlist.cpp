#include "timingnetlist/timingnetlist.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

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
    const fs::path base = project.empty() ? fs::current_path() : fs::path(project);
    return (base / GEN_DB_DIR_NAME / "tdb").string();
}

bool TDB_MANAGER::save_tdb_netlist(const std::string &snapshot)
{
    if (snapshot.empty() || snapshot == "." || snapshot == ".." || snapshot.find_first_of("/\\") != std::string::npos)
        return false;
    std::error_code ec;
    fs::create_directories(get_folder(), ec);
    const fs::path file = fs::path(get_folder()) / (snapshot + ".tdb");
    const fs::path temp = fs::path(file.string() + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << "timing netlist " << snapshot << '\n';
        if (!out)
            return false;
    }
    fs::rename(temp, file, ec);
    if (ec)
        return false;
    m_in_memory = true;
    return true;
}

std::vector<std::string> TDB_MANAGER::get_stored_snapshots() const
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(get_folder(), ec))
    {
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
    for (const std::string &snapshot : get_stored_snapshots())
        fs::remove(fs::path(get_folder()) / (snapshot + ".tdb"), ec);
}

void TDB_MANAGER::reset()
{
    m_khd = false;
    m_in_memory = false;
    m_disk_deletes = 0;
}
