#pragma once
// Inter-process locks of the lock library: a lock file taken with an
// advisory lock, exclusive (or shared among readers), so that tools of one
// compilation running in separate processes take turns. The system drops the lock when its holder
// ends, however it ends, so a crashed tool never leaves it held.
#include <memory>
#include <string>

class THR_IP_MUTEX
{
public:
    // The lock file is made when missing; it is never removed (removing it
    // while another process waits on it would split the lock in two). It is
    // opened by the one opener of lock files (fio_open_lock_file), which
    // never waits: anything but a regular file at its name (a link, a
    // folder, a named pipe, a socket, a device) is refused at once, and the
    // lock is then not taken.
    explicit THR_IP_MUTEX(std::string path);
    ~THR_IP_MUTEX();
    THR_IP_MUTEX(const THR_IP_MUTEX &) = delete;
    THR_IP_MUTEX &operator=(const THR_IP_MUTEX &) = delete;
    const std::string &get_path() const { return m_path; }
    bool is_locked() const { return m_fd >= 0; }
    // After a take that answered 0: whether the lock file opened and another
    // holder had the lock (rather than the file refusing to open).
    bool was_busy() const { return m_busy; }
    // After a take that answered 0: what lies at the lock file's name when
    // it is no regular file ("a named pipe", ...), else empty.
    const std::string &refused_kind() const { return m_refused; }

private:
    friend int thr_ip_mutex_take(THR_IP_MUTEX *mutex, int operation);
    friend void thr_ip_mutex_unlock(THR_IP_MUTEX *mutex);
    std::string m_path;
    int m_fd = -1;
    int m_depth = 0;
    // The mode the lock is held in, while held.
    bool m_shared = false;
    bool m_busy = false;
    std::string m_refused;
};

// Waits for the lock; non-zero when it is held afterwards, 0 when the lock
// file cannot be opened. Locking a held mutex again in the mode it is held
// nests; asked in the other mode it answers 0 and stays as it is held.
int thr_ip_mutex_lock(THR_IP_MUTEX *mutex);
// Takes the lock only when free; non-zero when held afterwards.
int thr_ip_mutex_try_lock(THR_IP_MUTEX *mutex);
// Waits for the lock in shared mode: any number of holders share it, none
// while it is held exclusively (by thr_ip_mutex_lock or try_lock), and it
// cannot be taken exclusively while shared. Non-zero when held afterwards; a
// held mutex nests as thr_ip_mutex_lock says.
int thr_ip_mutex_lock_shared(THR_IP_MUTEX *mutex);
// Takes the lock in shared mode only when no one holds it exclusively;
// non-zero when held afterwards (was_busy tells why not).
int thr_ip_mutex_try_lock_shared(THR_IP_MUTEX *mutex);
void thr_ip_mutex_unlock(THR_IP_MUTEX *mutex);

// Whether tools of the compilation run as separate processes that share the
// revision's reports (off unless set).
bool thr_is_interprocess_mode();
void thr_set_interprocess_mode(bool on);
// Switches the lock library to inter-process mode for the rest of the run.
void thr_enable_interprocess_mode();
