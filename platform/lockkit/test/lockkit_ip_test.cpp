// The inter-process lock: another process waits while it is held, the lock
// goes with a holder that ends without unlocking, and a take never waits on
// what lies at the lock file's name.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kvtest.h"
#include "lockkit/lockkit_ip.h"

namespace fs = std::filesystem;

TEST(LockkitIp, OtherProcessWaitsAndLockDiesWithHolder)
{
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "r.lock").string();
    THR_IP_MUTEX first(path);
    ASSERT_NE(thr_ip_mutex_lock(&first), 0);
    ASSERT_NE(thr_ip_mutex_lock(&first), 0); // nests
    thr_ip_mutex_unlock(&first);
    EXPECT_TRUE(first.is_locked());

    thr_ip_mutex_unlock(&first);
    EXPECT_FALSE(first.is_locked());

    // Another process holds the lock: this one finds it busy; once the holder
    // ends without unlocking, the lock is free.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t holder = fork();
    if (holder == 0)
    {
        THR_IP_MUTEX mine(path);
        const bool got = thr_ip_mutex_lock(&mine) != 0;
        char c = got ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(go[0], &c, 1);
        _exit(0); // ends holding the lock
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    THR_IP_MUTEX again(path);
    EXPECT_EQ(thr_ip_mutex_try_lock(&again), 0);
    EXPECT_TRUE(again.was_busy());
    (void)!write(go[1], &c, 1);
    EXPECT_NE(thr_ip_mutex_lock(&again), 0); // waits for the holder's end
    int status = 0;
    waitpid(holder, &status, 0);
    thr_ip_mutex_unlock(&again);

    THR_IP_MUTEX nowhere((dir.path() / "missing" / "r.lock").string());
    EXPECT_EQ(thr_ip_mutex_lock(&nowhere), 0);
    EXPECT_EQ(thr_ip_mutex_try_lock(&nowhere), 0);
    // A file that does not open is not a lock another holds.
    EXPECT_FALSE(nowhere.was_busy());
}

namespace
{
// The user the watched take runs as where a row needs a name another user
// owns, and that owner.
constexpr uid_t k_lock_name_owner = 4242;
constexpr uid_t k_lock_taker = 4243;

// Takes the lock at path in a child process, as k_lock_taker when as_other,
// and answers "<taken> <busy> <refused kind>"; "blocked" when the take had
// not answered when the watchdog ended the child (a minute: a take that
// does not wait answers at once).
std::string watched_lock_take(const std::string &path, bool as_other)
{
    int answer[2];
    if (pipe(answer) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0)
    {
        ::close(answer[0]);
        ::alarm(60);
        if (as_other && (setgid(k_lock_taker) != 0 || setuid(k_lock_taker) != 0))
            _exit(2);
        THR_IP_MUTEX mutex(path);
        const int taken = thr_ip_mutex_lock(&mutex);
        const std::string out = std::to_string(taken != 0) + " " + std::to_string(mutex.was_busy()) + " " +
                                mutex.refused_kind();
        (void)!write(answer[1], out.data(), out.size());
        _exit(0);
    }
    ::close(answer[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(answer[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    ::close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "blocked";
    return out;
}

void make_fifo_at(const fs::path &path, mode_t mode)
{
    ASSERT_EQ(mkfifo(path.c_str(), mode), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void make_socket_at(const fs::path &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound by its name from inside its folder: a socket's address holds
    // about a hundred bytes, less than a deep temporary folder's path.
    const std::string name = path.filename().string();
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, name.c_str());
    const kvtest::IN_FOLDER in_folder(path.parent_path());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}
} // namespace

// Whatever lies at a lock file's name, a take answers at once: anything but
// a regular file is refused, named by its kind, and nothing is made
// through a link; a regular file (another user's one this user may only
// read, too) is locked. In a shared project folder (mode 1777), as another
// user could have made them.
TEST(LockkitIp, WhatLiesAtALockFilesNameIsTakenOrRefusedAtOnce)
{
    kvtest::SHARED_PROJECT shared;
    struct ROW
    {
        const char *what;
        std::function<void(const fs::path &)> make;
        // The name is another user's, the take runs as a third (takes root).
        bool other_users;
        // The answer of the take.
        const char *answer;
    };
    const fs::path target = shared.elsewhere / "target";
    const ROW rows[] = {
        {"another user's pipe, mode 0644", [](const fs::path &p) { make_fifo_at(p, 0644); }, true, "0 0 a named pipe"},
        {"a pipe, mode 0666", [](const fs::path &p) { make_fifo_at(p, 0666); }, false, "0 0 a named pipe"},
        {"a socket", make_socket_at, false, "0 0 a socket"},
        {"a folder", [](const fs::path &p) { fs::create_directory(p); }, false, "0 0 a folder"},
        {"a link", [&](const fs::path &p) { fs::create_symlink(target, p); }, false, "0 0 a symbolic link"},
        {"nothing: a lock file is made", [](const fs::path &) {}, false, "1 0 "},
        {"another user's regular file, mode 0644", [](const fs::path &p) { kvtest::write_file(p, ""); }, true,
         "1 0 "},
    };
    std::vector<std::string> skipped;
    int n = 0;
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.other_users && geteuid() != 0)
        {
            skipped.push_back(row.what);
            continue;
        }
        const fs::path lock = shared.project / ("r" + std::to_string(n++) + ".lock");
        row.make(lock);
        if (row.other_users)
        {
            ASSERT_EQ(lchown(lock.c_str(), k_lock_name_owner, k_lock_name_owner), 0);
            ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
        }
        EXPECT_EQ(watched_lock_take(lock.string(), row.other_users), row.answer);
        EXPECT_FALSE(fs::exists(target));
    }
    if (!skipped.empty())
        GTEST_SKIP() << "needs root to make another user's file: " << testing::PrintToString(skipped);
}

TEST(LockkitIp, SharedHoldersShareAndKeepAnExclusiveTakerOut)
{
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "r.lock").string();
    THR_IP_MUTEX shared(path);
    ASSERT_NE(thr_ip_mutex_lock_shared(&shared), 0);
    // Another process shares it at once (an exclusive lock would keep it
    // waiting until the alarm ends it).
    EXPECT_EXIT(
        {
            ::alarm(60);
            THR_IP_MUTEX also(path);
            std::_Exit(thr_ip_mutex_lock_shared(&also) != 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    THR_IP_MUTEX also(path);
    EXPECT_NE(thr_ip_mutex_try_lock_shared(&also), 0);
    thr_ip_mutex_unlock(&also);
    THR_IP_MUTEX exclusive(path);
    EXPECT_EQ(thr_ip_mutex_try_lock(&exclusive), 0);
    EXPECT_TRUE(exclusive.was_busy());
    thr_ip_mutex_unlock(&shared);
    EXPECT_NE(thr_ip_mutex_try_lock(&exclusive), 0);
    // Held exclusively, a shared try is refused as busy, without waiting.
    EXPECT_EQ(thr_ip_mutex_try_lock_shared(&also), 0);
    EXPECT_TRUE(also.was_busy());
    thr_ip_mutex_unlock(&exclusive);
}

TEST(LockkitIp, AHeldMutexNestsInItsModeAndRefusesTheOther)
{
    kvtest::TEMP_DIR dir;
    const std::string path = (dir.path() / "r.lock").string();
    struct ROW
    {
        const char *what;
        bool held_shared;
        int (*ask)(THR_IP_MUTEX *);
        bool nests;
    };
    const ROW rows[] = {
        {"exclusive, locked again", false, thr_ip_mutex_lock, true},
        {"exclusive, tried again", false, thr_ip_mutex_try_lock, true},
        {"exclusive, asked shared", false, thr_ip_mutex_lock_shared, false},
        {"exclusive, tried shared", false, thr_ip_mutex_try_lock_shared, false},
        {"shared, asked shared again", true, thr_ip_mutex_lock_shared, true},
        {"shared, tried shared again", true, thr_ip_mutex_try_lock_shared, true},
        {"shared, asked exclusive", true, thr_ip_mutex_lock, false},
        {"shared, tried exclusive", true, thr_ip_mutex_try_lock, false},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        THR_IP_MUTEX mutex(path);
        ASSERT_NE(row.held_shared ? thr_ip_mutex_lock_shared(&mutex) : thr_ip_mutex_lock(&mutex), 0);
        EXPECT_EQ(row.ask(&mutex) != 0, row.nests);
        // A refused ask leaves one level to unlock; a nested one two.
        thr_ip_mutex_unlock(&mutex);
        EXPECT_EQ(mutex.is_locked(), row.nests);
        thr_ip_mutex_unlock(&mutex);
        EXPECT_FALSE(mutex.is_locked());
    }
}
