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
