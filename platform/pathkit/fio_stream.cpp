#include "pathkit/fio_stream.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The absolute form of a narrow path; empty when there is none.
fs::path absolute_file(const std::string &path)
{
    if (path.empty())
        return fs::path();
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    return ec ? fs::path() : full.lexically_normal();
}

// Replacing a file frees the blocks of the one before, which the file
// system does inside the rename and which can take longer than writing the
// new one. A descriptor held on the earlier file puts that off until it is
// closed, which a thread of its own does: the caller goes on at once, and
// the new file is in place the moment the rename returns.
class DEFERRED_CLOSER
{
public:
    static DEFERRED_CLOSER &get()
    {
        // Never destroyed: the thread may outlive every static object.
        static DEFERRED_CLOSER *s_closer = new DEFERRED_CLOSER;
        return *s_closer;
    }
    void close_later(int fd)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_running)
            {
                m_fds.push_back(fd);
                m_ready.notify_one();
                return;
            }
        }
        ::close(fd);
    }

private:
    DEFERRED_CLOSER()
    {
        try
        {
            std::thread([this] { run(); }).detach();
            m_running = true;
        }
        catch (const std::system_error &)
        {
            // No thread to spare: descriptors are closed at once.
        }
    }
    // The lists' room is traded with the callers', never freed here: a
    // thread's first free makes its heap, a mapping change that stops the
    // process' other threads, in the midst of the callers' work.
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::vector<int> fds;
        while (true)
        {
            m_ready.wait(lock, [this] { return !m_fds.empty(); });
            fds.swap(m_fds);
            lock.unlock();
            for (int fd : fds)
                ::close(fd);
            fds.clear();
            lock.lock();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<int> m_fds;
    bool m_running = false;
};

// A replaced file at least this large is closed by the closing thread.
constexpr off_t WORTH_HOLDING = off_t{256} << 10;

// The regular file the rename will replace: its identity, and a descriptor
// on it when it is large (freeing its blocks outweighs handing its closing
// to the closing thread), -1 otherwise. False when there is no such file.
// A small one is only looked at: a descriptor would cost an open and a
// close for nothing. O_PATH neither reads nor blocks (a pipe of that name
// stays untouched); should the name be replaced in between, the descriptor
// holds another file, which is then only closed later.
bool look_at_replaced_file(const fs::path &target, int &held, dev_t &device, ino_t &inode)
{
    held = -1;
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    if (st.st_size >= WORTH_HOLDING)
        held = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    return true;
}

template <typename STREAM>
void open_stream(STREAM &stream, const std::string &path, std::ios_base::openmode mode)
{
    if (stream.rdbuf()->is_open())
        return;
    const fs::path full = absolute_file(path);
    if (!full.empty() && stream.rdbuf()->open(full, mode))
        stream.clear();
    else
        stream.setstate(std::ios_base::failbit);
}
} // namespace

void fio_rename_replacing(const fs::path &from, const fs::path &to, std::error_code &ec)
{
    int held = -1;
    dev_t device = 0;
    ino_t inode = 0;
    const bool replacing = look_at_replaced_file(to, held, device, inode);
    auto let_go = [&] {
        if (held >= 0)
            DEFERRED_CLOSER::get().close_later(held);
    };
#ifdef RENAME_EXCHANGE
    // A rename over an existing file makes some file systems (ext4) start
    // writing the new file out inside the rename, as a guard for programs
    // that never sync. Swapping the two names and then removing the earlier
    // file's name leaves the same names and files, switched for readers in
    // one step as before, without that write-out on this thread. Two names
    // of one file are left as a rename leaves them: both.
    struct stat source;
    if (replacing && ::lstat(from.c_str(), &source) == 0 && (source.st_dev != device || source.st_ino != inode) &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0)
    {
        ec.clear();
        ::unlink(from.c_str());
        let_go();
        return;
    }
#endif
    fs::rename(from, to, ec);
    let_go();
}

void FIO_OFSTREAM::open(const std::string &path, std::ios_base::openmode mode)
{
    open_stream(*this, path, mode | std::ios_base::out);
}

void FIO_IFSTREAM::open(const std::string &path, std::ios_base::openmode mode)
{
    open_stream(*this, path, mode | std::ios_base::in);
}

FIO_REPLACING_OFSTREAM::~FIO_REPLACING_OFSTREAM() { discard(); }

void FIO_REPLACING_OFSTREAM::open_replacing(const std::string &path)
{
    const fs::path full = absolute_file(path);
    if (rdbuf()->is_open() || full.empty() || !full.has_filename())
    {
        setstate(std::ios_base::failbit);
        return;
    }
    m_path = full.string();
    m_temp = m_path + ".tmp";
    if (rdbuf()->open(m_temp, std::ios_base::out | std::ios_base::trunc | std::ios_base::binary))
    {
        clear();
        // The commit will hand a large file it replaces to the closing
        // thread: that thread is started now, while the file is written,
        // rather than inside the commit of the first such file.
        struct stat st;
        if (::stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= WORTH_HOLDING)
            DEFERRED_CLOSER::get();
    }
    else
    {
        setstate(std::ios_base::failbit);
        m_temp.clear();
    }
}

bool FIO_REPLACING_OFSTREAM::commit()
{
    if (m_temp.empty())
        return false;
    flush();
    const bool written = good();
    if (rdbuf()->close() == nullptr || !written)
    {
        setstate(std::ios_base::failbit);
        discard();
        return false;
    }
    std::error_code ec;
    fio_rename_replacing(m_temp, m_path, ec);
    if (ec)
    {
        setstate(std::ios_base::failbit);
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

void FIO_REPLACING_OFSTREAM::discard()
{
    if (rdbuf()->is_open())
        rdbuf()->close();
    if (!m_temp.empty())
    {
        std::error_code ec;
        fs::remove(m_temp, ec);
        m_temp.clear();
    }
}
