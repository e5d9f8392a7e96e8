// Partition database files (layout in kdb_container.h).
#include "modelstore/kdb_container.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>

#include "modelstore/kdb_state_files.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

namespace
{
const char MARK[] = "KDBCNTR\n";
// Leaves out the NUL that ends the array, which is not part of the file.
constexpr size_t MARK_SIZE = 8;
constexpr uint32_t FORMAT_VERSION = 1;
// Path length, data length and checksum of a member, and at least one byte
// of path.
constexpr size_t MEMBER_MIN_SIZE = 4 + 8 + 4 + 1;

// Shifts out the low byte first whatever the host's byte order: a 32-bit 1 becomes 01 00 00 00.
template <typename T> void put_integer(std::string &out, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}
} // namespace

namespace
{
// Reads little-endian integers from the bytes, never past their end.
class READER
{
public:
    // Keeps a reference, so the bytes must outlive the reader. start must not exceed their size,
    // or the subtraction in remaining() would wrap.
    READER(const std::string &bytes, size_t start) : m_bytes(bytes), m_at(start) {}
    size_t remaining() const { return m_bytes.size() - m_at; }
    // Checks the size first, so a failed read changes neither v nor the position.
    template <typename T> bool integer(T &v)
    {
        if (remaining() < sizeof(T))
            return false;
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<T>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += sizeof(T);
        return true;
    }
    bool text(uint64_t length, std::string &out)
    {
        // Compared as 64 bits before the casts below, so an oversized length from the file is
        // refused instead of being cut short.
        if (length > remaining())
            return false;
        out.assign(m_bytes, m_at, static_cast<size_t>(length));
        m_at += static_cast<size_t>(length);
        return true;
    }

private:
    const std::string &m_bytes;
    size_t m_at;
};
} // namespace

bool kdb_is_container_member_path(const std::string &path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // Walks the components between slashes. For "a/b" start goes 0, 2, 4 and the loop ends; "a//b"
    // yields an empty component and is refused.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool kdb_encode_container(const std::vector<KDB_CONTAINER_MEMBER> &members, std::string &out, std::error_code &ec)
{
    std::set<std::string> seen;
    for (const KDB_CONTAINER_MEMBER &m : members)
    {
        // insert reports a path that is already in the set, which catches duplicates in the same
        // pass. All members are checked before out is touched, so a refusal leaves out as it was.
        if (!kdb_is_container_member_path(m.path) || m.path.size() > UINT32_MAX || !seen.insert(m.path).second)
        {
            ec = KDB_ERRC::INVALID_PATH;
            return false;
        }
    }
    // The count is stored in 32 bits, so a longer list could not be written truthfully.
    if (members.size() > UINT32_MAX)
    {
        ec = KDB_ERRC::INVALID_PATH;
        return false;
    }
    out.assign(MARK, MARK_SIZE);
    put_integer<uint32_t>(out, FORMAT_VERSION);
    put_integer<uint32_t>(out, static_cast<uint32_t>(members.size()));
    for (const KDB_CONTAINER_MEMBER &m : members)
    {
        // The field order must match the reads in kdb_decode_container. A member "a" with two
        // bytes of data takes 4 + 1 + 8 + 4 + 2 = 19 bytes.
        put_integer<uint32_t>(out, static_cast<uint32_t>(m.path.size()));
        out += m.path;
        put_integer<uint64_t>(out, m.data.size());
        put_integer<uint32_t>(out, kdb_crc32(m.data));
        out += m.data;
    }
    ec.clear();
    return true;
}

bool kdb_decode_container(const std::string &bytes, std::vector<KDB_CONTAINER_MEMBER> &members, std::error_code &ec)
{
    members.clear();
    // Shared exit for refusals: it empties members, sets the code and returns false for the caller
    // to pass on.
    auto corrupt = [&](KDB_ERRC e) {
        members.clear();
        ec = e;
        return false;
    };
    if (bytes.size() < MARK_SIZE || bytes.compare(0, MARK_SIZE, MARK, MARK_SIZE) != 0)
        return corrupt(KDB_ERRC::CORRUPT);
    READER in(bytes, MARK_SIZE);
    uint32_t version = 0;
    uint32_t count = 0;
    if (!in.integer(version))
        return corrupt(KDB_ERRC::CORRUPT);
    // Tested before the count is read, because the fields after the version are only known for
    // this format.
    if (version != FORMAT_VERSION)
        return corrupt(KDB_ERRC::INCOMPATIBLE);
    // Bounds the count before reserve uses it. With 34 bytes left, at most 34 / 17 = 2 members can
    // follow; dividing also avoids an overflow that multiplying the count could cause.
    if (!in.integer(count) || count > in.remaining() / MEMBER_MIN_SIZE)
        return corrupt(KDB_ERRC::CORRUPT);
    // Members gather here and move to the caller only once the whole container has passed.
    std::vector<KDB_CONTAINER_MEMBER> out;
    out.reserve(count);
    std::set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i)
    {
        KDB_CONTAINER_MEMBER m;
        uint32_t path_length = 0;
        uint64_t data_length = 0;
        uint32_t crc = 0;
        // The reads depend on their order: each || stops at the first failure, so the path is read
        // only with a valid length and judged only when complete.
        if (!in.integer(path_length) || !in.text(path_length, m.path) || !kdb_is_container_member_path(m.path) ||
            !seen.insert(m.path).second)
            return corrupt(KDB_ERRC::CORRUPT);
        // The checksum is stored ahead of the data, so it is read first and compared once the data
        // is in.
        if (!in.integer(data_length) || !in.integer(crc) || !in.text(data_length, m.data) || kdb_crc32(m.data) != crc)
            return corrupt(KDB_ERRC::CORRUPT);
        out.push_back(std::move(m));
    }
    if (in.remaining() != 0)
        return corrupt(KDB_ERRC::CORRUPT);
    members = std::move(out);
    ec.clear();
    return true;
}

bool kdb_write_container(const std::string &file, const std::vector<KDB_CONTAINER_MEMBER> &members, std::error_code &ec,
                         KDB_WRITE_FAILURE *failure)
{
    // Shared exit for failures: it keeps a code that is already set, falls back to IO_ERROR, and
    // copies code, file and reason to the caller when asked.
    const auto fail = [&](const std::string &failed_file, std::string reason) {
        if (!ec)
            ec = KDB_ERRC::IO_ERROR;
        if (failure != nullptr)
            *failure = {ec, failed_file, std::move(reason)};
        return false;
    };
    std::string bytes;
    // An empty file name skips the encoding. Encoding comes before any work on the disk, so a bad
    // member path creates no folder.
    if (file.empty() || !kdb_encode_container(members, bytes, ec))
    {
        if (!ec)
            ec = KDB_ERRC::INVALID_PATH;
        return fail(file, std::string());
    }
    const fs::path target(file);
    // A bare file name has no parent path, so its folder is the current one.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The folder is made as an output's is: never through another user's
    // link on its path.
    int error = 0;
    std::string refused;
    if (!fio_make_folder(FIO_PATH(folder), &error, &refused))
    {
        ec = KDB_ERRC::IO_ERROR;
        // Names the folder rather than the file, and prefers the refusal's own text to the
        // system's reason for the error number.
        return fail(folder.string(), refused.empty() ? kdb_system_reason(error) : refused);
    }
    // Written whole beside the target and renamed over it: an older file
    // stays as it was when the write fails.
    FIO_WRITE_FAILURE written;
    if (!fio_write_file_replacing(FIO_PATH(target), bytes, &written))
    {
        ec = KDB_ERRC::IO_ERROR;
        return fail(file, written.reason.empty() ? kdb_system_reason(written.error) : written.reason);
    }
    // Comes after the file is in place, since the rename changes the folder's entry and not just
    // the file.
    kdb_sync_path(folder.string(), true);
    ec.clear();
    // Clears what an earlier failed call may have left in the caller's struct.
    if (failure != nullptr)
        *failure = KDB_WRITE_FAILURE();
    return true;
}

bool kdb_read_container(const std::string &file, std::vector<KDB_CONTAINER_MEMBER> &members, std::error_code &ec)
{
    members.clear();
    std::error_code fec;
    // The overload with an error code does not throw; a missing path, a folder and a failed query
    // all end as NOT_FOUND.
    if (!fs::is_regular_file(file, fec))
    {
        ec = KDB_ERRC::NOT_FOUND;
        return false;
    }
    std::string bytes;
    if (!kdb_read_whole_file(file, bytes))
    {
        ec = KDB_ERRC::IO_ERROR;
        return false;
    }
    // Decoding sets ec itself, so CORRUPT and INCOMPATIBLE reach the caller unchanged.
    return kdb_decode_container(bytes, members, ec);
}
