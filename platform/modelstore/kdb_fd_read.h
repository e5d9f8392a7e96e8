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
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

enum class KDB_FILE_READ
{
    OK,
    IO_ERROR,     // the file cannot be opened or read
    SIZE_DIFFERS, // not of the size expected, or it changed while read
};

// With expected_size the file must be of that size; nothing is allocated for
// one that is not.
inline KDB_FILE_READ kdb_read_file_bytes(const std::string &file, KDB_FILE_BYTES &out,
                                         const uint64_t *expected_size = nullptr)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return KDB_FILE_READ::IO_ERROR;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
    {
        ::close(fd);
        return KDB_FILE_READ::IO_ERROR;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (expected_size != nullptr && size != *expected_size)
    {
        ::close(fd);
        return KDB_FILE_READ::SIZE_DIFFERS;
    }
    out.data.reset(new char[size == 0 ? 1 : size]);
    out.size = 0;
    KDB_FILE_READ result = KDB_FILE_READ::OK;
    while (out.size < size)
    {
        const ssize_t n = ::read(fd, out.data.get() + out.size, size - out.size);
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
