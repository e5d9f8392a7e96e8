// Restore of a partition database file into a service's folder.
#include "modelstore/kdb_restore.h"

#include <climits>
#include <filesystem>
#include <vector>

#include "modelstore/kdb_container.h"
#include "modelstore/kdb_save_hooks.h"
#include "modelstore/modelstore.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
// Whether the file system can take the member's path below the root: no
// name longer than NAME_MAX, the whole path shorter than PATH_MAX.
bool kdb_restore_path_fits(const fs::path &root, const std::string &member)
{
    if (root.native().size() + 1 + member.size() >= PATH_MAX)
        return false;
    size_t start = 0;
    while (start <= member.size())
    {
        size_t end = member.find('/', start);
        if (end == std::string::npos)
            end = member.size();
        if (end - start > NAME_MAX)
            return false;
        start = end + 1;
    }
    return true;
}

// Makes the folders of the member's path below the root, refusing links and
// files on the way; the file's own place must not be a link either.
bool kdb_restore_prepare(const fs::path &root, const std::string &member, fs::path &file)
{
    std::error_code fec;
    fs::path at = root;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = member.find('/', start);
        if (slash == std::string::npos)
            break;
        at /= member.substr(start, slash - start);
        start = slash + 1;
        const fs::file_status st = fs::symlink_status(at, fec);
        if (fs::is_symlink(st))
            return false;
        if (!fs::exists(st))
        {
            if (!fs::create_directory(at, fec) || fec)
                return false;
        }
        else if (!fs::is_directory(st))
            return false;
    }
    file = at / member.substr(start);
    const fs::file_status st = fs::symlink_status(file, fec);
    return !fs::is_symlink(st) && !fs::is_directory(st);
}

} // namespace

bool kdb_read_archive(const std::string &archive_file, std::vector<KDB_CONTAINER_MEMBER> &members,
                      std::error_code &ec, std::string *error_text, uint64_t max_bytes)
{
    members.clear();
    FIO_INPUT_FILE in;
    std::string bytes;
    // A file that states a size above the bound is refused before any read.
    const bool ok = in.open(archive_file, max_bytes) && in.read_all(bytes);
    if (!ok)
    {
        const bool missing = in.status() == FIO_INPUT_FILE::NOT_FOUND || in.status() == FIO_INPUT_FILE::NOT_REGULAR;
        ec = missing ? KDB_ERRC::NOT_FOUND : KDB_ERRC::IO_ERROR;
        if (error_text)
            *error_text = in.error_text();
        return false;
    }
    if (!kdb_decode_container(bytes, members, ec))
    {
        if (error_text)
            *error_text = "\"" + archive_file + "\": " + ec.message();
        return false;
    }
    return true;
}

bool kdb_restore_archive(KDB_SERVICE &service, const std::string &archive_file,
                         const std::function<bool(const std::string &)> &keep, std::error_code &ec)
{
    std::vector<KDB_CONTAINER_MEMBER> members;
    if (!kdb_read_archive(archive_file, members, ec))
        return false;
    const fs::path root(service.get_folder());
    std::error_code fec;
    const fs::file_status root_status = fs::symlink_status(root, fec);
    if (!fs::is_directory(root_status) || fs::is_symlink(root_status))
    {
        ec = KDB_ERRC::INVALID_PATH;
        return false;
    }
    // A path the file system cannot take is refused before anything is
    // written.
    for (const KDB_CONTAINER_MEMBER &m : members)
    {
        if ((!keep || keep(m.path)) && !kdb_restore_path_fits(root, m.path))
        {
            ec = KDB_ERRC::INVALID_PATH;
            return false;
        }
    }
    for (const KDB_CONTAINER_MEMBER &m : members)
    {
        if (keep && !keep(m.path))
            continue;
        fs::path file;
        if (!kdb_restore_prepare(root, m.path, file))
        {
            ec = KDB_ERRC::INVALID_PATH;
            return false;
        }
        kdb_count_restore_step();
        // A link put at the name since it was checked is replaced, never
        // written through.
        if (!fio_write_file_replacing(FIO_PATH(file.string()), m.data, nullptr, FIO_LINK_AT_TARGET::REPLACE))
        {
            ec = KDB_ERRC::IO_ERROR;
            return false;
        }
    }
    ec.clear();
    return true;
}
