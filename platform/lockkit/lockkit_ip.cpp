#include "lockkit/lockkit_ip.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
std::atomic<bool> s_interprocess_mode{false};

int open_lock_file(const std::string &path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int take(THR_IP_MUTEX *mutex, int &fd_out, const std::string &path, bool wait)
{
    const int fd = open_lock_file(path);
    if (fd < 0)
        return 0;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        ::close(fd);
        return 0;
    }
    fd_out = fd;
    (void)mutex;
    return 1;
}
} // namespace

THR_IP_MUTEX::THR_IP_MUTEX(std::string path) : m_path(std::move(path)) {}

THR_IP_MUTEX::~THR_IP_MUTEX()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int thr_ip_mutex_lock(THR_IP_MUTEX *mutex)
{
    if (mutex == nullptr)
        return 0;
    if (mutex->m_fd >= 0)
    {
        ++mutex->m_depth;
        return 1;
    }
    if (!take(mutex, mutex->m_fd, mutex->m_path, true))
        return 0;
    mutex->m_depth = 1;
    return 1;
}

int thr_ip_mutex_try_lock(THR_IP_MUTEX *mutex)
{
    if (mutex == nullptr)
        return 0;
    if (mutex->m_fd >= 0)
    {
        ++mutex->m_depth;
        return 1;
    }
    if (!take(mutex, mutex->m_fd, mutex->m_path, false))
        return 0;
    mutex->m_depth = 1;
    return 1;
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
