#include "pathkit/fio_stream.h"

#include <system_error>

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
} // namespace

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
        clear();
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
    fs::rename(m_temp, m_path, ec);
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
