#include "modelstore/kdb_read_only.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "modelstore/kdb_locks.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

const char KDB_READ_ONLY_MARK_FILE[] = "read_only.mark";

namespace
{

// The folder of the stored state, or empty when the path names none. Each
// component must be a plain name so that the mark stays inside the database.
std::string marked_folder(const KDB_SERVICE &service, const KDB_PATH &path)
{
    const KDB_PATH complete = service.complete_path(path, 5);
    for (int i = KDB_PATH::VENDOR; i <= KDB_PATH::ITERATION; ++i)
    {
        const std::string &part = complete.get(static_cast<KDB_PATH::NAMESPACE>(i));
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
            return std::string();
    }
    if (!service.state_exists(complete))
        return std::string();
    return service.state_folder(complete);
}
} // namespace

bool kdb_set_read_only(KDB_SERVICE &service, const KDB_PATH &path, bool read_only)
{
    const std::string folder = marked_folder(service, path);
    if (folder.empty())
        return false;
    const fs::path mark = fs::path(folder) / KDB_READ_ONLY_MARK_FILE;
    // The mark is part of the stored state: it changes between whole saves.
    const KDB_WRITE_LOCK write_lock(service.get_folder());
    if (!write_lock.is_held())
        return false;
    if (!read_only)
    {
        // Removed in the state's folder as an output's folder is walked:
        // never where another user's link on the way leads.
        FIO_CHECKED_FOLDER state;
        if (!state.open(FIO_PATH(folder)))
            return false;
        return ::unlinkat(state.fd(), KDB_READ_ONLY_MARK_FILE, 0) == 0 || errno == ENOENT;
    }
    // An empty file; a link at its name is replaced, never written through.
    return fio_write_file_replacing(FIO_PATH(mark), std::string_view(), nullptr, FIO_LINK_AT_TARGET::REPLACE);
}

bool kdb_is_read_only(const KDB_SERVICE &service, const KDB_PATH &path)
{
    const std::string folder = marked_folder(service, path);
    std::error_code ec;
    return !folder.empty() && fs::exists(fs::path(folder) / KDB_READ_ONLY_MARK_FILE, ec);
}
