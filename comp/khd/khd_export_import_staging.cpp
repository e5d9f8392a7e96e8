// Staging folders of exports and imports, the restore of an archive into
// one, and the export that is written whole or not at all.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "khd_database.h"
#include "khd_export_import.h"
#include "khd_export_import_internal.h"
#include "khd_msg.h"
#include "modelstore/kdb_restore.h"
#include "modelstore/kdb_work_folders.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "sourcemodels/khd_metadata_state.h"

namespace fs = std::filesystem;

namespace
{
// The store's prefix of work folders: its listings never show such a folder.
const char *const KHD_STAGING_PREFIX = KDB_WORK_FOLDER_PREFIX;
// Longer stems are cut so that the unique name stays a valid file name.
constexpr size_t KHD_STAGING_STEM_MAX = 100;
// The levels of a state's folder below the database folder: vendor,
// library, name, version, snapshot and iteration.
constexpr int KHD_STATE_LEVELS = 6;

// Makes the folders of a relative path below the root, refusing a link or a
// file on the way; each folder made is appended to made, outermost first.
bool make_folders_below(const fs::path &root, const fs::path &relative, std::vector<fs::path> &made)
{
    std::error_code ec;
    fs::path at = root;
    for (const fs::path &name : relative)
    {
        at /= name;
        const fs::file_status st = fs::symlink_status(at, ec);
        if (fs::is_symlink(st))
            return false;
        if (!fs::exists(st))
        {
            if (!fs::create_directory(at, ec) || ec)
                return false;
            made.push_back(at);
        }
        else if (!fs::is_directory(st))
            return false;
    }
    return true;
}

// The regular files below a folder, relative to it, sorted.
std::vector<fs::path> staged_files(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files.push_back(fs::relative(it->path(), folder, ec));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What an export made, removed unless it was committed: the staging folder
// always, the export folder (and the folders above it it made) when the
// export fails.
struct KHD_EXPORT_PLACES
{
    fs::path made_outermost;
    fs::path staging;
    bool committed = false;
    ~KHD_EXPORT_PLACES()
    {
        std::error_code ec;
        if (!staging.empty())
            fs::remove_all(staging, ec);
        if (!committed && !made_outermost.empty())
            fs::remove_all(made_outermost, ec);
    }
};

// Moves every staged file to its place below the export folder. On a
// failure the files that were new there and the folders made for them go
// again (a file that replaced an older one cannot be given back), and
// failure names the file that could not be moved into place, and why.
bool commit_staged_files(const fs::path &staging, const fs::path &folder, KDB_WRITE_FAILURE &failure)
{
    std::vector<fs::path> made;
    std::vector<fs::path> moved_new;
    bool ok = true;
    std::error_code ec;
    for (const fs::path &relative : staged_files(staging))
    {
        const fs::path target = folder / relative;
        ok = make_folders_below(folder, relative.parent_path(), made);
        if (!ok)
            failure = {KDB_ERRC::IO_ERROR, target.string(), "a link or a file stands in the way of its folder"};
        const bool existed = ok && fs::exists(fs::symlink_status(target, ec));
        if (ok)
        {
            fs::rename(staging / relative, target, ec);
            ok = !ec;
            if (!ok)
                failure = {KDB_ERRC::IO_ERROR, target.string(), kdb_system_reason(ec.value())};
        }
        if (!ok)
            break;
        if (!existed)
            moved_new.push_back(target);
    }
    if (ok)
        return true;
    for (const fs::path &file : moved_new)
        fs::remove(file, ec);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        fs::remove(*it, ec);
    return false;
}

// A new folder ".tmp.<stem>.<unique>" inside the folder (mkdtemp), whose
// path is walked first as an output's folder's is; none when it cannot be
// made (refused then names a refused link on the way, or gives the system's
// reason why the new folder could not be made). pattern is the name asked
// for.
std::optional<std::string> khd_make_unique_folder_in(const std::string &folder, const std::string &stem,
                                                     std::string &pattern, std::string &refused)
{
    std::string name = stem.substr(0, KHD_STAGING_STEM_MAX);
    if (!fio_is_plain_file_name(name))
        name = "staging";
    pattern = (fs::path(folder) / (KHD_STAGING_PREFIX + name + ".XXXXXX")).string();
    FIO_CHECKED_FOLDER checked;
    if (!checked.open(FIO_PATH(folder.empty() ? std::string(".") : folder)))
    {
        refused = checked.link_reason();
        return std::nullopt;
    }
    std::string made = pattern;
    if (::mkdtemp(made.data()) == nullptr)
    {
        refused = kdb_system_reason(errno);
        return std::nullopt;
    }
    return made;
}
} // namespace

std::optional<std::string> khd_make_staging_folder(const std::string &folder, const std::string &stem)
{
    std::string pattern;
    std::string refused;
    const std::optional<std::string> made = khd_make_unique_folder_in(folder, stem, pattern, refused);
    if (!made)
        khd_post_with_reason(new_EKHD_FAILED_TO_CREATE_DIRECTORY(pattern), refused);
    return made;
}

std::string KHD_EXPORT_IMPORT::create_temp_export_folder(const std::string &file_name)
{
    const std::string &filename = file_name;
    MSG_ASSERT("KHD", !filename.empty());
    return khd_make_staging_folder("", fs::path(file_name).filename().string()).value_or(std::string());
}

void KHD_EXPORT_IMPORT::remove_temp_folder(const std::string &folder)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec)))
        fs::remove_all(folder, ec);
}

std::optional<std::string> create_import_staging_folder(const std::string &database_folder)
{
    // The name the database's clean-up knows for a killed import's folder.
    return khd_make_staging_folder(database_folder, KDB_IMPORT_STAGING_STEM);
}

bool khd_restoration_member_accepted(const std::string &member_path)
{
    std::string_view rest = member_path;
    for (int level = 0; level < KHD_STATE_LEVELS; ++level)
    {
        const size_t slash = rest.find('/');
        if (slash == 0 || slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
    const std::string model_file = std::string(KHD_METADATA_STATE::MODEL_NAME) + ".model";
    const std::string model_folder = std::string(".temp/") + KHD_METADATA_STATE::MODEL_NAME;
    if (rest.substr(0, rest.find('/')) == model_file)
        return false;
    const bool in_model_folder = rest.substr(0, model_folder.size()) == model_folder &&
                                 (rest.size() == model_folder.size() || rest[model_folder.size()] == '/');
    return !in_model_folder;
}

std::string khd_import_target_block_name(const std::string &target_path)
{
    std::vector<std::string> parts;
    size_t start = !target_path.empty() && target_path.front() == '/' ? 1 : 0;
    for (;;)
    {
        const size_t slash = target_path.find('/', start);
        parts.push_back(target_path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() < 3)
        return std::string();
    if (parts.size() == 3)
        return parts[2];
    std::string name = parts[2];
    for (size_t i = 3; i + 1 < parts.size(); ++i)
        name += "/" + parts[i];
    return name;
}

std::unique_ptr<KDB_SERVICE> KHD_EXPORT_IMPORT::restore_kdb_archive_to_temp(const std::string &archive_file,
                                                                          const std::string &staging_folder,
                                                                          bool *success)
{
    std::error_code ec;
    const fs::path full_path = fio_simplified_path(fs::current_path(ec) / staging_folder);
    std::unique_ptr<KDB_SERVICE> import_service =
        kdb_start_service(full_path.filename().string(), full_path.string(), true);
    MSG_ASSERT("KHD", import_service != nullptr);
    bool *success_ptr = success;
    MSG_ASSERT("KHD", success_ptr != nullptr);
    *success = kdb_restore_archive(*import_service, archive_file, khd_restoration_member_accepted, ec);
    if (!*success)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Restore of %s failed: %s", archive_file.c_str(), ec.message().c_str());
        khd_post_and_delete(new_EKHD_IMPORT_FAILED_TO_RESTORE_KDB_FILE(archive_file));
    }
    return import_service;
}

bool khd_export_through_staging(const std::string &export_dir, std::list<FIO_PATH> &written_files,
                                const KHD_EXPORT_WRITER &write)
{
    std::error_code ec;
    fs::path folder = fio_simplified_path(fs::absolute(export_dir, ec));
    if (!folder.has_filename())
        folder = folder.parent_path();
    std::string refused; // a refused link on the way, named, or the system's reason
    auto refuse = [&refused](const std::string &not_made) {
        khd_post_with_reason(new_EKHD_FAILED_TO_CREATE_DIRECTORY(not_made), refused);
        return false;
    };
    KHD_EXPORT_PLACES places;
    for (fs::path at = folder; !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path())
    {
        places.made_outermost = at;
        if (at == at.parent_path())
            break;
    }
    // Made as an output's folder is: never through another user's link.
    {
        FIO_CHECKED_FOLDER made;
        if (!made.open(FIO_PATH(folder), true))
        {
            refused = made.link_reason();
            return refuse(folder.string());
        }
    }
    // The export folder exists from here on: a failure names the folder or
    // file that could not be made or written, never the export folder.
    std::string pattern;
    const std::optional<std::string> staging =
        khd_make_unique_folder_in(folder.string(), "export", pattern, refused);
    if (!staging)
        return refuse(pattern);
    places.staging = *staging;
    // A file the writer could not write is named as the export shows it,
    // below the export folder, not in the staging folder that goes.
    const auto post_write_failure = [&folder, &staging](KDB_WRITE_FAILURE failure) {
        if (failure.file.compare(0, staging->size(), *staging) == 0)
            failure.file = folder.string() + failure.file.substr(staging->size());
        khd_post_failed_write(failure, folder.string());
        return false;
    };

    std::list<FIO_PATH> staged;
    KDB_WRITE_FAILURE write_failure;
    bool written = false;
    try
    {
        written = write(*staging, staged, write_failure);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        throw;
    }
    catch (const std::exception &e)
    {
        // A writer that throws (a model store out of memory) failed to write.
        khd_print_debug(MSG_D_LEVEL_2, "Export into %s stopped: %s", folder.string().c_str(), e.what());
        write_failure = {KDB_ERRC::IO_ERROR, std::string(), e.what()};
    }
    if (!written)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Export into %s failed%s.", folder.string().c_str(),
                        write_failure ? " writing its files" : "");
        return write_failure ? post_write_failure(write_failure) : false;
    }
    KDB_WRITE_FAILURE commit_failure;
    if (!commit_staged_files(places.staging, folder, commit_failure))
        return post_write_failure(commit_failure);
    places.committed = true;
    // The files as the caller named the folder.
    for (const FIO_PATH &file : staged)
    {
        const std::string text = file.fullpath();
        const std::string below = text.compare(0, staging->size(), *staging) == 0 ? text.substr(staging->size())
                                                                                  : text;
        written_files.emplace_back(export_dir + below);
    }
    return true;
}
