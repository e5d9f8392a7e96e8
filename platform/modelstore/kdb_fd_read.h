#pragma once
// Reads a whole file into memory in one pass, into a buffer of its size that
// is not zero-filled first, going on after an interrupted read. The buffer of
// a large file comes from a small pool and goes back to it: a read of such a
// file fills pages that an earlier read faulted in, not fresh ones (a
// design's partition files are read again at every load); a new one is
// made of huge pages where the system gives them.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "templatekit/ktl_huge_map.h"

// A file from this size on is read into a pooled buffer.
constexpr size_t k_kdb_pooled_read_bytes = size_t{256} << 10;

namespace kdb_read_pool
{
// At most this many bytes of buffers are kept, none larger than a quarter
// of them.
constexpr size_t k_kept_bytes = size_t{64} << 20;

struct BUFFER
{
    char *data = nullptr;
    size_t capacity = 0;
};

struct POOL
{
    std::mutex mutex;
    std::vector<BUFFER> kept;
    size_t kept_bytes = 0;
};

inline POOL &pool()
{
    // Never destroyed: a read may end after static destruction began.
    static POOL *p = new POOL;
    return *p;
}

// A new buffer is mapped of huge pages where the system gives them, so that
// its first 2 MiB pieces fault in once each, not once per small page.
inline char *map_buffer(size_t capacity) { return static_cast<char *>(ktl_map_huge_aligned(capacity)); }

// The smallest kept buffer of at least size bytes, else a new one.
inline BUFFER take(size_t size)
{
    POOL &p = pool();
    {
        const std::lock_guard<std::mutex> lock(p.mutex);
        auto best = p.kept.end();
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it)
        {
            if (it->capacity >= size && (best == p.kept.end() || it->capacity < best->capacity))
                best = it;
        }
        if (best != p.kept.end())
        {
            const BUFFER buffer = *best;
            p.kept.erase(best);
            p.kept_bytes -= buffer.capacity;
            return buffer;
        }
    }
    // Room to spare so that a file grown a little later fits as well.
    const size_t capacity = (size + size / 16 + 65535) & ~size_t{65535};
    return BUFFER{map_buffer(capacity), capacity};
}

inline void give_back(BUFFER buffer)
{
    if (buffer.data == nullptr)
        return;
    POOL &p = pool();
    {
        const std::lock_guard<std::mutex> lock(p.mutex);
        if (buffer.capacity <= k_kept_bytes / 4 && p.kept_bytes + buffer.capacity <= k_kept_bytes)
        {
            p.kept.push_back(buffer);
            p.kept_bytes += buffer.capacity;
            return;
        }
    }
    ::munmap(buffer.data, buffer.capacity);
}
} // namespace kdb_read_pool

struct KDB_FILE_BYTES
{
    KDB_FILE_BYTES() = default;
    KDB_FILE_BYTES(const KDB_FILE_BYTES &) = delete;
    KDB_FILE_BYTES &operator=(const KDB_FILE_BYTES &) = delete;
    ~KDB_FILE_BYTES() { release(); }

    size_t size = 0;
    const char *data() const { return m_small ? m_small.get() : m_pooled.data; }
    std::string_view view() const { return {data(), size}; }

    // Room for size bytes, of a pooled buffer for a large file.
    char *room(size_t bytes)
    {
        release();
        if (bytes >= k_kdb_pooled_read_bytes)
        {
            m_pooled = kdb_read_pool::take(bytes);
            return m_pooled.data;
        }
        m_small.reset(new char[bytes == 0 ? 1 : bytes]);
        return m_small.get();
    }
    void release()
    {
        m_small.reset();
        kdb_read_pool::give_back(m_pooled);
        m_pooled = {};
        size = 0;
    }

private:
    std::unique_ptr<char[]> m_small;
    kdb_read_pool::BUFFER m_pooled;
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
