#include "lockkit/lockkit_ip.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
std::atomic<bool> s_interprocess_mode{false};

int open_with(const std::string &path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int open_lock_file(const std::string &path)
{
    const int fd = open_with(path, O_RDWR | O_CREAT);
    // Another user's lock file may be readable only: a lock taken through
    // that is the same lock.
    return fd < 0 && errno == EACCES ? open_with(path, O_RDONLY) : fd;
}

// operation: LOCK_EX or LOCK_SH, with LOCK_NB not to wait; busy tells a
// lock held by another from a file that does not open.
int take(int &fd_out, const std::string &path, int operation, bool &busy)
{
    busy = false;
    const int fd = open_lock_file(path);
    if (fd < 0)
        return 0;
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return 0;
    }
    fd_out = fd;
    return 1;
}
} // namespace

THR_IP_MUTEX::THR_IP_MUTEX(std::string path) : m_path(std::move(path)) {}

THR_IP_MUTEX::~THR_IP_MUTEX()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// A mutex held in the operation's mode nests, one held in the other mode is
// refused (one descriptor holds one mode: changing it would let another
// process in between); otherwise the lock is taken with the operation.
int thr_ip_mutex_take(THR_IP_MUTEX *mutex, int operation)
{
    if (mutex == nullptr)
        return 0;
    const bool shared = (operation & LOCK_SH) != 0;
    mutex->m_busy = false;
    if (mutex->m_fd >= 0)
    {
        if (mutex->m_shared != shared)
            return 0;
        ++mutex->m_depth;
        return 1;
    }
    if (!take(mutex->m_fd, mutex->m_path, operation, mutex->m_busy))
        return 0;
    mutex->m_depth = 1;
    mutex->m_shared = shared;
    return 1;
}

int thr_ip_mutex_lock(THR_IP_MUTEX *mutex)
{
    return thr_ip_mutex_take(mutex, LOCK_EX);
}

int thr_ip_mutex_lock_shared(THR_IP_MUTEX *mutex)
{
    return thr_ip_mutex_take(mutex, LOCK_SH);
}

int thr_ip_mutex_try_lock(THR_IP_MUTEX *mutex)
{
    return thr_ip_mutex_take(mutex, LOCK_EX | LOCK_NB);
}

int thr_ip_mutex_try_lock_shared(THR_IP_MUTEX *mutex)
{
    return thr_ip_mutex_take(mutex, LOCK_SH | LOCK_NB);
}

void thr_ip_mutex_unlock(THR_IP_MUTEX *mutex)
{
    if (mutex == nullptr || mutex->m_fd < 0)
        return;
    if (--mutex->m_depth > 0)
        return;
    // Closing the descriptor releases the lock.
    ::close(mutex->m_fd);
    mutex->m_fd = -1;
    mutex->m_depth = 0;
}

bool thr_is_interprocess_mode()
{
    return s_interprocess_mode.load();
}

void thr_set_interprocess_mode(bool on)
{
    s_interprocess_mode.store(on);
}
