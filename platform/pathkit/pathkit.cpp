/*
 * Edits narrow paths as values and carries out the file operations built on them: tests, creation,
 * copying, removal, wildcard searches and whole-file replacement. The path methods change or read
 * m_path as text, except where a relative path is made absolute or a ".." has to be checked
 * against the disk. The file operations mostly take errors through std::error_code or errno and
 * turn them into a bool or a status. Creating or touching a file first opens the parent through
 * FIO_CHECKED_FOLDER, then works on the bare name relative to that descriptor. Copies and
 * whole-file writes go through FIO_REPLACING_FILE and need its commit to take effect. Two pieces
 * of state are process-wide, each behind its own mutex: the before-create hook and the table of
 * running searches.
 */
#include "pathkit/pathkit.h"
#include "pathkit/fio_input.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// ---- FIO_PATH -------------------------------------------------------------
std::string FIO_PATH::extension() const
{
    std::string e = m_path.extension().string();
    // std::filesystem keeps the dot in the extension and this accessor drops it: "a.tar.gz" gives
    // "gz". Both "a" and "a." give an empty string.
    return e.empty() ? e : e.substr(1);
}

// The last name of the path even when it ends in a separator: "a/b/" has an empty filename, so the
// step to the parent "a/b" gives "b". The root has no name and gives an empty string.
std::string FIO_PATH::tail() const
{
    fs::path p = m_path;
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
    {
        p = p.parent_path();
    }
    return p.filename().string();
}

// The result is either empty or ends in "/", so a file name can be added to it directly: "a/b.txt"
// gives "a/", "b.txt" gives "", and "/b" gives "/" without a second slash.
std::string FIO_PATH::directory() const
{
    if (!m_path.has_parent_path())
    {
        return std::string();
    }
    std::string d = m_path.parent_path().string();
    if (d.empty() || d.back() != '/')
    {
        d += '/';
    }
    return d;
}

std::string FIO_PATH::full_directory() const
{
    // The work is done on a copy because become_absolute changes the object it is called on.
    FIO_PATH abs(*this);
    abs.become_absolute();
    return abs.directory();
}

FIO_PATH FIO_PATH::no_extension() const
{
    FIO_PATH p(*this);
    p.m_path.replace_extension();
    return p;
}

FIO_PATH &FIO_PATH::filename(const std::string &name)
{
    if (name.empty())
    {
        // An empty name leaves only the folder, with its separator: "a/b.txt" becomes "a/". A path
        // that already ends in a separator stays as it is.
        m_path = m_path.has_filename() ? m_path.parent_path() / "" : m_path;
    }
    else
    {
        m_path.replace_filename(name);
    }
    return *this;
}

FIO_PATH &FIO_PATH::base(const std::string &name)
{
    // The extension has to be read before the name is replaced. With "c.d" as the new base,
    // "a/b.txt" becomes "a/c.d.txt": a dot in the new base is not taken for an extension.
    std::string ext = m_path.extension().string();
    m_path.replace_filename(name + ext);
    return *this;
}

FIO_PATH &FIO_PATH::extension(const std::string &ext)
{
    if (ext.empty())
    {
        m_path.replace_extension();
    }
    else
    {
        // The extension may be given with or without its dot; "rpt" and ".rpt" lead to the same
        // path.
        m_path.replace_extension(ext.front() == '.' ? ext : "." + ext);
    }
    return *this;
}

// Sets a two-part extension: "tar" with "gz" or ".gz" gives "tar.gz". The dot of the second part
// is removed first so that the join does not double it. An empty second part leaves just the
// first.
FIO_PATH &FIO_PATH::extension(const std::string &first, const std::string &second)
{
    std::string s = second;
    if (!s.empty() && s.front() == '.')
    {
        s.erase(0, 1);
    }
    return extension(s.empty() ? first : first + "." + s);
}

FIO_PATH &FIO_PATH::directory(const std::string &dir)
{
    // The name is saved before m_path is overwritten. An empty dir leaves the bare name.
    fs::path name = m_path.filename();
    m_path = fs::path(dir) / name;
    return *this;
}

FIO_PATH &FIO_PATH::append(const std::string &component)
{
    // By the rules of operator/=, an absolute component replaces the whole path: "a" with "/b"
    // gives "/b", not "a/b".
    m_path /= component;
    return *this;
}

FIO_PATH &FIO_PATH::become_absolute(const std::string &base_dir)
{
    // An already absolute path is returned untouched, so its "." and ".." parts remain; the
    // simplification below applies to paths that were relative.
    if (m_path.is_absolute())
    {
        return *this;
    }
    fs::path base = base_dir.empty() ? fs::current_path() : fs::path(base_dir);
    // A relative base is itself taken from the current directory, so the result is absolute for
    // any base_dir.
    if (!base.is_absolute())
    {
        base = fs::current_path() / base;
    }
    m_path = fio_simplified_path(base / m_path);
    return *this;
}

FIO_PATH &FIO_PATH::become_simplified()
{
    if (!m_path.empty())
    {
        m_path = fio_simplified_path(m_path);
    }
    return *this;
}

// Removes "." and resolves ".." without changing which file the path leads to. When a name is a
// symbolic link, the system goes to the link's target before it applies the "..", so cancelling
// the pair as text could name another file. For "/a/x/../b" the result is "/a/b" when x is a plain
// folder, but the path keeps "x/.." when x is a link. The answer therefore depends on the disk at
// the time of the call.
fs::path fio_simplified_path(const fs::path &path)
{
    std::vector<fs::path> kept; // the names after the root
    bool link_kept = false;
    for (const fs::path &part : path.relative_path())
    {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        // A ".." can cancel only a real name. After another ".." it is kept, so "../../x" stays
        // whole, and so does every ".." that directly follows one kept because of a link.
        if (name == ".." && !kept.empty() && kept.back() != "..")
        {
            // The prefix up to the name in question is rebuilt from the root, since lstat needs
            // the full way to it.
            fs::path at = path.root_path();
            for (const fs::path &k : kept)
                at /= k;
            struct stat st;
            // lstat looks at the name itself where stat would follow the link. A name that cannot
            // be examined, such as one that does not exist yet, is treated as no link and
            // cancelled as text.
            if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            {
                kept.pop_back();
                continue;
            }
            link_kept = true;
        }
        else if (name == ".." && kept.empty() && path.has_root_directory())
            continue; // "/.." is "/"
        kept.push_back(part);
    }
    // Without a link before a "..", the lexical form is the system's.
    if (!link_kept)
        return path.lexically_normal();
    fs::path out = path.root_path();
    for (const fs::path &k : kept)
        out /= k;
    const std::string last = path.filename().string();
    if (last.empty() || last == "." || last == "..")
        out /= ""; // names a folder, as the lexical form keeps it
    return out;
}

std::string FIO_PATH::relative(const std::string &base_dir) const
{
    // Compares the two paths as text and does not touch the disk: "/a/b/c" against "/a/d" gives
    // "../b/c". The result is empty when one path is absolute and the other is not.
    return m_path.lexically_relative(fs::path(base_dir)).string();
}

// ---- extension types -----------------------------------------------------
std::string FIO_EXTENSION_TYPE_INFO::get_extension_string(int type)
{
    switch (type)
    {
    case FIO_EXTENSION_TYPE_SETTINGS:
        return ".ksf";
    case FIO_EXTENSION_TYPE_PROJECT:
        return ".kpf";
    // Both report types share one extension, so the type cannot be recovered from the string.
    case FIO_EXTENSION_TYPE_REPORT:
    case FIO_EXTENSION_TYPE_TOOL_REPORT:
        return ".rpt";
    case FIO_EXTENSION_TYPE_TOOL_SUMMARY:
        return ".summary";
    case FIO_EXTENSION_TYPE_PIN_OUT:
        return ".pin";
    default:
        return std::string();
    }
}

// ---- FIO_FILE_SYSTEM -------------------------------------------------------
bool FIO_FILE_SYSTEM::exists(const FIO_PATH &path)
{
    std::error_code ec;
    // The error_code overload returns false where the other would throw. Links are followed, so a
    // link whose target is gone does not exist here.
    return !path.empty() && fs::exists(path.std_path(), ec);
}

bool FIO_FILE_SYSTEM::is_directory(const FIO_PATH &path)
{
    std::error_code ec;
    return fs::is_directory(path.std_path(), ec);
}

bool FIO_FILE_SYSTEM::is_regular_file(const FIO_PATH &path)
{
    std::error_code ec;
    return fs::is_regular_file(path.std_path(), ec);
}

FIO_FILE_STATUS FIO_FILE_SYSTEM::status(const FIO_PATH &path)
{
    std::error_code ec;
    fs::file_status st = fs::status(path.std_path(), ec);
    switch (st.type())
    {
    case fs::file_type::regular:
        return FIO_FILE_STATUS_REGULAR;
    case fs::file_type::directory:
        return FIO_FILE_STATUS_DIRECTORY;
    case fs::file_type::not_found:
    // fs::status returns none when it fails for a reason other than a missing file, so a path that
    // cannot be examined is also reported as not found.
    case fs::file_type::none:
        return FIO_FILE_STATUS_NOT_FOUND;
    default:
        return FIO_FILE_STATUS_OTHER;
    }
}

bool FIO_FILE_SYSTEM::create(const FIO_PATH &path) { return fio_make_folder(path); }

namespace
{
// The absolute form of path, and its name: a path that ends in a separator
// names its last folder.
fs::path absolute_named(const FIO_PATH &path)
{
    // On failure fs::absolute returns an empty path here, which the callers test for before they
    // use the name.
    std::error_code ec;
    // ".." stays for the walk to take as the system does.
    fs::path full = fs::absolute(path.std_path(), ec);
    // Trailing separators and "." parts are peeled off one at a time: "/a/b/./" goes to "/a/b/."
    // and then to "/a/b". The has_relative_path test ends the loop at the root, whose parent is
    // itself.
    while (full.has_relative_path() && (!full.has_filename() || full.filename() == "."))
        full = full.parent_path();
    return full;
}
} // namespace

bool FIO_FILE_SYSTEM::touch(const FIO_PATH &path)
{
    // In the folder its path leads to as the replacing writer walks it, and
    // never through a link at the name: the time or the new empty file
    // would land wherever it points.
    const fs::path full = absolute_named(path);
    FIO_CHECKED_FOLDER folder;
    if (full.empty() || !folder.open(FIO_PATH(full.parent_path())))
        return false;
    const std::string name = full.filename().string();
    struct stat st;
    // The lookup is relative to the open folder descriptor, so replacing a folder higher up in the
    // path after the open does not redirect it.
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        if (S_ISLNK(st.st_mode))
            return false;
        // Only the modification time changes; the access time stays.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        return ::utimensat(folder.fd(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // O_EXCL makes the call fail if something has taken the name since fstatat found it free. The
    // mode 0666 is narrowed by the process umask.
    const int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    return ::close(fd) == 0;
}

namespace
{
// A local static is built on first use, and safely across threads, so the mutex is ready even for
// a caller that runs during static initialization. The hook below is held the same way and is read
// or written only under this mutex.
std::mutex &before_create_mutex()
{
    static std::mutex mutex;
    return mutex;
}
std::function<void(const FIO_PATH &)> &before_create_hook()
{
    static std::function<void(const FIO_PATH &)> hook;
    return hook;
}
bool is_link(const fs::path &path)
{
    std::error_code ec;
    // symlink_status does not follow the link. A path that cannot be examined counts as no link.
    return fs::is_symlink(fs::symlink_status(path, ec));
}
} // namespace

void fio_set_before_create_hook(std::function<void(const FIO_PATH &)> hook)
{
    std::lock_guard<std::mutex> guard(before_create_mutex());
    // An empty function removes the hook, since create_new_file tests it before the call.
    before_create_hook() = std::move(hook);
}

bool FIO_FILE_SYSTEM::create_new_file(const FIO_PATH &path, int *error)
{
    // The hook is copied under the lock and called after the lock is released. A hook may
    // therefore set another hook or create a file itself without deadlock, and one that was just
    // replaced may still run once in another thread.
    std::function<void(const FIO_PATH &)> hook;
    {
        std::lock_guard<std::mutex> guard(before_create_mutex());
        hook = before_create_hook();
    }
    if (hook)
    {
        hook(path);
    }
    // Made in the folder its path leads to as the replacing writer walks it.
    const fs::path full = absolute_named(path);
    FIO_CHECKED_FOLDER folder;
    if (full.empty() || !folder.open(FIO_PATH(full.parent_path())))
    {
        if (error != nullptr)
        {
            *error = full.empty() ? EINVAL : folder.error();
        }
        return false;
    }
    // O_EXCL joins the test for the name and its creation in one step: of two callers racing for a
    // name, one gets the file and the other fails with EEXIST.
    const int fd =
        ::openat(folder.fd(), full.filename().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        if (error != nullptr)
        {
            *error = errno;
        }
        return false;
    }
    ::close(fd);
    if (error != nullptr)
    {
        *error = 0;
    }
    return true;
}

bool FIO_FILE_SYSTEM::can_write(const FIO_PATH &path)
{
    // access answers for the real user id, not the effective one, and fails for a file that does
    // not exist yet.
    return ::access(path.fullpath().c_str(), W_OK) == 0;
}

bool FIO_FILE_SYSTEM::copy(const FIO_PATH &from, const FIO_PATH &to, bool overwrite, bool keep_time)
{
    std::error_code ec;
    if (!fs::is_regular_file(from.std_path(), ec))
    {
        return false;
    }
    // Nothing is written through a link at the target: the copy would land
    // wherever the link points.
    fs::path target = to.std_path();
    if (is_link(target))
    {
        return false;
    }
    if (fs::is_directory(target, ec))
    {
        // A folder as target means a file of the source's name inside it. This new path has not
        // been tested yet, so the link check is repeated.
        target /= from.std_path().filename();
        if (is_link(target))
        {
            return false;
        }
    }
    // Two spellings of one file, or two hard links to it, need no copy and count as success. For a
    // missing target the call reports an error and returns false, and the copy goes on.
    if (fs::equivalent(from.std_path(), target, ec))
    {
        return true;
    }
    // Without overwrite, a target that exists is kept and the result is still true, so true does
    // not prove that the contents match.
    if (!overwrite && fs::exists(fs::symlink_status(target, ec)))
    {
        return true;
    }
    // Read through the opener of outside files (a regular file, taken in
    // pieces) and written whole or not at all: a copy that fails part way
    // leaves the target as it was, never a part of the source.
    FIO_INPUT_FILE in;
    FIO_REPLACING_FILE out;
    if (!in.open(from.fullpath(), FIO_COPY_MAX_BYTES) || !out.open(target.string()))
    {
        return false;
    }
    // Pieces of at most 65536 bytes are asked for, so the whole file is not held in this buffer.
    std::string piece;
    while (in.read_some(piece, size_t{1} << 16))
    {
        if (!out.write(piece))
        {
            return false;
        }
    }
    // The copy takes the source's mode before it is renamed into place.
    const fs::file_status source = fs::status(from.std_path(), ec);
    if (!ec)
    {
        // Only the nine permission bits are passed on; set-user-id, set-group-id and sticky are
        // masked off, so 04755 becomes 0755.
        out.set_mode(static_cast<unsigned>(source.permissions()) & 0777u);
    }
    // The loop above also ends when a read fails, so the reader's status must be tested before the
    // commit. Otherwise a shortened copy could replace the target.
    if (in.status() != FIO_INPUT_FILE::OK || !out.commit())
    {
        return false;
    }
    // The time is set after the commit, when the target name leads to the new file.
    if (keep_time)
    {
        fs::last_write_time(target, fs::last_write_time(from.std_path(), ec), ec);
    }
    return true;
}

// Copies a tree with an explicit stack of source and target folder pairs instead of recursion. A
// failure inside the tree clears ok but does not stop the rest, so false can mean a partly copied
// tree. Files that already exist follow the overwrite rule of copy.
bool FIO_FILE_SYSTEM::copy_dir(const FIO_PATH &from, const FIO_PATH &to, bool overwrite, bool keep_time)
{
    std::error_code ec;
    if (!fs::is_directory(from.std_path(), ec) || is_link(to.std_path()) || !create(to))
    {
        return false;
    }
    // Links inside the copied tree are copied as links, never followed: a
    // link to a folder above would otherwise copy without end.
    bool ok = true;
    std::vector<std::pair<fs::path, fs::path>> stack{{from.std_path(), to.std_path()}};
    while (!stack.empty())
    {
        // The pair is bound as a copy, so it stays valid after pop_back.
        const auto [src_dir, dst_dir] = stack.back();
        stack.pop_back();
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(src_dir, ec), end; !ec && it != end; it.increment(ec))
        {
            entries.push_back(*it);
        }
        // Entries read before the listing failed are still copied; ec is cleared so that the error
        // does not carry over to the next folder.
        if (ec)
        {
            ok = false;
            ec.clear();
        }
        for (const auto &e : entries)
        {
            const fs::path target = dst_dir / e.path().filename();
            std::error_code eec;
            // The link test has to come before is_directory, which follows links and would send a
            // link to a folder down the wrong branch.
            if (e.is_symlink(eec))
            {
                const fs::file_status present = fs::symlink_status(target, eec);
                if (fs::exists(present))
                {
                    // Kept as it is, like a file that may not be overwritten.
                    if (!overwrite)
                        continue;
                    // fs::remove would also delete an empty folder, so a folder in the link's
                    // place is ruled out first and reported as a failure.
                    if (fs::is_directory(present) || !fs::remove(target, eec))
                    {
                        ok = false;
                        continue;
                    }
                }
                fs::copy_symlink(e.path(), target, eec);
                ok = ok && !eec;
            }
            else if (e.is_directory(eec))
            {
                if (is_link(target) || !create(FIO_PATH(target)))
                {
                    ok = false;
                    continue;
                }
                stack.emplace_back(e.path(), target);
            }
            else
            {
                // copy stands to the left of && so that it still runs after an earlier failure has
                // made ok false.
                ok = copy(FIO_PATH(e.path()), FIO_PATH(target), overwrite, keep_time) && ok;
            }
        }
    }
    return ok;
}

bool FIO_FILE_SYSTEM::remove(const FIO_PATH &path)
{
    std::error_code ec;
    // fs::remove returns false without an error when nothing was there, so a missing file gives
    // false here and true in remove_if_exists. A link is removed itself, not its target, and a
    // folder must be empty.
    return fs::remove(path.std_path(), ec) && !ec;
}

bool FIO_FILE_SYSTEM::remove_if_exists(const FIO_PATH &path)
{
    std::error_code ec;
    fs::remove(path.std_path(), ec);
    return !ec;
}

bool FIO_FILE_SYSTEM::remove_recursively(const FIO_PATH &path)
{
    std::error_code ec;
    if (path.empty())
    {
        return false;
    }
    fs::remove_all(path.std_path(), ec);
    // A path that was already missing gives true, as what counts is that nothing is left.
    return !ec && !fs::exists(path.std_path(), ec);
}

bool FIO_FILE_SYSTEM::rename(const FIO_PATH &from, const FIO_PATH &to)
{
    std::error_code ec;
    // An existing file at the new name is replaced. A rename to another file system fails, as no
    // copy is attempted.
    fs::rename(from.std_path(), to.std_path(), ec);
    return !ec;
}

FIO_PATH FIO_FILE_SYSTEM::get_current_directory()
{
    std::error_code ec;
    return FIO_PATH(fs::current_path(ec));
}

bool FIO_FILE_SYSTEM::change_current_directory(const FIO_PATH &path)
{
    std::error_code ec;
    // The current directory belongs to the whole process, so this changes how other threads
    // resolve relative paths too.
    fs::current_path(path.std_path(), ec);
    return !ec;
}

// Each output may be null. The parts keep their punctuation: "/a/b.txt" gives "/a/", "b" and
// ".txt", which makepath can join again. The drive part is set to empty.
void FIO_FILE_SYSTEM::splitpath(const std::string &path, std::string *drive, std::string *dir, std::string *name,
                                std::string *ext)
{
    fs::path p(path);
    if (drive)
    {
        drive->clear();
    }
    if (dir)
    {
        *dir = FIO_PATH(p).directory();
    }
    if (name)
    {
        *name = p.stem().string();
    }
    if (ext)
    {
        *ext = p.extension().string();
    }
}

void FIO_FILE_SYSTEM::makepath(std::string &out, const char *drive, const char *dir, const char *name,
                               const char *ext)
{
    out = drive ? drive : "";
    if (dir && *dir)
    {
        out += dir;
        // A slash is added only after a given folder, so a bare name stays relative. The folder is
        // not empty at this point, which makes back() valid.
        if (out.back() != '/')
        {
            out += '/';
        }
    }
    if (name)
    {
        out += name;
    }
    if (ext && *ext)
    {
        if (*ext != '.')
        {
            out += '.';
        }
        out += ext;
    }
}

bool fio_wildcard_match(const std::string &pattern, const std::string &name)
{
    // Iterative match with one back-track point for the last "*".
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            mark = n;
        }
        else if (star != std::string::npos)
        {
            // After a mismatch the last "*" takes one more character and the match resumes behind
            // it. For "*ab" and "aab", the first try fails at the second "a"; mark moves from 0 to
            // 1, and "ab" then matches the rest.
            p = star + 1;
            n = ++mark;
        }
        else
        {
            return false;
        }
    }
    // With the name used up, remaining stars stand for nothing: "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

namespace
{
// Each handle leads to the full result list and the index of the record to return next. Handles
// count up from 1, so none equals the -1 that means failure.
struct FIND_STATE
{
    std::mutex mutex;
    intptr_t next_handle = 1;
    std::map<intptr_t, std::pair<std::vector<FIO_FIND_RECORD>, size_t>> searches;
};

FIND_STATE &find_state()
{
    static FIND_STATE s;
    return s;
}

std::vector<fs::directory_entry> sorted_entries(const fs::path &folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
    {
        entries.push_back(e);
    }
    // The system lists a folder in no fixed order; sorting by name makes searches and walks
    // repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
    return entries;
}
} // namespace

intptr_t FIO_FILE_SYSTEM::findfirst(const std::string &pattern, FIO_FIND_RECORD &record)
{
    fs::path p(pattern);
    // Wildcards work in the last part of the pattern only; the folder part is used as it stands.
    // Without a folder the current directory is searched.
    fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string name_pattern = p.filename().string();
    std::vector<FIO_FIND_RECORD> found;
    std::error_code ec;
    for (const auto &e : sorted_entries(folder))
    {
        std::string name = e.path().filename().string();
        if (fio_wildcard_match(name_pattern, name))
        {
            bool dir = e.is_directory(ec);
            found.push_back(FIO_FIND_RECORD{name, dir ? 0x10u : 0u, dir ? 0 : e.file_size(ec)});
        }
    }
    // Without a match no handle is registered, record stays unchanged and there is nothing to
    // close.
    if (found.empty())
    {
        return -1;
    }
    record = found.front();
    FIND_STATE &s = find_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    intptr_t h = s.next_handle++;
    // The position starts at 1 because record 0 has just been handed out.
    s.searches[h] = {std::move(found), 1};
    return h;
}

int FIO_FILE_SYSTEM::findnext(intptr_t handle, FIO_FIND_RECORD &record)
{
    FIND_STATE &s = find_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.searches.find(handle);
    // An unknown handle and a finished search both give -1 and leave record as it was. A finished
    // search keeps its list until findclose.
    if (it == s.searches.end() || it->second.second >= it->second.first.size())
    {
        return -1;
    }
    record = it->second.first[it->second.second++];
    return 0;
}

void FIO_FILE_SYSTEM::findclose(intptr_t handle)
{
    FIND_STATE &s = find_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.searches.erase(handle);
}

// Collects the matching entries in name order. Filters are plain endings, not patterns, and one
// that fits is enough; an empty list lets all names pass. Folders are returned with a trailing
// separator, and files without.
std::vector<FIO_PATH> FIO_FIND::find_all(const FIO_PATH &folder, const std::string &pattern,
                                         const std::vector<std::string> &filters, bool include_dirs, bool recursive)
{
    std::vector<FIO_PATH> out;
    std::error_code ec;
    for (const auto &e : sorted_entries(folder.std_path()))
    {
        std::string name = e.path().filename().string();
        bool dir = e.is_directory(ec);
        bool filtered = filters.empty() || std::any_of(filters.begin(), filters.end(), [&](const std::string &f) {
                            // The length test must come first, because the subtraction would wrap
                            // for a filter longer than the name. For "top.rpt" and ".rpt" the
                            // comparison starts at 7 - 4 = 3.
                            return name.size() >= f.size() && name.compare(name.size() - f.size(), f.size(), f) == 0;
                        });
        if (fio_wildcard_match(pattern, name) && filtered && (!dir || include_dirs))
        {
            out.emplace_back(dir ? e.path() / "" : e.path());
        }
        // The descent does not depend on the match above, so files are found in subfolders whose
        // own names fit neither pattern nor filters.
        if (dir && recursive)
        {
            auto sub = find_all(FIO_PATH(e.path()), pattern, filters, include_dirs, recursive);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

FIO_RECURSIVE_DIRECTORY_ITERATOR::FIO_RECURSIVE_DIRECTORY_ITERATOR(const FIO_PATH &root)
{
    std::error_code ec;
    // Depth-first, each folder's entries in name order.
    std::function<void(const fs::path &)> walk = [&](const fs::path &folder) {
        for (const auto &e : sorted_entries(folder))
        {
            // The constructor collects the whole tree, so later changes on disk do not show. A
            // folder comes before its contents, and the root itself is not listed.
            m_entries.emplace_back(e.path());
            // A link to a folder is listed but not entered, so a link back to a parent cannot make
            // the walk endless.
            if (e.is_directory(ec) && !e.is_symlink(ec))
            {
                walk(e.path());
            }
        }
    };
    walk(root.std_path());
}

// The backslash is refused along with "/". The explicit length 3 is needed to include the NUL in
// the set, since a string_view built from the bare literal would end before it.
bool fio_is_plain_file_name(const std::string &name)
{
    // A NUL would end the name the system sees early ("a\0b" opens "a").
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// Returns the length in bytes, 1 to 4, of the sequence that starts at i, or 0 when it is not valid
// UTF-8. The index must lie inside the text, as the first byte is read without a test.
size_t fio_utf8_sequence_length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint32_t low = 0;
    uint32_t value = 0;
    // The leads 0xC0 and 0xC1 are left out because they could only encode values that fit in one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        low = 0x80;
        value = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = 0x800;
        value = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = 0x10000;
        value = lead & 0x07u;
    }
    else
    {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // in range.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        // Each following byte adds six bits: for C3 A9 the value goes from 3 to (3 << 6) | 0x29 =
        // 0xE9.
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    // Refuses values with a shorter encoding, surrogates and values past the Unicode range: E0 80
    // 80 gives 0, below 0x800; ED A0 80 gives 0xD800; F4 90 80 80 gives 0x110000.
    if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

bool fio_write_file_replacing(const FIO_PATH &path, std::string_view bytes, FIO_WRITE_FAILURE *failure,
                              FIO_LINK_AT_TARGET links)
{
    FIO_REPLACING_FILE file;
    // The chain stops at the first step that fails, so the error and reason read below belong to
    // that step.
    const bool ok = file.open(path.fullpath(), links) && file.write(bytes) && file.commit();
    // Success resets the caller's record, so nothing from an earlier failure stays in it.
    if (failure)
        *failure = ok ? FIO_WRITE_FAILURE{} : FIO_WRITE_FAILURE{file.error(), file.reason()};
    return ok;
}

std::string fio_revision_file_name(const std::string &revision, const std::string &extension)
{
    // The revision becomes a file name, so one that holds a separator or is ".." is refused; the
    // empty result is the sign of that.
    if (!fio_is_plain_file_name(revision))
        return std::string();
    // The extension is expected without its dot: "top" and "rpt" give "top.rpt".
    return extension.empty() ? revision : revision + "." + extension;
}
