#pragma once
// Reads a whole file into memory in one pass, into a buffer of its size that
// is not zero-filled first, going on after an interrupted read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct KDB_FILE_BYTES
{
    size_t size = 0;
    const char *data() const { return m_bytes.get(); }
    std::string_view view() const { return {data(), size}; }

    // Room for that many bytes, none of them read yet (what was held goes).
    char *room(size_t bytes)
    {
        m_bytes = std::make_unique_for_overwrite<char[]>(bytes == 0 ? 1 : bytes);
        size = 0;
        return m_bytes.get();
    }

private:
    std::unique_ptr<char[]> m_bytes;
};

enum class KDB_FILE_READ
{
    OK,
    IO_ERROR,     // the file cannot be opened or read
    SIZE_DIFFERS, // not of the size expected, or it changed while read
    NOT_REGULAR,  // asked for a regular file, and not one (or not there)
};

// With expected_size the file must be of that size; nothing is allocated for
// one that is not. With regular_only the path must name a regular file, as
// a stat of it (links followed) would tell: that is told from the opened
// file itself (opened without waiting, for a pipe), not by a stat first; a
// regular file that cannot be opened is an I/O error.
inline KDB_FILE_READ kdb_read_file_bytes(const std::string &file, KDB_FILE_BYTES &out,
                                         const uint64_t *expected_size = nullptr, bool regular_only = false)
{
    struct stat st
    {
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
    if (fd < 0)
    {
        if (regular_only && !(::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
            return KDB_FILE_READ::NOT_REGULAR;
        return KDB_FILE_READ::IO_ERROR;
    }
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
    {
        ::close(fd);
        return KDB_FILE_READ::IO_ERROR;
    }
    if (regular_only && !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return KDB_FILE_READ::NOT_REGULAR;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (expected_size != nullptr && size != *expected_size)
    {
        ::close(fd);
        return KDB_FILE_READ::SIZE_DIFFERS;
    }
    char *room = out.room(size);
    KDB_FILE_READ result = KDB_FILE_READ::OK;
    while (out.size < size)
    {
        const ssize_t n = ::read(fd, room + out.size, size - out.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            result = KDB_FILE_READ::IO_ERROR;
            break;
        }
        if (n == 0)
        {
            result = KDB_FILE_READ::SIZE_DIFFERS; // cut while read
            break;
        }
        out.size += static_cast<size_t>(n);
    }
    // A file that grew while read is not the file that was sized.
    char extra = 0;
    if (result == KDB_FILE_READ::OK && ::read(fd, &extra, 1) > 0)
        result = KDB_FILE_READ::SIZE_DIFFERS;
    ::close(fd);
    return result;
}
