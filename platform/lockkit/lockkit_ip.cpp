#include "lockkit/lockkit_ip.h"

#include <atomic>
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

#include "pathkit/fio_lock_file.h"

namespace
{
std::atomic<bool> s_interprocess_mode{false};

// operation: LOCK_EX or LOCK_SH, with LOCK_NB not to wait; busy tells a
// lock held by another from a file that does not open, refused what lies
// at the name when it is no regular file.
int take(int &fd_out, const std::string &path, int operation, bool &busy, std::string &refused)
{
    busy = false;
    FIO_LOCK_FILE_OPENED opened = fio_open_lock_file(path);
    refused = std::move(opened.refused);
    const int fd = opened.fd;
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
    mutex->m_refused.clear();
    if (mutex->m_fd >= 0)
    {
        if (mutex->m_shared != shared)
            return 0;
        ++mutex->m_depth;
        return 1;
    }
    if (!take(mutex->m_fd, mutex->m_path, operation, mutex->m_busy, mutex->m_refused))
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
