#include "pathkit/fio_stream.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pathkit/fio_input.h"

namespace fs = std::filesystem;

namespace
{
// The absolute form of a narrow path; empty when there is none.
fs::path absolute_file(const std::string &path)
{
    if (path.empty())
        return fs::path();
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    return ec ? fs::path() : full.lexically_normal();
}

template <typename STREAM>
void open_stream(STREAM &stream, const std::string &path, std::ios_base::openmode mode)
{
    if (stream.rdbuf()->is_open())
        return;
    const fs::path full = absolute_file(path);
    if (!full.empty() && stream.rdbuf()->open(full, mode))
        stream.clear();
    else
        stream.setstate(std::ios_base::failbit);
}

// Eight letters no other writer of this or another process is likely to
// pick; O_EXCL settles the rare clash.
std::string unique_suffix()
{
    static std::atomic<uint64_t> s_counter{0};
    static const uint64_t s_seed = [] {
        std::random_device device;
        return (uint64_t{device()} << 32) ^ device() ^ static_cast<uint64_t>(::getpid());
    }();
    uint64_t value = (s_seed + s_counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(8, 'a');
    for (char &c : out)
    {
        c = letters[value % 36];
        value /= 36;
    }
    return out;
}

// Names longer than a folder entry may be are cut so that the temporary
// name still fits.
constexpr size_t MAX_TEMP_STEM = 200;

// The mark between a target's name and the eight letters of its temporary
// file: no person's or other tool's copy carries it, so a clean-up that
// goes by it removes only what a writer of ours left.
constexpr std::string_view TEMP_MARK = ".korvane-write-";
} // namespace

void FIO_OFSTREAM::open(const std::string &path, std::ios_base::openmode mode)
{
    open_stream(*this, path, mode | std::ios_base::out);
}

void FIO_IFSTREAM::open(const std::string &path, std::ios_base::openmode mode)
{
    open_stream(*this, path, mode | std::ios_base::in);
}

// ---- FIO_REPLACING_FILE ----------------------------------------------------

namespace
{
struct REPLACING_HOOK
{
    std::mutex mutex;
    std::function<void(FIO_REPLACING_POINT, const std::string &)> hook;
};

REPLACING_HOOK &replacing_hook()
{
    static REPLACING_HOOK s_hook;
    return s_hook;
}

void run_hook(FIO_REPLACING_POINT point, const std::string &path)
{
    std::function<void(FIO_REPLACING_POINT, const std::string &)> hook;
    {
        REPLACING_HOOK &h = replacing_hook();
        std::lock_guard<std::mutex> lock(h.mutex);
        hook = h.hook;
    }
    if (hook)
        hook(point, path);
}

// The process's file-creation mask as the kernel states it. umask() would
// answer it only by changing it for a moment, for every thread; it is the
// fallback where the kernel does not state it, set to the strictest mask
// meanwhile.
mode_t process_umask()
{
    std::string status;
    if (fio_read_input_file("/proc/self/status", uint64_t{1} << 16, status))
    {
        const size_t at = status.find("\nUmask:");
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777u);
    }
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    return mask & 0777u;
}

// Links followed at most, as the kernel's own bound.
constexpr int MAX_LINK_HOPS = 40;

// Where a write of path lands: path itself when nothing is there, or the
// regular file that path (or the chain of links at path) ends in.
struct LANDING
{
    fs::path file;
    bool exists = false;
    mode_t mode = 0;
    gid_t group = 0;
};

// A path reached through links, named by its folder's own path where that
// can be found: "project/../shared/x" says little in a message.
fs::path own_path(const fs::path &at)
{
    std::error_code ec;
    const fs::path folder = fs::canonical(at.parent_path(), ec);
    return ec ? at : folder / at.filename();
}

// Whether the link at at may be followed (fio_link_is_users_own); the
// reason for messages when not.
bool may_follow(const fs::path &at, const struct stat &link, std::string &reason)
{
    struct stat folder;
    const fs::path parent = at.parent_path().empty() ? fs::path(".") : at.parent_path();
    if (::stat(parent.c_str(), &folder) == 0 &&
        fio_link_is_users_own(link.st_uid, folder.st_uid, folder.st_mode, ::geteuid()))
        return true;
    reason = "the link \"" + own_path(at).string() + "\" belongs to another user (uid " +
             std::to_string(link.st_uid) + ")" +
             (link.st_uid != folder.st_uid ? ", not to its folder's owner" : ", in a folder others may write to");
    return false;
}

// False with the errno, and a reason for messages, when path leads to no
// regular file it may replace.
bool find_landing(const fs::path &path, FIO_LINK_AT_TARGET links, LANDING &out, int &error, std::string &reason)
{
    fs::path at = path;
    for (int hops = 0;; ++hops)
    {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0)
        {
            error = errno;
            if (error == ENOENT && hops == 0)
            {
                out.file = at;
                return true;
            }
            if (error == ENOENT)
                reason = "the link leads to \"" + own_path(at).string() + "\", which does not exist";
            return false;
        }
        if (S_ISLNK(st.st_mode) && links == FIO_LINK_AT_TARGET::REPLACE)
        {
            out.file = at;
            return true;
        }
        if (S_ISLNK(st.st_mode))
        {
            if (!may_follow(at, st, reason))
            {
                error = EPERM;
                return false;
            }
            std::error_code ec;
            const fs::path next = fs::read_symlink(at, ec);
            if (hops == MAX_LINK_HOPS || ec)
            {
                error = hops == MAX_LINK_HOPS ? ELOOP : ec.value();
                if (hops == MAX_LINK_HOPS)
                    reason = "the links at \"" + path.string() + "\" form a loop";
                return false;
            }
            // A relative link is taken from the link's own folder.
            at = next.is_absolute() ? next : at.parent_path() / next;
            continue;
        }
        if (!S_ISREG(st.st_mode))
        {
            // A folder at the name itself: the system's own words say it.
            error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            if (hops > 0)
                reason = "the link leads to \"" + own_path(at).string() + "\", which is not a regular file";
            else if (error != EISDIR)
                reason = "not a regular file";
            return false;
        }
        out.file = hops > 0 ? own_path(at) : at;
        out.exists = true;
        out.mode = st.st_mode & 0777u;
        out.group = st.st_gid;
        return true;
    }
}

// Whether name is one of the temporary names made for a target named stem:
// "<stem>.korvane-write-<8 of a-z and 0-9>".
bool is_temp_name(const std::string &name, const std::string &stem)
{
    const size_t letters = stem.size() + TEMP_MARK.size();
    if (name.size() != letters + 8 || !name.starts_with(stem) ||
        name.compare(stem.size(), TEMP_MARK.size(), TEMP_MARK) != 0)
        return false;
    for (size_t i = letters; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files that killed writes of the target named stem
// left in folder: regular files of our user, older than a live write's
// unlocked moment, that no writer holds locked. Anything in doubt stays.
void remove_leftovers(const fs::path &folder, const std::string &stem)
{
    const time_t now = ::time(nullptr);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::path &candidate = it->path();
        if (!is_temp_name(candidate.filename().string(), stem))
            continue;
        struct stat st;
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < FIO_REPLACING_LEFTOVER_AGE_SECONDS)
            continue;
        // A leftover may have been given a mode without read access.
        int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(candidate.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held;
        if (::fstat(fd, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(candidate.c_str());
        ::close(fd);
    }
}

} // namespace

int fio_sync_folder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // EINVAL: the file system offers no sync of folders.
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    ::close(fd);
    if (error == 0)
        run_hook(FIO_REPLACING_POINT::FOLDER_SYNCED, folder);
    return error;
}

void fio_set_replacing_hook(std::function<void(FIO_REPLACING_POINT, const std::string &)> hook)
{
    REPLACING_HOOK &h = replacing_hook();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.hook = std::move(hook);
}

void FIO_REPLACING_FILE::fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

bool FIO_REPLACING_FILE::open(const std::string &path, FIO_LINK_AT_TARGET links)
{
    if (m_fd >= 0 || !m_temp.empty())
    {
        fail(EBUSY);
        return false;
    }
    m_error = 0;
    m_reason.clear();
    const fs::path full = absolute_file(path);
    if (full.empty() || !full.has_filename())
    {
        m_path = path;
        fail(EINVAL);
        return false;
    }
    m_path = full.string();
    LANDING landing;
    int refused = 0;
    if (!find_landing(full, links, landing, refused, m_reason))
    {
        fail(refused);
        return false;
    }
    m_target = landing.file.string();
    m_mode = landing.exists ? landing.mode : (0666u & ~process_umask());
    m_keep_group = landing.exists;
    m_group = landing.group;

    const fs::path folder = landing.file.parent_path();
    const std::string stem = landing.file.filename().string().substr(0, MAX_TEMP_STEM);
    remove_leftovers(folder, stem);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string temp = (folder / (stem + std::string(TEMP_MARK) + unique_suffix())).string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            // Held until the close: a later write takes only an unlocked
            // temporary file for a killed write's. A file system without
            // locks leaves it unlocked, and such files are never taken.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_temp = temp;
            return true;
        }
        if (errno != EEXIST)
        {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

bool FIO_REPLACING_FILE::write(const char *data, size_t size)
{
    if (m_fd < 0)
    {
        fail(EBADF);
        return false;
    }
    if (m_error != 0)
        return false;
    while (size > 0)
    {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FIO_REPLACING_FILE::commit()
{
    if (m_fd < 0)
    {
        fail(EBADF);
        discard();
        return false;
    }
    // The group first: a change of group may clear mode bits. Only a member
    // of the group may give it; otherwise the file keeps ours.
    if (m_error == 0 && m_keep_group)
        (void)::fchown(m_fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_group));
    if (m_error == 0 && ::fchmod(m_fd, static_cast<mode_t>(m_mode)) != 0)
        fail(errno);
    if (m_error == 0 && ::fsync(m_fd) != 0)
        fail(errno);
    else if (m_error == 0)
        run_hook(FIO_REPLACING_POINT::FILE_SYNCED, m_temp);
    if (m_error == 0)
        run_hook(FIO_REPLACING_POINT::BEFORE_RENAME, m_temp);
    // Renamed while still open, so still locked: a complete temporary file
    // is never taken for a leftover before it is in place.
    if (m_error == 0 && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        fail(errno);
    if (m_error != 0)
    {
        discard();
        return false;
    }
    m_temp.clear();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    const fs::path folder = fs::path(m_target).parent_path();
    if (const int error = fio_sync_folder(folder.string()))
        fail(error);
    return m_error == 0;
}

void FIO_REPLACING_FILE::discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty())
    {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

std::string FIO_REPLACING_FILE::reason() const
{
    return !m_reason.empty() ? m_reason : std::string(std::strerror(m_error != 0 ? m_error : EIO));
}

std::string FIO_REPLACING_FILE::error_text() const { return m_path + ": " + reason(); }

bool fio_link_is_users_own(unsigned link_owner, unsigned folder_owner, unsigned folder_mode, unsigned user)
{
    return link_owner == user || (link_owner == folder_owner && (folder_mode & (S_IWGRP | S_IWOTH)) == 0);
}

std::string fio_replacing_target(const std::string &path, std::string *reason)
{
    const fs::path full = absolute_file(path);
    LANDING landing;
    int error = 0;
    std::string why;
    if (!full.empty() && full.has_filename() && find_landing(full, FIO_LINK_AT_TARGET::FOLLOW, landing, error, why))
        return landing.file.string();
    if (reason)
        *reason = !why.empty() ? why : std::string(std::strerror(error != 0 ? error : EINVAL));
    return std::string();
}

// ---- FIO_REPLACING_OFSTREAM ------------------------------------------------

namespace
{
constexpr size_t STREAM_ROOM = size_t{64} << 10;
}

FIO_REPLACING_OFSTREAM::BUFFER::BUFFER(FIO_REPLACING_FILE &file) : m_file(file), m_room(new char[STREAM_ROOM])
{
    setp(m_room.get(), m_room.get() + STREAM_ROOM);
}

void FIO_REPLACING_OFSTREAM::BUFFER::drop() { setp(m_room.get(), m_room.get() + STREAM_ROOM); }

bool FIO_REPLACING_OFSTREAM::BUFFER::flush_out()
{
    const size_t held = static_cast<size_t>(pptr() - pbase());
    setp(m_room.get(), m_room.get() + STREAM_ROOM);
    return held == 0 ? m_file.error() == 0 : m_file.write(m_room.get(), held);
}

FIO_REPLACING_OFSTREAM::BUFFER::int_type FIO_REPLACING_OFSTREAM::BUFFER::overflow(int_type ch)
{
    if (!flush_out())
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize FIO_REPLACING_OFSTREAM::BUFFER::xsputn(const char *data, std::streamsize size)
{
    const size_t count = static_cast<size_t>(size);
    if (count <= static_cast<size_t>(epptr() - pptr()))
    {
        std::memcpy(pptr(), data, count);
        pbump(static_cast<int>(count));
        return size;
    }
    // A large piece goes straight to the file after what is held.
    if (!flush_out() || !m_file.write(data, count))
        return 0;
    return size;
}

FIO_REPLACING_OFSTREAM::FIO_REPLACING_OFSTREAM() : std::ostream(nullptr), m_buffer(m_file)
{
    rdbuf(&m_buffer);
    setstate(std::ios_base::badbit);
}

FIO_REPLACING_OFSTREAM::~FIO_REPLACING_OFSTREAM() { discard(); }

void FIO_REPLACING_OFSTREAM::open_replacing(const std::string &path)
{
    if (m_file.open(path))
        clear();
    else
        setstate(std::ios_base::failbit);
}

bool FIO_REPLACING_OFSTREAM::commit()
{
    if (!m_file.is_open())
    {
        setstate(std::ios_base::failbit);
        return false;
    }
    const bool flushed = m_buffer.flush_out();
    if (!flushed || !good())
    {
        setstate(std::ios_base::failbit);
        m_file.discard();
        return false;
    }
    if (!m_file.commit())
    {
        setstate(std::ios_base::failbit);
        return false;
    }
    setstate(std::ios_base::badbit);
    return true;
}

void FIO_REPLACING_OFSTREAM::discard()
{
    m_buffer.drop();
    m_file.discard();
    setstate(std::ios_base::badbit);
}
