#include "pathkit/fio_stream.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include <fcntl.h>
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

// Eight letters no other writer of this or another process is likely to
// pick; O_EXCL settles the rare clash.
std::string unique_suffix()
{
    static std::atomic<uint64_t> s_counter{0};
    static const uint64_t s_seed = [] {
        std::random_device device;
        return (uint64_t{device()} << 32) ^ device() ^ static_cast<uint64_t>(::getpid());
    }();
    uint64_t value = (s_seed + s_counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(8, 'a');
    for (char &c : out)
    {
        c = letters[value % 36];
        value /= 36;
    }
    return out;
}

// Names longer than a folder entry may be are cut so that the temporary
// name still fits.
constexpr size_t MAX_TEMP_STEM = 200;
} // namespace

void FIO_OFSTREAM::open(const std::string &path, std::ios_base::openmode mode)
{
    open_stream(*this, path, mode | std::ios_base::out);
}

void FIO_IFSTREAM::open(const std::string &path, std::ios_base::openmode mode)
{
    open_stream(*this, path, mode | std::ios_base::in);
}

// ---- FIO_REPLACING_FILE ----------------------------------------------------

void FIO_REPLACING_FILE::fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

bool FIO_REPLACING_FILE::open(const std::string &path)
{
    if (m_fd >= 0 || !m_temp.empty())
    {
        fail(EBUSY);
        return false;
    }
    m_error = 0;
    const fs::path full = absolute_file(path);
    if (full.empty() || !full.has_filename())
    {
        m_path = path;
        fail(EINVAL);
        return false;
    }
    m_path = full.string();
    const std::string stem = full.filename().string().substr(0, MAX_TEMP_STEM);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string temp = (full.parent_path() / (stem + "." + unique_suffix() + ".tmp")).string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            m_fd = fd;
            m_temp = temp;
            return true;
        }
        if (errno != EEXIST)
        {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

bool FIO_REPLACING_FILE::write(const char *data, size_t size)
{
    if (m_fd < 0)
    {
        fail(EBADF);
        return false;
    }
    if (m_error != 0)
        return false;
    while (size > 0)
    {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FIO_REPLACING_FILE::commit()
{
    if (m_fd < 0)
    {
        fail(EBADF);
        discard();
        return false;
    }
    if (m_error == 0 && ::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (m_error == 0 && ::rename(m_temp.c_str(), m_path.c_str()) != 0)
        fail(errno);
    if (m_error != 0)
    {
        discard();
        return false;
    }
    m_temp.clear();
    return true;
}

void FIO_REPLACING_FILE::discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty())
    {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

std::string FIO_REPLACING_FILE::error_text() const
{
    return m_path + ": " + std::strerror(m_error != 0 ? m_error : EIO);
}

// ---- FIO_REPLACING_OFSTREAM ------------------------------------------------

namespace
{
constexpr size_t STREAM_ROOM = size_t{64} << 10;
}

FIO_REPLACING_OFSTREAM::BUFFER::BUFFER(FIO_REPLACING_FILE &file) : m_file(file), m_room(new char[STREAM_ROOM])
{
    setp(m_room.get(), m_room.get() + STREAM_ROOM);
}

void FIO_REPLACING_OFSTREAM::BUFFER::drop() { setp(m_room.get(), m_room.get() + STREAM_ROOM); }

bool FIO_REPLACING_OFSTREAM::BUFFER::flush_out()
{
    const size_t held = static_cast<size_t>(pptr() - pbase());
    setp(m_room.get(), m_room.get() + STREAM_ROOM);
    return held == 0 ? m_file.error() == 0 : m_file.write(m_room.get(), held);
}

FIO_REPLACING_OFSTREAM::BUFFER::int_type FIO_REPLACING_OFSTREAM::BUFFER::overflow(int_type ch)
{
    if (!flush_out())
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof()))
    {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize FIO_REPLACING_OFSTREAM::BUFFER::xsputn(const char *data, std::streamsize size)
{
    const size_t count = static_cast<size_t>(size);
    if (count <= static_cast<size_t>(epptr() - pptr()))
    {
        std::memcpy(pptr(), data, count);
        pbump(static_cast<int>(count));
        return size;
    }
    // A large piece goes straight to the file after what is held.
    if (!flush_out() || !m_file.write(data, count))
        return 0;
    return size;
}

FIO_REPLACING_OFSTREAM::FIO_REPLACING_OFSTREAM() : std::ostream(nullptr), m_buffer(m_file)
{
    rdbuf(&m_buffer);
    setstate(std::ios_base::badbit);
}

FIO_REPLACING_OFSTREAM::~FIO_REPLACING_OFSTREAM() { discard(); }

void FIO_REPLACING_OFSTREAM::open_replacing(const std::string &path)
{
    if (m_file.open(path))
        clear();
    else
        setstate(std::ios_base::failbit);
}

bool FIO_REPLACING_OFSTREAM::commit()
{
    if (!m_file.is_open())
    {
        setstate(std::ios_base::failbit);
        return false;
    }
    const bool flushed = m_buffer.flush_out();
    if (!flushed || !good())
    {
        setstate(std::ios_base::failbit);
        m_file.discard();
        return false;
    }
    if (!m_file.commit())
    {
        setstate(std::ios_base::failbit);
        return false;
    }
    setstate(std::ios_base::badbit);
    return true;
}

void FIO_REPLACING_OFSTREAM::discard()
{
    m_buffer.drop();
    m_file.discard();
    setstate(std::ios_base::badbit);
}
