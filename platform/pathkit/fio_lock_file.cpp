#include "pathkit/fio_lock_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int open_retrying(const std::string &path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// What lies at the name when it is there and is no regular file.
std::string non_file_at(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return fio_file_kind(st.st_mode);
}
} // namespace

const char *fio_file_kind(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not a regular file";
}

FIO_LOCK_FILE_OPENED fio_open_lock_file(const std::string &path)
{
    FIO_LOCK_FILE_OPENED out;
    // Looked at before the open, so that a device or a socket is never
    // opened at all.
    out.refused = non_file_at(path);
    if (!out.refused.empty())
        return out;
    int fd = open_retrying(path, O_RDWR | O_CREAT);
    if (fd < 0 && errno == EACCES)
    {
        fd = open_retrying(path, O_RDONLY);
        // A missing file that cannot be made: the first refusal says why.
        if (fd < 0 && errno == ENOENT)
            errno = EACCES;
    }
    if (fd < 0)
    {
        out.error = errno;
        // Put there after the look above.
        out.refused = non_file_at(path);
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        out.error = errno;
        ::close(fd);
        return out;
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        out.refused = fio_file_kind(st.st_mode);
        return out;
    }
    out.fd = fd;
    return out;
}
