#pragma once
// Stand-in of the suite's lock library: in-process mutexes and the loader of
// run-time libraries, which loads by path from the install's library folder
// only (never from the current or project folder).
#include <mutex>
#include <string>

class THR_MUTEX
{
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    // True when the mutex was free and is now held.
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::mutex m_mutex;
};

inline void thr_mutex_lock(THR_MUTEX &mutex) { mutex.lock(); }
inline void thr_mutex_unlock(THR_MUTEX &mutex) { mutex.unlock(); }
inline bool thr_mutex_try_lock(THR_MUTEX &mutex) { return mutex.try_lock(); }

// Holds a mutex taken with try-lock for its scope, when it could take it.
class THR_SCOPED_TRY_LOCK
{
public:
    explicit THR_SCOPED_TRY_LOCK(THR_MUTEX &mutex) : m_mutex(mutex), m_locked(mutex.try_lock()) {}
    ~THR_SCOPED_TRY_LOCK()
    {
        if (m_locked)
        {
            m_mutex.unlock();
        }
    }
    THR_SCOPED_TRY_LOCK(const THR_SCOPED_TRY_LOCK &) = delete;
    THR_SCOPED_TRY_LOCK &operator=(const THR_SCOPED_TRY_LOCK &) = delete;
    bool is_locked() const { return m_locked; }

private:
    THR_MUTEX &m_mutex;
    bool m_locked;
};

// ---- run-time libraries ----------------------------------------------------
using THR_DRL_HANDLE = void *;

// The folder run-time libraries are loaded from: $KORVANE_LIB_DIR when set,
// otherwise the folder that holds the platform library itself.
std::string thr_drl_library_folder();
// The file a bare name stands for: "<folder>/lib<name>.so".
std::string thr_drl_library_path(const std::string &name);

// Loads lib<name>.so from the library folder; null on failure, with the
// reason in thr_drl_get_error. A name holding a path separator is refused.
// Loading a loaded library again answers the same handle.
THR_DRL_HANDLE thr_drl_load(const std::string &name);
bool thr_drl_is_loaded(const std::string &name);
// Null when the library has no such function (reason in thr_drl_get_error).
void *thr_drl_find_function(THR_DRL_HANDLE handle, const std::string &function);
// Drops one load of the library.
bool thr_drl_unload(THR_DRL_HANDLE handle);
// The reason of the last failure on this thread.
std::string thr_drl_get_error();
