// The inter-process lock: another process waits while it is held, and the
// lock goes with a holder that ends without unlocking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "kvtest.h"
#include "lockkit/lockkit_ip.h"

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

TEST(LockkitIp, ALinkAtTheLockFileIsNotFollowed)
{
    kvtest::TEMP_DIR dir;
    const std::filesystem::path target = dir.path() / "outside.txt";
    std::filesystem::create_symlink(target, dir.path() / "r.lock");
    THR_IP_MUTEX mutex((dir.path() / "r.lock").string());
    EXPECT_EQ(thr_ip_mutex_lock(&mutex), 0);
    EXPECT_EQ(thr_ip_mutex_try_lock(&mutex), 0);
    EXPECT_FALSE(mutex.was_busy());
    EXPECT_FALSE(std::filesystem::exists(target));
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
