/*
 * Backs the tests with temporary folders, staged failures, forked helper processes and readers of
 * posted messages. Most of the types act through scope: the constructor changes something outside
 * the object, such as a folder, TMPDIR, a signal handler, a file size limit or a lock, and the
 * destructor undoes it or cleans up. The folder types share a naming rule, since the binary's
 * folder tells its own tests' leftovers from those of other processes by the process number in
 * each name. The message helpers only read what the message system has recorded and turn it into
 * plain lines to compare.
 */
#include "kvtest.h"

#include "reportstore/rdb_table.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <algorithm>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_ip_xact.h"
#include "modelstore/kdb_locks.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

namespace kvtest
{
TEMP_DIR::TEMP_DIR()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process number separates test processes, the counter separates folders within one
    // process, and the random number avoids a folder left by an ended process whose number was
    // reused. BINARY_TEMP_DIR::remove relies on the "kvtest_<pid>_" start, so change both
    // together.
    m_path = std::filesystem::temp_directory_path() /
             ("kvtest_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
}

namespace
{
// Whether path is the folder or a name below it.
bool lies_in(const std::string &path, const std::string &folder)
{
    // The comparison is on text alone, with no links or ".." resolved. The character after the
    // prefix must be "/", so "/tmp/a/x" lies in "/tmp/a" but "/tmp/ab" does not; an empty path
    // lies in no named folder.
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The process's project, output and database folders that a test placed in
// its temporary folder are forgotten when the folder goes: a later test
// would make them again (a report's lock, a flow's records) outside any
// folder of its own.
void forget_process_folders_in(const std::filesystem::path &folder)
{
    struct PROCESS_FOLDER
    {
        std::string (*get)();
        void (*set)(const std::string &);
    };
    const PROCESS_FOLDER folders[] = {
        {gen_get_project_dir_path, gen_set_project_dir_path},
        {gen_get_project_output_directory, gen_set_project_output_directory},
        {gen_get_db_dir_path, gen_set_db_dir_path},
        {gen_get_db_dir_full_name, gen_set_db_dir_full_name},
    };
    for (const PROCESS_FOLDER &f : folders)
    {
        if (lies_in(f.get(), folder.string()))
            f.set("");
    }
}
} // namespace

TEMP_DIR::~TEMP_DIR()
{
    forget_process_folders_in(m_path);
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

BINARY_TEMP_DIR::BINARY_TEMP_DIR()
{
    std::random_device rd;
    // The path is worked out before TMPDIR is set below; from then on temp_directory_path()
    // answers this folder, which is how each later TEMP_DIR comes to lie inside it.
    m_path = std::filesystem::temp_directory_path() /
             ("kvtest_binary_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    std::filesystem::create_directory(m_path);
    // Other users a test acts as reach the folders made in it.
    std::filesystem::permissions(m_path, std::filesystem::perms(0755));
    ::setenv("TMPDIR", m_path.c_str(), 1);
}

BINARY_TEMP_DIR::~BINARY_TEMP_DIR()
{
    remove();
}

// Only the first call reports and removes: it clears m_path, so a later call, the destructor's
// included, finds nothing to do. A caller that wants the names has to call this before scope end,
// because the destructor drops them.
std::vector<std::string> BINARY_TEMP_DIR::remove()
{
    std::vector<std::string> left;
    if (m_path.empty())
        return left;
    // TEMP_DIR's names start with the number of the process that made them.
    const std::string own = "kvtest_" + std::to_string(::getpid()) + "_";
    for (const std::string &name : folder_entries(m_path))
    {
        // For process 100, "kvtest_101_0_7" belongs to another process and is passed over, while
        // "kvtest_100_0_5" and a stray "notes.txt" are reported. The underscore closing the own
        // prefix keeps process 1002 from counting as 100.
        const bool other_process = name.rfind("kvtest_", 0) == 0 && name.rfind(own, 0) != 0;
        if (!other_process)
            left.push_back(name);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    m_path.clear();
    return left;
}

SCOPED_FILE_SIZE_LIMIT::SCOPED_FILE_SIZE_LIMIT(unsigned long long max_bytes)
{
    // The default action of SIGXFSZ ends the process, so it has to be ignored before the limit
    // drops for write calls to return an error instead.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without special rights.
    m_soft = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(max_bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ADD_FAILURE() << "cannot lower the file size limit";
}

SCOPED_FILE_SIZE_LIMIT::~SCOPED_FILE_SIZE_LIMIT()
{
    // The limit goes back up before the old handler returns; in the other order a write in between
    // could still raise the signal with its default action.
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_soft);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

FAILED_WRITE::FAILED_WRITE(WRITE_FAILURE_KIND kind, const std::filesystem::path &path)
{
    std::filesystem::create_directories(path.parent_path());
    switch (kind)
    {
    case WRITE_FAILURE_KIND::OTHERS_LINK: {
        std::filesystem::path elsewhere = path;
        elsewhere += ".elsewhere";
        write_file(elsewhere, "another user's file\n");
        // The link holds just the file name, which resolves in the link's own folder, so it leads
        // to the ".elsewhere" file beside it. lchown then changes the owner of the link itself,
        // not of that file.
        std::filesystem::create_symlink(elsewhere.filename(), path);
        if (::lchown(path.c_str(), 4242, 4242) != 0)
            ADD_FAILURE() << "cannot give the link at " << path << " to another user";
        // In the writer's own words, which name the link.
        fio_replacing_target(path.string(), &m_reason);
        break;
    }
    case WRITE_FAILURE_KIND::FULL_DISK:
        // The folder was made above, before the limit starts. The reason is the system's text for
        // EFBIG, the error such a write gets.
        m_limit = std::make_unique<SCOPED_FILE_SIZE_LIMIT>(1);
        m_reason = "File too large";
        break;
    case WRITE_FAILURE_KIND::FOLDER:
        // Writing a file below path makes path itself a folder, and one that is not empty.
        write_file(path / "inside", "");
        m_reason = "Is a directory";
        break;
    }
}

// Releasing m_limit restores the file size limit. A link or folder made for the failure stays on
// disk until the folder around it is removed.
FAILED_WRITE::~FAILED_WRITE() = default;

bool FAILED_WRITE::possible(WRITE_FAILURE_KIND kind)
{
    if (kind != WRITE_FAILURE_KIND::OTHERS_LINK || can_make_other_users_files())
        return true;
    skip_part(name(kind), "another user's link takes root to make it");
    return false;
}

bool can_make_other_users_files()
{
    return ::geteuid() == 0;
}

// GTEST_SKIP contains a return without a value, so it needs a void function; possible(), which
// answers a bool, could not use it directly.
void skip_part(const std::string &part, const std::string &why)
{
    // The skip is recorded for the test; the return leaves this function only.
    GTEST_SKIP() << part << ": " << why;
}

const char *FAILED_WRITE::name(WRITE_FAILURE_KIND kind)
{
    switch (kind)
    {
    case WRITE_FAILURE_KIND::OTHERS_LINK:
        return "another user's link";
    case WRITE_FAILURE_KIND::FULL_DISK:
        return "a full disk";
    case WRITE_FAILURE_KIND::FOLDER:
        return "a folder";
    }
    return "";
}

std::vector<std::string> folder_entries(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    // With the error code a missing folder gives an empty list, the same as an empty one. The sort
    // is needed because directory iteration has no set order.
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folder_listing(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(folder))
    {
        const std::string name = std::filesystem::relative(e.path(), folder).generic_string();
        // is_directory follows links, hence the second test: a link to a folder is listed without
        // the "/" and the iterator does not descend into it.
        if (e.is_directory() && !e.is_symlink())
            out[name + "/"] = "";
        else
            out[name] = read_file(e.path());
    }
    return out;
}

namespace
{
// The process's "rchar" count; a test failure when the system keeps none.
unsigned long long process_rchar()
{
    std::ifstream in("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    // The file holds pairs such as "rchar: 1234", so the colon is part of the key. The count
    // covers the whole process, other threads included.
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "/proc/self/io gives no count of the bytes read";
    return 0;
}
} // namespace

PROCESS_READS::PROCESS_READS() : m_start(process_rchar()) {}

unsigned long long PROCESS_READS::bytes() const
{
    return process_rchar() - m_start;
}

MSG_INTERNAL_ERROR_EXCEPTION internal_error_of(const std::function<void()> &fn)
{
    // The trap has to be alive while fn runs. An exception of another type is not caught here and
    // passes on to the caller.
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        fn();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        return e;
    }
    ADD_FAILURE() << "expected an internal error";
    return MSG_INTERNAL_ERROR_EXCEPTION("", "", "", 0);
}

std::vector<std::string> posted_lines()
{
    std::vector<std::string> lines;
    for (const MSG_RECORD &r : msg_recorded())
    {
        lines.push_back(msg_format_line(r.type, r.id, r.text));
    }
    return lines;
}

namespace
{
void add_with_subs(const MSG_RECORD &r, const std::string &indent, std::vector<std::string> &lines)
{
    lines.push_back(indent + msg_format_line(r.type, r.id, r.text));
    // Each level adds two spaces, so a sub-message of a sub-message starts with four.
    for (const MSG_RECORD &sub : r.subs)
        add_with_subs(sub, indent + "  ", lines);
}
} // namespace

std::vector<std::string> posted_lines_with_subs()
{
    std::vector<std::string> lines;
    for (const MSG_RECORD &r : msg_recorded())
        add_with_subs(r, "", lines);
    return lines;
}

std::vector<std::string> posted_error_lines(const std::vector<uint32_t> &with_ids)
{
    std::vector<std::string> lines;
    for (const MSG_RECORD &r : msg_recorded())
    {
        // One condition covers both cases, so an error whose id is also listed appears once.
        if (r.type == MSG_POST_TYPE_ERROR || std::find(with_ids.begin(), with_ids.end(), r.id) != with_ids.end())
            lines.push_back(msg_format_line(r.type, r.id, r.text));
    }
    return lines;
}

std::vector<std::vector<std::string>> table_texts(const RDB_OBJECT *object)
{
    std::vector<std::vector<std::string>> rows;
    // dynamic_cast answers null for a null pointer as well as for another kind of object, so one
    // test covers both.
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object);
    if (table == nullptr)
        return rows;
    for (const RDB_TABLE_ROW *row : *table)
    {
        std::vector<std::string> texts;
        for (const RDB_TABLE_ELEMENT *e : *row)
            texts.push_back(e->get_string());
        rows.push_back(texts);
    }
    return rows;
}

std::vector<std::string> debug_lines(const std::string &channel)
{
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel == channel)
            lines.push_back(r.text);
    }
    return lines;
}

bool has_debug_line(const std::string &channel, const std::string &text)
{
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel == channel && r.text == text)
            return true;
    }
    return false;
}

void write_file(const std::filesystem::path &file, const std::string &text)
{
    // A bare file name has no parent path, and there is then no folder to make.
    if (file.has_parent_path())
    {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::string read_file(const std::filesystem::path &file)
{
    // A file that cannot be opened reads as an empty text, so the result alone does not tell it
    // from an empty file.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ipxact_schema_path()
{
    const char *source = std::getenv("KORVANE_SOURCE_DIR");
    return std::string(source ? source : ".") + "/testsupport/data/ipxact-1685-2022/index.xsd";
}

bool expect_valid_ipxact(const std::string &path)
{
    std::string errors;
    const bool valid = kdb_validate_ip_xact(path, ipxact_schema_path(), &errors);
    EXPECT_TRUE(valid) << path << ":\n" << errors;
    return valid;
}
PAUSED_CHILD::PAUSED_CHILD(const std::function<bool(const std::function<void()> &pause)> &run)
{
    if (::pipe(m_pipe) != 0)
        throw std::runtime_error("PAUSED_CHILD: no pipe");
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("PAUSED_CHILD: no fork");
    if (m_pid != 0)
    {
        ::close(m_pipe[1]);
        // The parent gives up its writing end so that the child holds the last one; paused() then
        // sees the end of the pipe when the child ends without pausing.
        m_pipe[1] = -1;
        return;
    }
    ::close(m_pipe[0]);
    ::alarm(60);
    const int to_parent = m_pipe[1];
    const bool ok = run([to_parent] {
        const char c = 'p';
        (void)!::write(to_parent, &c, 1);
        ::sleep(1);
    });
    // _Exit runs no destructors or exit handlers, so the child does not remove temporary folders
    // the parent still uses.
    std::_Exit(ok ? 0 : 1);
}

PAUSED_CHILD::~PAUSED_CHILD()
{
    // Waits for a child not yet waited for, so none is left as a zombie; after an earlier
    // succeeded() it returns at once.
    succeeded();
    if (m_pipe[0] >= 0)
        ::close(m_pipe[0]);
}

bool PAUSED_CHILD::paused()
{
    char c = 0;
    return m_pipe[0] >= 0 && ::read(m_pipe[0], &c, 1) == 1;
}

bool PAUSED_CHILD::succeeded()
{
    if (m_pid <= 0)
        return false;
    int status = -1;
    const bool ended = ::waitpid(m_pid, &status, 0) == m_pid;
    // The child can be waited for once only, so a second call answers false even after a good run;
    // keep the first answer. A child ended by the alarm has not exited normally and counts as
    // failed.
    m_pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_as_user(unsigned uid, const std::function<std::string()> &run, std::string &answer)
{
    answer.clear();
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(pipe_fds[0]);
        ::alarm(60);
        // Groups go first and the user last, because a process that has given up root may no
        // longer change its groups. Setting the real, effective and saved ids together leaves no
        // way back.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            std::_Exit(2);
        const std::string text = run();
        for (size_t done = 0; done < text.size();)
        {
            // A write may take only part of the text, so the loop goes on from what was done.
            const ssize_t n = ::write(pipe_fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                std::_Exit(3);
            done += static_cast<size_t>(n);
        }
        std::_Exit(0);
    }
    ::close(pipe_fds[1]);
    char buffer[4096];
    // The pipe is read to its end before the wait: a child with an answer larger than the pipe
    // holds would otherwise block in write while the parent waited for it. A failed fork skips the
    // loop.
    for (ssize_t n; pid > 0 && (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
SHARED_PROJECT::SHARED_PROJECT()
{
    // Modes are set explicitly because the umask would cut those given at creation. The sticky bit
    // in 01777 lets users add names but not remove each other's. The folder "elsewhere" is only
    // named, not made.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::filesystem::create_directories(project);
    std::filesystem::permissions(project, std::filesystem::perms(01777));
}
WRITE_LOCK_HELD_ELSEWHERE::WRITE_LOCK_HELD_ELSEWHERE(const std::string &database_folder)
    : m_folder(database_folder), m_lock_file((std::filesystem::path(database_folder) / KDB_WRITE_LOCK_FILE).string()),
      m_other_run(std::make_unique<THR_IP_MUTEX>(m_lock_file))
{
    // The lock is taken before the wait drops to zero, so this take still has the wait that was in
    // force.
    thr_ip_mutex_lock(m_other_run.get());
    kdb_set_lock_wait_seconds(0);
}

WRITE_LOCK_HELD_ELSEWHERE::~WRITE_LOCK_HELD_ELSEWHERE()
{
    kdb_set_lock_wait_seconds(KDB_LOCK_WAIT_SECONDS);
    thr_ip_mutex_unlock(m_other_run.get());
}

bool WRITE_LOCK_HELD_ELSEWHERE::is_held() const
{
    return m_other_run->is_locked();
}

std::string WRITE_LOCK_HELD_ELSEWHERE::refused_line() const
{
    // The "0 seconds" matches the wait set in the constructor; the two must change together.
    return "Error (7972): Cannot write to the project database in the folder \"" + m_folder +
           "\": another run has held its lock file \"" + m_lock_file +
           "\" for more than 0 seconds. Let that run end (continue or end a stopped one), then run this step again.";
}

} // namespace kvtest
