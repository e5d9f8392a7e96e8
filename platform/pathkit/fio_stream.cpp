#include "pathkit/fio_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pathkit/fio_input.h"

namespace fs = std::filesystem;

namespace
{
// The absolute form of a narrow path; empty when there is none. Its ".."
// components stay: a walk takes each from the folder it has reached, as the
// system does, so that a writer lands where every reader of the same path
// looks.
fs::path absolute_file(const std::string &path)
{
    if (path.empty())
        return fs::path();
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    return ec ? fs::path() : full;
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

// Links followed at most in one path, as the kernel's own bound.
constexpr int MAX_LINK_HOPS = 40;

// Why a link may not be followed, or nothing when it may: the one rule
// behind fio_link_may_be_followed. A link chooses which file a write
// replaces, so it is followed only when the user running the step chose it,
// or root did in a folder where no one else could have put it: no one else
// may write there, or the sticky bit lets only root (the link's owner) and
// the folder's owner rename or remove root's link.
std::string link_refusal(unsigned link_owner, unsigned folder_owner, unsigned folder_mode, unsigned user)
{
    if (link_owner == user)
        return std::string();
    if (link_owner != 0)
        return "belongs to another user (uid " + std::to_string(link_owner) + ")";
    if ((folder_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder_mode & S_ISVTX) == 0)
        return "was made by root (uid 0) in a folder others may write to";
    if (folder_owner != 0 && folder_owner != user)
        return "was made by root (uid 0) in a folder of another user (uid " + std::to_string(folder_owner) + ")";
    return std::string();
}

// A folder reached by a walk, held open by an O_PATH descriptor (a walk
// needs only search access, as the kernel's own), and its path, which holds
// no link. Work in it goes through the descriptor: a link swapped in for a
// folder of its path after the walk is never followed.
class HELD_FOLDER
{
public:
    HELD_FOLDER() = default;
    ~HELD_FOLDER() { close(); }
    HELD_FOLDER(HELD_FOLDER &&other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) { other.m_fd = -1; }
    HELD_FOLDER &operator=(HELD_FOLDER &&other) noexcept
    {
        if (this != &other)
        {
            close();
            m_fd = other.m_fd;
            m_path = std::move(other.m_path);
            other.m_fd = -1;
        }
        return *this;
    }
    HELD_FOLDER(const HELD_FOLDER &) = delete;
    HELD_FOLDER &operator=(const HELD_FOLDER &) = delete;

    int fd() const { return m_fd; }
    const fs::path &path() const { return m_path; }
    // The root folder; false with errno.
    bool open_root() { return take(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/"); }
    // The folder name in this one, which must be no link; false with errno.
    bool enter(const std::string &name)
    {
        return take(::openat(m_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), m_path / name);
    }
    // The folder this one lies in ("/" stays "/").
    bool leave() { return take(::openat(m_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC), m_path.parent_path()); }
    // Hands the descriptor over; the caller closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    bool take(int fd, const fs::path &path)
    {
        if (fd < 0)
            return false;
        close();
        m_fd = fd;
        m_path = path;
        return true;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    fs::path m_path;
};

// Syncs the folder name in dirfd ("." for dirfd's own); 0 or the errno.
// path names it for the seam.
int sync_folder_at(int dirfd, const char *name, const std::string &path)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // EINVAL: the file system offers no sync of folders.
    if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    ::close(fd);
    if (error == 0)
        run_hook(FIO_REPLACING_POINT::FOLDER_SYNCED, path);
    return error;
}

// One walk of a path, name by name, as the kernel walks it, except that a
// link is followed only where the rule allows: at the output's own name, at
// its folder, at any folder above and at each hop of a chain alike.
struct WALK
{
    fs::path given;    // the path as given, for messages
    bool make = false; // missing folders are made (each synced into its parent)
    int hops = 0;      // links followed so far
    int error = 0;
    std::string reason; // the walk's own words, where the errno's say too little
};

bool walk_failed(WALK &walk, int error)
{
    walk.error = error;
    return false;
}

// Checks the link name in at by the rule and reads where it leads; false
// (EPERM and the reason naming the link, or ELOOP) when it may not be
// followed.
bool follow_link(const HELD_FOLDER &at, const std::string &name, const struct stat &link, WALK &walk, fs::path &next)
{
    const std::string link_path = (at.path() / name).string();
    struct stat folder;
    if (::fstat(at.fd(), &folder) != 0)
    {
        // Nothing of the folder is known: the reason says only that.
        walk.error = errno;
        walk.reason = "the link \"" + link_path + "\" (uid " + std::to_string(link.st_uid) +
                      ") lies in a folder that cannot be looked at";
        return false;
    }
    const std::string why = link_refusal(link.st_uid, folder.st_uid, folder.st_mode, ::geteuid());
    if (!why.empty())
    {
        walk.error = EPERM;
        walk.reason = "the link \"" + link_path + "\" " + why;
        return false;
    }
    if (++walk.hops > MAX_LINK_HOPS)
    {
        walk.error = ELOOP;
        walk.reason = "the links at \"" + walk.given.string() + "\" form a loop";
        return false;
    }
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(at.fd(), name.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) == text.size())
        return walk_failed(walk, n < 0 ? errno : ENAMETOOLONG);
    text.resize(static_cast<size_t>(n));
    next = text;
    return true;
}

// Moves at along the folders that names names (relative to at, or absolute),
// following each link on the way by the rule. A relative link is taken from
// its own folder.
bool walk_folders(HELD_FOLDER &at, const fs::path &names, WALK &walk)
{
    if (names.is_absolute() && !at.open_root())
        return walk_failed(walk, errno);
    for (const fs::path &part : names.relative_path())
    {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
        {
            if (!at.leave())
                return walk_failed(walk, errno);
            continue;
        }
        struct stat st;
        if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT || !walk.make)
                return walk_failed(walk, errno);
            // Made in the folder just checked; another run may make it first.
            if (::mkdirat(at.fd(), name.c_str(), 0777) != 0 && errno != EEXIST)
                return walk_failed(walk, errno);
            if (const int error = sync_folder_at(at.fd(), ".", at.path().string()))
                return walk_failed(walk, error);
            if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return walk_failed(walk, errno);
        }
        if (S_ISLNK(st.st_mode))
        {
            fs::path next;
            if (!follow_link(at, name, st, walk, next) || !walk_folders(at, next, walk))
                return false;
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return walk_failed(walk, ENOTDIR);
        if (!at.enter(name))
            return walk_failed(walk, errno);
    }
    return true;
}

// Where a write of path lands: the folder it lies in, held, and its name
// there: path's own name when nothing is there, or the regular file that
// the chain of links at path ends in.
struct LANDING
{
    HELD_FOLDER folder;
    std::string name;
    bool exists = false;
    mode_t mode = 0;
    gid_t group = 0;
    fs::path file() const { return folder.path() / name; }
};

// False with walk's errno, and a reason for messages, when path leads to no
// regular file it may replace.
bool find_landing(const fs::path &path, FIO_LINK_AT_TARGET links, LANDING &out, WALK &walk)
{
    HELD_FOLDER &at = out.folder;
    if (!walk_folders(at, path.parent_path(), walk))
        return false;
    std::string name = path.filename().string();
    bool linked = false; // whether a link led to name
    for (;;)
    {
        struct stat st;
        if (::fstatat(at.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            walk.error = errno;
            if (walk.error == ENOENT && !linked)
            {
                out.name = name;
                return true;
            }
            if (walk.error == ENOENT)
                walk.reason = "the link leads to \"" + (at.path() / name).string() + "\", which does not exist";
            return false;
        }
        if (S_ISLNK(st.st_mode) && links == FIO_LINK_AT_TARGET::REPLACE && !linked)
        {
            out.name = name;
            return true;
        }
        if (S_ISLNK(st.st_mode))
        {
            fs::path next;
            if (!follow_link(at, name, st, walk, next))
                return false;
            const fs::path leads_to = fio_simplified_path(next.is_absolute() ? next : at.path() / next);
            if (!walk_folders(at, next.parent_path(), walk))
            {
                if (walk.error == ENOENT && walk.reason.empty())
                    walk.reason = "the link leads to \"" + leads_to.string() + "\", which does not exist";
                return false;
            }
            name = next.filename().string();
            linked = true;
            if (name.empty() || name == "." || name == "..")
            {
                walk.error = EISDIR;
                walk.reason = "the link leads to \"" + leads_to.string() + "\", which is not a regular file";
                return false;
            }
            continue;
        }
        if (!S_ISREG(st.st_mode))
        {
            // A folder at the name itself: the system's own words say it.
            walk.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            if (linked)
                walk.reason = "the link leads to \"" + (at.path() / name).string() + "\", which is not a regular file";
            else if (walk.error != EISDIR)
                walk.reason = "not a regular file";
            return false;
        }
        out.name = name;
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
// left in the folder held by folder: regular files of our user, older than
// a live write's unlocked moment, that no writer holds locked. Anything in
// doubt stays.
void remove_leftovers(int folder, const std::string &stem)
{
    const int list = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = list >= 0 ? ::fdopendir(list) : nullptr;
    if (entries == nullptr)
    {
        if (list >= 0)
            ::close(list);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const struct dirent *entry = ::readdir(entries))
    {
        const char *name = entry->d_name;
        if (!is_temp_name(name, stem))
            continue;
        struct stat st;
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < FIO_REPLACING_LEFTOVER_AGE_SECONDS)
            continue;
        // A leftover may have been given a mode without read access.
        int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fd = ::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held;
        if (::fstat(fd, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, name, 0);
        ::close(fd);
    }
    ::closedir(entries);
}

} // namespace

int fio_sync_folder(const std::string &folder) { return sync_folder_at(AT_FDCWD, folder.c_str(), folder); }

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
    m_path = fio_simplified_path(full).string();
    m_links = links;
    LANDING landing;
    WALK walk;
    walk.given = full;
    if (!find_landing(full, links, landing, walk))
    {
        m_reason = walk.reason;
        fail(walk.error);
        return false;
    }
    m_target = landing.file().string();
    m_name = landing.name;
    m_mode = landing.exists ? landing.mode : (0666u & ~process_umask());
    m_keep_group = landing.exists;
    m_group = landing.group;

    // Everything from here on is done in the folder the walk checked,
    // through its descriptor, never by its path again.
    const fs::path folder = landing.folder.path();
    m_folder = landing.folder.release();
    const std::string stem = m_name.substr(0, MAX_TEMP_STEM);
    remove_leftovers(m_folder, stem);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string temp = stem + std::string(TEMP_MARK) + unique_suffix();
        const int fd = ::openat(m_folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            // Held until the close: a later write takes only an unlocked
            // temporary file for a killed write's. A file system without
            // locks leaves it unlocked, and such files are never taken.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_temp_name = temp;
            m_temp = (folder / temp).string();
            return true;
        }
        if (errno != EEXIST)
        {
            fail(errno);
            discard();
            return false;
        }
    }
    fail(EEXIST);
    discard();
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

namespace
{
// The set that gathers each thread's replacing writes, by thread; a thread
// none gathers for has no entry. Set and reset only by FIO_REPLACING_SET,
// whose life bounds its entry.
std::mutex s_gathering_mutex;
std::map<std::thread::id, FIO_REPLACING_SET *> s_gathering;

FIO_REPLACING_SET *gathering_set()
{
    const std::lock_guard<std::mutex> hold(s_gathering_mutex);
    const auto found = s_gathering.find(std::this_thread::get_id());
    return found == s_gathering.end() ? nullptr : found->second;
}

void set_gathering_set(FIO_REPLACING_SET *set)
{
    const std::lock_guard<std::mutex> hold(s_gathering_mutex);
    if (set == nullptr)
        s_gathering.erase(std::this_thread::get_id());
    else
        s_gathering[std::this_thread::get_id()] = set;
}
} // namespace

bool FIO_REPLACING_FILE::commit()
{
    if (!prepare())
        return false;
    FIO_REPLACING_SET *const set = m_links == FIO_LINK_AT_TARGET::FOLLOW ? gathering_set() : nullptr;
    if (set != nullptr)
    {
        set->take(*this);
        return true;
    }
    return rename_into_place() && finish(true);
}

bool FIO_REPLACING_FILE::prepare()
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
    if (m_error != 0)
    {
        discard();
        return false;
    }
    return true;
}

bool FIO_REPLACING_FILE::rename_into_place()
{
    run_hook(FIO_REPLACING_POINT::BEFORE_RENAME, m_temp);
    // Renamed while still open, so still locked: a complete temporary file
    // is never taken for a leftover before it is in place.
    if (::renameat(m_folder, m_temp_name.c_str(), m_folder, m_name.c_str()) != 0)
    {
        fail(errno);
        discard();
        return false;
    }
    m_temp.clear();
    m_temp_name.clear();
    return true;
}

bool FIO_REPLACING_FILE::finish(bool sync_folder)
{
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0)
        fail(errno);
    if (sync_folder)
    {
        if (const int error = sync_folder_at(m_folder, ".", fs::path(m_target).parent_path().string()))
            fail(error);
    }
    discard();
    return m_error == 0;
}

bool FIO_REPLACING_FILE::target_still_takes()
{
    struct stat st;
    if (::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        if (errno == ENOENT)
            return true;
        fail(errno);
        return false;
    }
    if (S_ISREG(st.st_mode))
        return true;
    // As the walk says it of a name it meets so.
    fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (!S_ISDIR(st.st_mode))
        m_reason = "not a regular file";
    return false;
}

void FIO_REPLACING_FILE::take_from(FIO_REPLACING_FILE &other)
{
    discard();
    m_fd = std::exchange(other.m_fd, -1);
    m_folder = std::exchange(other.m_folder, -1);
    m_error = other.m_error;
    m_links = other.m_links;
    m_mode = other.m_mode;
    m_keep_group = other.m_keep_group;
    m_group = other.m_group;
    m_path = other.m_path;
    m_target = other.m_target;
    m_name = other.m_name;
    m_temp = std::exchange(other.m_temp, std::string());
    m_temp_name = std::exchange(other.m_temp_name, std::string());
    m_reason = other.m_reason;
}

void FIO_REPLACING_FILE::discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp_name.empty())
        ::unlinkat(m_folder, m_temp_name.c_str(), 0);
    m_temp.clear();
    m_temp_name.clear();
    if (m_folder >= 0)
    {
        ::close(m_folder);
        m_folder = -1;
    }
}

std::string FIO_REPLACING_FILE::reason() const
{
    return !m_reason.empty() ? m_reason : std::string(std::strerror(m_error != 0 ? m_error : EIO));
}

std::string FIO_REPLACING_FILE::error_text() const { return m_path + ": " + reason(); }

bool fio_link_may_be_followed(unsigned link_owner, unsigned folder_owner, unsigned folder_mode, unsigned user)
{
    return link_refusal(link_owner, folder_owner, folder_mode, user).empty();
}

std::string fio_replacing_target(const std::string &path, std::string *reason)
{
    const fs::path full = absolute_file(path);
    LANDING landing;
    WALK walk;
    walk.given = full;
    if (!full.empty() && full.has_filename() && find_landing(full, FIO_LINK_AT_TARGET::FOLLOW, landing, walk))
        return landing.file().string();
    if (reason)
        *reason = !walk.reason.empty() ? walk.reason
                                       : std::string(std::strerror(walk.error != 0 ? walk.error : EINVAL));
    return std::string();
}

bool FIO_CHECKED_FOLDER::open(const FIO_PATH &folder, bool make)
{
    close();
    const fs::path full = absolute_file(folder.fullpath());
    HELD_FOLDER at;
    WALK walk;
    walk.given = full;
    walk.make = make;
    if (full.empty())
        walk.error = EINVAL;
    else
        walk_folders(at, full, walk);
    m_error = walk.error;
    m_reason = walk.reason;
    if (m_error != 0)
        return false;
    m_path = at.path().string();
    m_fd = at.release();
    return true;
}

void FIO_CHECKED_FOLDER::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

std::string FIO_CHECKED_FOLDER::reason() const
{
    if (m_error == 0)
        return std::string();
    return !m_reason.empty() ? m_reason : std::string(std::strerror(m_error));
}

std::string fio_logical_current_folder()
{
    std::error_code ec;
    const fs::path physical = fs::current_path(ec);
    const char *pwd = std::getenv("PWD");
    struct stat logical;
    struct stat here;
    if (pwd != nullptr && fs::path(pwd).is_absolute() && ::stat(pwd, &logical) == 0 && ::stat(".", &here) == 0 &&
        logical.st_dev == here.st_dev && logical.st_ino == here.st_ino)
        return pwd;
    return ec ? std::string() : physical.string();
}

bool fio_project_folder_allowed(const std::string &folder, std::string *reason)
{
    fs::path path(folder.empty() ? "." : folder);
    if (path.is_relative())
        path = fs::path(fio_logical_current_folder()) / path;
    FIO_CHECKED_FOLDER at;
    if (at.open(FIO_PATH(path)) || at.link_reason().empty())
        return true;
    if (reason)
        *reason = at.link_reason();
    return false;
}

bool fio_make_folder(const FIO_PATH &folder, int *error, std::string *reason)
{
    FIO_CHECKED_FOLDER at;
    const bool made = at.open(folder, true);
    if (error)
        *error = at.error();
    if (reason)
        *reason = at.reason();
    return made;
}

bool fio_append_file(const FIO_PATH &path, std::string_view bytes, int *error)
{
    const fs::path full = absolute_file(path.fullpath());
    HELD_FOLDER folder;
    WALK walk;
    walk.given = full;
    int failure = 0;
    int fd = -1;
    if (full.empty() || !full.has_filename())
        failure = EINVAL;
    else if (!walk_folders(folder, full.parent_path(), walk))
        failure = walk.error;
    else
    {
        // O_NONBLOCK: a FIFO at the path is refused below, never waited on.
        fd = ::openat(folder.fd(), full.filename().c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0)
            failure = errno;
    }
    struct stat st;
    if (failure == 0 && ::fstat(fd, &st) != 0)
        failure = errno;
    else if (failure == 0 && !S_ISREG(st.st_mode))
        failure = EINVAL;
    size_t done = 0;
    while (failure == 0 && done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0 && failure == 0)
        failure = errno;
    if (error)
        *error = failure;
    return failure == 0;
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

// ---- FIO_REPLACING_SET -------------------------------------------------------

FIO_REPLACING_SET::FIO_REPLACING_SET() : m_outer(gathering_set()) { set_gathering_set(this); }

FIO_REPLACING_SET::~FIO_REPLACING_SET() { discard(); }

void FIO_REPLACING_SET::stop_gathering()
{
    if (!m_gathering)
        return;
    m_gathering = false;
    // Sets end in the order they began; a set ending out of turn leaves the
    // thread's current one as it is.
    if (gathering_set() != this)
        return;
    FIO_REPLACING_SET *outer = m_outer;
    while (outer != nullptr && !outer->m_gathering)
        outer = outer->m_outer;
    set_gathering_set(outer);
}

void FIO_REPLACING_SET::take(FIO_REPLACING_FILE &file)
{
    auto held = std::make_unique<FIO_REPLACING_FILE>();
    held->take_from(file);
    // A later write of a file replaces the earlier one, as it would have on
    // the disk; the earlier temporary file goes with it.
    for (std::unique_ptr<FIO_REPLACING_FILE> &earlier : m_files)
    {
        if (earlier->m_target == held->m_target)
        {
            earlier = std::move(held);
            return;
        }
    }
    m_files.push_back(std::move(held));
}

bool FIO_REPLACING_SET::fail(const FIO_REPLACING_FILE &file, int error, const std::string &reason)
{
    m_failed_path = file.m_path;
    m_error = error != 0 ? error : EIO;
    m_reason = reason;
    discard();
    return false;
}

bool FIO_REPLACING_SET::commit()
{
    stop_gathering();
    m_failed_path.clear();
    m_error = 0;
    m_reason.clear();
    if (m_outer != nullptr && m_outer->m_gathering)
    {
        for (std::unique_ptr<FIO_REPLACING_FILE> &file : m_files)
            m_outer->take(*file);
        m_files.clear();
        return true;
    }
    // Every name once more before the first rename: one that a folder or
    // anything but a regular file took since its write refuses the set.
    for (const std::unique_ptr<FIO_REPLACING_FILE> &file : m_files)
    {
        if (!file->target_still_takes())
            return fail(*file, file->error(), file->reason());
    }
    std::vector<std::unique_ptr<FIO_REPLACING_FILE>> renamed;
    for (std::unique_ptr<FIO_REPLACING_FILE> &file : m_files)
    {
        if (!file->rename_into_place())
        {
            m_failed_path = file->m_path;
            m_error = file->error();
            m_reason = file->reason();
            break;
        }
        renamed.push_back(std::move(file));
    }
    // The files not renamed go; those renamed are closed, and each of their
    // folders synced once, after all its renames.
    m_files.clear();
    std::vector<std::string> folders;
    for (const std::unique_ptr<FIO_REPLACING_FILE> &file : renamed)
    {
        const std::string folder = fs::path(file->m_target).parent_path().string();
        const bool first = std::find(folders.begin(), folders.end(), folder) == folders.end();
        if (first)
            folders.push_back(folder);
        if (!file->finish(first) && m_error == 0)
        {
            m_failed_path = file->m_path;
            m_error = file->error();
            m_reason = file->reason();
        }
    }
    return m_error == 0;
}

void FIO_REPLACING_SET::discard()
{
    stop_gathering();
    m_files.clear();
}

std::vector<std::string> FIO_REPLACING_SET::paths() const
{
    std::vector<std::string> paths;
    for (const std::unique_ptr<FIO_REPLACING_FILE> &file : m_files)
        paths.push_back(file->m_path);
    return paths;
}

std::string FIO_REPLACING_SET::reason() const
{
    return !m_reason.empty() ? m_reason : std::string(std::strerror(m_error != 0 ? m_error : EIO));
}

std::string fio_replacing_reading_path(const std::string &path)
{
    const FIO_REPLACING_SET *const gathering = path.empty() ? nullptr : gathering_set();
    if (gathering == nullptr)
        return path;
    const std::string full = absolute_file(path).string();
    for (const FIO_REPLACING_SET *set = gathering; set != nullptr; set = set->m_outer)
    {
        for (const std::unique_ptr<FIO_REPLACING_FILE> &file : set->m_files)
        {
            if (file->path() == full || file->target_path() == full)
                return file->temp_path();
        }
    }
    return path;
}
