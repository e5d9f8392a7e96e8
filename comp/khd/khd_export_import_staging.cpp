// Staging folders of exports and imports, and the restore of an archive into
// one.
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "khd_database.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"

namespace fs = std::filesystem;

namespace
{
const char STAGING_PREFIX[] = ".tmp.";
}

std::string KHD_EXPORT_IMPORT::create_temp_export_folder(const std::string &file_name)
{
    const std::string &filename = file_name;
    MSG_ASSERT("KHD", !filename.empty());
    const std::string name = STAGING_PREFIX + fs::path(file_name).filename().string();
    std::error_code ec;
    // Neither outcome is checked: the export reports what it cannot write.
    fs::remove_all(name, ec);
    fs::create_directory(name, ec);
    return name;
}

void KHD_EXPORT_IMPORT::remove_temp_folder(const std::string &folder)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec)))
        fs::remove_all(folder, ec);
}

std::optional<std::string> create_import_staging_folder(const std::string &name)
{
    const std::string path = STAGING_PREFIX + name;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (fs::exists(st) && !fs::is_directory(st))
    {
        // A plain file or a link: removed itself, never followed.
        if (!fs::remove(path, ec) || ec)
        {
            khd_post_and_delete(new_EKHD_FAILED_TO_REMOVE_FILE(path));
            return std::nullopt;
        }
    }
    else if (fs::is_directory(st))
    {
        fs::remove_all(path, ec);
        if (ec)
        {
            khd_post_and_delete(new_EKHD_FAILED_TO_REMOVE_DIRECTORY(path));
            return std::nullopt;
        }
    }
    if (!fs::create_directory(path, ec) || ec)
    {
        khd_post_and_delete(new_EKHD_FAILED_TO_CREATE_DIRECTORY(path));
        return std::nullopt;
    }
    return path;
}

std::unique_ptr<KDB_SERVICE> KHD_EXPORT_IMPORT::restore_kdb_archive_to_temp(const std::string &archive_file,
                                                                          const std::string &staging_folder,
                                                                          bool *success)
{
    std::error_code ec;
    const std::string full_path = (fs::current_path(ec) / staging_folder).lexically_normal().string();
    std::unique_ptr<KDB_SERVICE> import_service = kdb_start_service(staging_folder, full_path, true);
    MSG_ASSERT("KHD", import_service != nullptr);
    bool *success_ptr = success;
    MSG_ASSERT("KHD", success_ptr != nullptr);
    static const std::regex s_filter(KHD_DATABASE_UTILS::RESTORATION_PATH_FILTER);
    *success = kdb_restore_archive(
        *import_service, archive_file, [](const std::string &path) { return std::regex_match(path, s_filter); }, ec);
    if (!*success)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Restore of %s failed: %s", archive_file.c_str(), ec.message().c_str());
        khd_post_and_delete(new_EKHD_IMPORT_FAILED_TO_RESTORE_KDB_FILE(archive_file));
    }
    return import_service;
}
