#pragma once
// Helpers shared by every test binary.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "noticeboard/noticeboard.h"

class THR_IP_MUTEX;

class RDB_OBJECT;

namespace kvtest
{
// A fresh folder under the system temporary folder, removed at scope end;
// the process's project, output and database folders that lay in it are
// forgotten with it.
class TEMP_DIR
{
public:
    TEMP_DIR();
    ~TEMP_DIR();
    TEMP_DIR(const TEMP_DIR &) = delete;
    TEMP_DIR &operator=(const TEMP_DIR &) = delete;
    const std::filesystem::path &path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// The temporary folder of a whole test binary, made under the system's
// temporary folder and made the process's TMPDIR while it lives: every
// temporary folder of the binary's tests, and of the processes they start,
// lies in it. It goes whole at the end, passed or failed; what a process
// that ended without its destructors left (a death test's child) goes
// quietly, anything else is named as the tests' leftover.
class BINARY_TEMP_DIR
{
public:
    BINARY_TEMP_DIR();
    ~BINARY_TEMP_DIR();
    BINARY_TEMP_DIR(const BINARY_TEMP_DIR &) = delete;
    BINARY_TEMP_DIR &operator=(const BINARY_TEMP_DIR &) = delete;
    // Removes the folder; the names this process's tests left in it, empty
    // when none.
    std::vector<std::string> remove();

private:
    std::filesystem::path m_path;
};

// A shared project folder as users share one: "project" (mode 1777, anyone
// may make names in it) beside "elsewhere", the folder another user's link
// would lead to, in a fresh temporary folder others may read (0755).
struct SHARED_PROJECT
{
    SHARED_PROJECT();
    TEMP_DIR dir;
    std::filesystem::path project = dir.path() / "project";
    std::filesystem::path elsewhere = dir.path() / "elsewhere";
};

// The given folder made the current folder while alive; the old current
// folder comes back at scope end.
class IN_FOLDER
{
public:
    explicit IN_FOLDER(const std::filesystem::path &folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~IN_FOLDER()
    {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    IN_FOLDER(const IN_FOLDER &) = delete;
    IN_FOLDER &operator=(const IN_FOLDER &) = delete;

private:
    std::filesystem::path m_old;
};

// A fresh temporary folder made the current folder while alive.
class IN_TEMP_DIR
{
public:
    IN_TEMP_DIR() = default;
    IN_TEMP_DIR(const IN_TEMP_DIR &) = delete;
    IN_TEMP_DIR &operator=(const IN_TEMP_DIR &) = delete;
    const std::filesystem::path &path() const { return m_dir.path(); }

private:
    TEMP_DIR m_dir;
    IN_FOLDER m_in{m_dir.path()};
};

// Runs fn and answers the internal error it reported; fails the test when it
// reported none.
MSG_INTERNAL_ERROR_EXCEPTION internal_error_of(const std::function<void()> &fn);

// The messages posted since the last msg_clear_recorded, as "Error (ID): text".
std::vector<std::string> posted_lines();
// The same, each message followed by its sub-messages, indented by two
// spaces a level.
std::vector<std::string> posted_lines_with_subs();
// The error lines among them, in the order posted; the lines of the message
// ids in with_ids are kept too, so that a test can place the errors among them.
std::vector<std::string> posted_error_lines(const std::vector<uint32_t> &with_ids = {});

// The texts of one channel's debug lines recorded since the last
// msg_clear_recorded, in the order printed.
std::vector<std::string> debug_lines(const std::string &channel);
bool has_debug_line(const std::string &channel, const std::string &text);

// The texts of a report table's rows, header first; empty for an object that
// is no table (or null).
std::vector<std::vector<std::string>> table_texts(const RDB_OBJECT *object);

// Writes a text file, creating its folders.
void write_file(const std::filesystem::path &file, const std::string &text);
std::string read_file(const std::filesystem::path &file);

// While alive, files this process writes cannot grow past max_bytes: a
// write beyond fails with EFBIG, as on a full disk (SIGXFSZ is ignored).
// For tests of failed writes without a small file system.
class SCOPED_FILE_SIZE_LIMIT
{
public:
    explicit SCOPED_FILE_SIZE_LIMIT(unsigned long long max_bytes);
    ~SCOPED_FILE_SIZE_LIMIT();
    SCOPED_FILE_SIZE_LIMIT(const SCOPED_FILE_SIZE_LIMIT &) = delete;
    SCOPED_FILE_SIZE_LIMIT &operator=(const SCOPED_FILE_SIZE_LIMIT &) = delete;

private:
    unsigned long long m_soft = 0;
    void (*m_handler)(int) = nullptr;
};

// The ways a write of a user's file fails, for tables of failed writes.
enum class WRITE_FAILURE_KIND
{
    OTHERS_LINK, // a link at the file's name that another user (uid 4242) made
    FULL_DISK,   // no file this process writes grows past one byte
    FOLDER,      // a folder (not empty) at the file's name
};
constexpr WRITE_FAILURE_KIND k_write_failure_kinds[] = {WRITE_FAILURE_KIND::OTHERS_LINK, WRITE_FAILURE_KIND::FULL_DISK,
                                                        WRITE_FAILURE_KIND::FOLDER};

// One failure set up for a write of path, its folder made when missing: the
// link (to a file "<name>.elsewhere" beside it) or the folder is made at
// once, the file-size limit holds while the object lives. reason() is the
// replacing writer's reason for the failed write, which the user's message
// carries.
class FAILED_WRITE
{
public:
    FAILED_WRITE(WRITE_FAILURE_KIND kind, const std::filesystem::path &path);
    ~FAILED_WRITE();
    FAILED_WRITE(const FAILED_WRITE &) = delete;
    FAILED_WRITE &operator=(const FAILED_WRITE &) = delete;
    // Whether the kind can be set up here: another user's link takes root.
    // Where it cannot, the test records a skip naming the kind (its other
    // kinds run on).
    static bool possible(WRITE_FAILURE_KIND kind);
    static const char *name(WRITE_FAILURE_KIND kind);
    const std::string &reason() const { return m_reason; }

private:
    std::string m_reason;
    std::unique_ptr<SCOPED_FILE_SIZE_LIMIT> m_limit;
};

// Whether this process can make files and links that belong to another
// user: only root can.
bool can_make_other_users_files();
// Records that one part of the running test (a row of its table) cannot run
// here, naming it and why: the test's other parts run on, and the test shows
// as skipped with that text, not as passed.
void skip_part(const std::string &part, const std::string &why);

// The names in a folder (not below it), sorted.
std::vector<std::string> folder_entries(const std::filesystem::path &folder);
// Every folder (its name ending in "/") and file below the folder, by its
// path relative to it, each file with its bytes: the whole content, to
// compare before and after a step.
std::map<std::string, std::string> folder_listing(const std::filesystem::path &folder);

// Counts the bytes this process reads through the system's read calls while
// the object lives (the kernel's own count, "rchar" of /proc/self/io, taken
// at construction and at each call): what a reader read, whatever the
// machine's speed or the sanitizer, so a test can show a refusal came before
// the file was read.
class PROCESS_READS
{
public:
    PROCESS_READS();
    unsigned long long bytes() const;

private:
    unsigned long long m_start = 0;
};

// A run in a forked child that stops at a point of its own choosing, so that
// the parent can do the same work meanwhile. The child gets a pause() to call
// at that point: it tells the parent, then sleeps a second (long enough for
// the parent's work to run whole, were it let). A child that hangs ends by an
// alarm after a minute, as a failure. Fork only with no worker threads
// running: the child has the forking thread alone.
class PAUSED_CHILD
{
public:
    // Forks; the child ends with status 0 when run answers true.
    explicit PAUSED_CHILD(const std::function<bool(const std::function<void()> &pause)> &run);
    ~PAUSED_CHILD();
    PAUSED_CHILD(const PAUSED_CHILD &) = delete;
    PAUSED_CHILD &operator=(const PAUSED_CHILD &) = delete;

    // Waits until the child has paused; false when it ended first.
    bool paused();
    // Waits until the child has ended; true when its run answered true.
    bool succeeded();

private:
    int m_pipe[2] = {-1, -1};
    int m_pid = -1;
};

// Runs run in a forked child as the user uid (and the group of that
// number, no other groups), for tests run as root that act as another user
// of the machine; answer is the text run answered. False when the child
// could not become that user or did not end well. Fork only with no worker
// threads running.
bool run_as_user(unsigned uid, const std::function<std::string()> &run, std::string &answer);

// The IP-XACT 1685-2022 schema kept with the tests ("index.xsd" of
// testsupport/data/ipxact-1685-2022, found through KORVANE_SOURCE_DIR).
std::string ipxact_schema_path();
// Adds a test failure naming the problems when the document at the path is
// not a valid IP-XACT document; answers whether it is.
bool expect_valid_ipxact(const std::string &path);
// Another run holds the database's write lock while this lives, and every
// take of a lock is one try: a step that needs it is refused at once. The
// wait's default comes back at scope end.
class WRITE_LOCK_HELD_ELSEWHERE
{
public:
    explicit WRITE_LOCK_HELD_ELSEWHERE(const std::string &database_folder);
    ~WRITE_LOCK_HELD_ELSEWHERE();
    WRITE_LOCK_HELD_ELSEWHERE(const WRITE_LOCK_HELD_ELSEWHERE &) = delete;
    WRITE_LOCK_HELD_ELSEWHERE &operator=(const WRITE_LOCK_HELD_ELSEWHERE &) = delete;
    bool is_held() const;
    // The error line a refused step posts (7972), for its database folder.
    std::string refused_line() const;

private:
    std::string m_folder;
    std::string m_lock_file;
    std::unique_ptr<THR_IP_MUTEX> m_other_run;
};

} // namespace kvtest

// Asserts that stmt reports an internal error with exactly this expression.
#define EXPECT_INTERNAL_ERROR(stmt, expected_expression) \
    EXPECT_EQ(::kvtest::internal_error_of([&] { stmt; }).expression, expected_expression)
