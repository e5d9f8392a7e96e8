#include "journalstore/journalstore.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "runtimeinfo/runtimeinfo.h"

namespace fs = std::filesystem;

namespace
{
std::unique_ptr<LOGDB_DATABASE> &loaded()
{
    static std::unique_ptr<LOGDB_DATABASE> db;
    return db;
}

const char *kind_of(int type)
{
    switch (type)
    {
    case 1:
        return "map";
    case 2:
        return "cmp";
    default:
        return nullptr;
    }
}

bool plain_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string lower(std::string text)
{
    for (char &c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
} // namespace

std::string LOGDB_DATABASE::get_folder()
{
    const std::string project = gen_get_project_dir_path();
    const fs::path base = project.empty() ? fs::current_path() : fs::path(project);
    return (base / GEN_DB_DIR_NAME).string();
}

std::string LOGDB_DATABASE::file_of(const std::string &revision, int type)
{
    const char *kind = kind_of(type);
    if (kind == nullptr || !plain_name(revision))
        return std::string();
    return (fs::path(get_folder()) / (lower(revision) + "." + kind + ".ldb")).string();
}

bool LOGDB_DATABASE::initialize(const std::string &revision, int type)
{
    const std::string file = file_of(revision, type);
    if (file.empty())
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    if (!fs::exists(file, ec))
        std::ofstream(file, std::ios::binary);
    loaded().reset(new LOGDB_DATABASE(revision, type));
    return true;
}

bool LOGDB_DATABASE::delete_database_file(const std::string &revision, int type)
{
    const std::string file = file_of(revision, type);
    std::error_code ec;
    return !file.empty() && fs::remove(file, ec);
}

bool LOGDB_DATABASE::copy_database_file(const std::string &revision, int from_type, int to_type)
{
    const std::string from = file_of(revision, from_type);
    const std::string to = file_of(revision, to_type);
    std::error_code ec;
    if (from.empty() || to.empty() || !fs::is_regular_file(from, ec))
        return false;
    const std::string temp = to + ".tmp";
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec))
        return false;
    fs::rename(temp, to, ec);
    if (ec)
    {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

LOGDB_DATABASE *LOGDB_DATABASE::get_database()
{
    return loaded().get();
}

void LOGDB_DATABASE::unload_database()
{
    loaded().reset();
}

bool LOGDB_DATABASE::add_entry(const std::string &text)
{
    const std::string file = file_of(m_revision, m_type);
    if (file.empty())
        return false;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << text << '\n';
    return static_cast<bool>(out);
}
