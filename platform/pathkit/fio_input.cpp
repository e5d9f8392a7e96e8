/*
 * Reads regular files through a raw descriptor under a byte bound fixed at open. The readers pass
 * may_read first and then draw blocks through fill; they share one buffer, whose unread part lies
 * between m_begin and m_end, so whole, piecewise and line reads can follow one another on one
 * file. A refusal is kept in m_status and stops further reads until the next open.
 */
#include "pathkit/fio_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pathkit/pathkit.h"

namespace
{
constexpr size_t BUFFER_SIZE = size_t{64} << 10;
}

FIO_INPUT_FILE::~FIO_INPUT_FILE() { close(); }

// Status, path and errno stay, so error_text can still tell of a refusal after the close.
void FIO_INPUT_FILE::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_begin = m_end = 0;
}

bool FIO_INPUT_FILE::refuse(STATUS status, int error)
{
    m_status = status;
    m_errno = error;
    return false;
}

bool FIO_INPUT_FILE::open(const std::string &path, uint64_t max_bytes)
{
    close();
    m_path = path;
    m_status = OK;
    m_errno = 0;
    m_line = 0;
    m_max_bytes = max_bytes;
    m_bytes_read = 0;
    m_max_line = 0;
    if (path.empty())
        return refuse(NOT_FOUND, ENOENT);
    // A file that a set of this thread's writes will land is read from its
    // temporary file; the name the caller gave stays the one told.
    const std::string reading = fio_replacing_reading_path(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the kind is
    // checked on the open descriptor, so it cannot change in between.
    const int fd = ::open(reading.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return refuse(errno == EISDIR ? NOT_REGULAR : NOT_FOUND, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return refuse(READ_FAILED, error);
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(fd);
        return refuse(NOT_REGULAR);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Stored only after every check, so a refused open leaves is_open false.
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return true;
}

bool FIO_INPUT_FILE::may_read()
{
    // A read without an open file becomes EBADF, but an earlier refusal is kept, so its cause is
    // still the one told.
    if (m_fd < 0)
        return m_status == OK ? refuse(READ_FAILED, EBADF) : false;
    if (m_status != OK)
        return false;
    // A file that states more than the bound is refused unread.
    if (m_size > m_max_bytes)
        return refuse(TOO_LARGE);
    return true;
}

bool FIO_INPUT_FILE::fill()
{
    if (!m_buffer)
        m_buffer.reset(new char[BUFFER_SIZE]);
    m_begin = m_end = 0;
    // One byte past the bound is enough to know the file is over it.
    const uint64_t left = m_max_bytes - m_bytes_read;
    // With a bound of 10 and 10 bytes read, left is 0 and one byte is asked for: none means the
    // file fits, one makes 11 and refuses it. Comparing before adding 1 keeps the largest bound
    // from overflowing.
    const size_t want = left < BUFFER_SIZE ? static_cast<size_t>(left) + 1 : BUFFER_SIZE;
    while (true)
    {
        const ssize_t n = ::read(m_fd, m_buffer.get(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(READ_FAILED, errno);
        m_bytes_read += static_cast<uint64_t>(n);
        if (m_bytes_read > m_max_bytes)
            return refuse(TOO_LARGE);
        m_end = static_cast<size_t>(n);
        // Zero bytes is the end of the file: false with the status still OK, which is how callers
        // tell it from a failure.
        return n > 0;
    }
}

bool FIO_INPUT_FILE::read_all(std::string &out)
{
    out.clear();
    if (!may_read())
        return false;
    // What read_line took in but did not hand out comes first.
    out.reserve(static_cast<size_t>(m_size));
    if (m_begin < m_end)
        out.append(m_buffer.get() + m_begin, m_end - m_begin);
    while (fill())
        out.append(m_buffer.get(), m_end);
    m_begin = m_end = 0;
    // fill answers false at the end and on failure alike; on failure the part already gathered is
    // dropped and its memory released.
    if (m_status != OK)
    {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

bool FIO_INPUT_FILE::read_some(std::string &out, size_t max_bytes)
{
    out.clear();
    if (!may_read())
        return false;
    if (m_begin == m_end && !fill())
        return false;
    // Hands out only what is buffered, so a piece may be shorter than asked before the end; a
    // max_bytes of 0 counts as 1, so success always brings data.
    const size_t take = std::min(std::max<size_t>(max_bytes, 1), m_end - m_begin);
    out.assign(m_buffer.get() + m_begin, take);
    m_begin += take;
    return true;
}

bool FIO_INPUT_FILE::read_line(std::string &line, size_t max_line)
{
    line.clear();
    if (!may_read())
        return false;
    m_max_line = max_line;
    // Tells a last line without a feed from the end: "a\nb" gives "a", then "b", then false.
    bool any = false;
    while (true)
    {
        if (m_begin == m_end && !fill())
        {
            if (m_status != OK)
            {
                line.clear();
                return false;
            }
            if (any)
                ++m_line;
            return any;
        }
        any = true;
        const char *start = m_buffer.get() + m_begin;
        const size_t available = m_end - m_begin;
        const void *feed = std::memchr(start, '\n', available);
        const size_t take = feed ? static_cast<size_t>(static_cast<const char *>(feed) - start) : available;
        // Checked before appending, so line never outgrows the bound; the line feed does not count
        // towards it.
        if (line.size() + take > max_line)
        {
            line.clear();
            // Counts the refused line too, so error_text names it.
            ++m_line;
            return refuse(LINE_TOO_LONG);
        }
        line.append(start, take);
        m_begin += take;
        if (feed)
        {
            ++m_begin;
            ++m_line;
            return true;
        }
    }
}

std::string FIO_INPUT_FILE::error_text() const
{
    const std::string name = "\"" + m_path + "\"";
    switch (m_status)
    {
    case OK:
        return std::string();
    case NOT_FOUND:
        return "cannot open " + name + ": " + std::strerror(m_errno != 0 ? m_errno : ENOENT);
    case NOT_REGULAR:
        return name + " is not a regular file";
    case TOO_LARGE:
        return name + " is larger than " + std::to_string(m_max_bytes) + " bytes";
    case LINE_TOO_LONG:
        return name + " has a line longer than " + std::to_string(m_max_line) + " characters (line " +
               std::to_string(m_line) + ")";
    case READ_FAILED:
        return "cannot read " + name + ": " + std::strerror(m_errno != 0 ? m_errno : EIO);
    }
    return std::string();
}

bool fio_read_input_file(const std::string &path, uint64_t max_bytes, std::string &out, std::string *error)
{
    FIO_INPUT_FILE file;
    const bool ok = file.open(path, max_bytes) && file.read_all(out);
    if (!ok)
    {
        // A failed open never reaches read_all, so out is emptied here.
        out.clear();
        if (error)
            *error = file.error_text();
    }
    return ok;
}
