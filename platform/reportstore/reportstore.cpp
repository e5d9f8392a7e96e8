#include "reportstore/reportstore.h"

#include <mutex>

namespace
{
std::mutex s_mutex;

KDB_PATH &kdb_place()
{
    static KDB_PATH s_path;
    return s_path;
}
} // namespace

void RDB_REPORT::set_kdb_path(const KDB_PATH &path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    kdb_place() = path;
}

KDB_PATH RDB_REPORT::get_kdb_path()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return kdb_place();
}
