// Restore of a partition database file into a service's folder.
#include "modelstore/kdb_restore.h"

#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "modelstore/kdb_container.h"
#include "modelstore/kdb_fd_write.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

namespace
{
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

bool kdb_restore_write(const fs::path &file, const std::string &data)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0 && kdb_write_and_close(fd, data);
}
} // namespace

bool kdb_restore_archive(KDB_SERVICE &service, const std::string &archive_file,
                         const std::function<bool(const std::string &)> &keep, std::error_code &ec)
{
    std::vector<KDB_CONTAINER_MEMBER> members;
    if (!kdb_read_container(archive_file, members, ec))
        return false;
    const fs::path root(service.get_folder());
    std::error_code fec;
    const fs::file_status root_status = fs::symlink_status(root, fec);
    if (!fs::is_directory(root_status) || fs::is_symlink(root_status))
    {
        ec = KDB_ERRC::INVALID_PATH;
        return false;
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
        if (!kdb_restore_write(file, m.data))
        {
            ec = KDB_ERRC::IO_ERROR;
            return false;
        }
    }
    ec.clear();
    return true;
}
