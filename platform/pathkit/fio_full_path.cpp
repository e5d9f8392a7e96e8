/*
 * Makes a file name absolute and simplifies it, keeping the name as given when the system reports
 * an error instead.
 */
#include "pathkit/fio_full_path.h"

#include <filesystem>
#include <system_error>

#include "pathkit/pathkit.h"

std::string fio_get_unc_full_path(const std::string &path)
{
    if (path.empty())
        return std::string();
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec)
        full = std::filesystem::path(path);
    return fio_simplified_path(full).string();
}
