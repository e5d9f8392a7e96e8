/*
 * Keeps one process-wide set of the snapshots being written, guarded by a mutex that each call
 * takes. Writers add and remove keys, and readers test for membership.
 */
#include "stagecheck/stagecheck.h"

#include <mutex>
#include <set>

namespace
{
struct MARKS
{
    std::mutex mutex;
    std::set<std::string> keys;
};

MARKS &marks()
{
    static MARKS s_marks;
    return s_marks;
}

// Iteration and model are left out, so /user/rev/top/1.0/placed and
// /user/rev/top/1.0/placed/3/names give the same key.
std::string key_of(const KDB_PATH &path)
{
    return path.get_vlnv().to_string() + "/" + path.get_snapshot();
}
} // namespace

namespace FSTATUS
{
DB_READ_STATE are_reads_allowed(const KDB_PATH &path)
{
    std::lock_guard<std::mutex> lock(marks().mutex);
    return marks().keys.count(key_of(path)) != 0 ? WRITE_IN_PROGRESS : READS_ALLOWED;
}

void set_write_in_progress(const KDB_PATH &path, bool writing)
{
    std::lock_guard<std::mutex> lock(marks().mutex);
    if (writing)
        marks().keys.insert(key_of(path));
    else
        marks().keys.erase(key_of(path));
}

void clear_write_marks()
{
    std::lock_guard<std::mutex> lock(marks().mutex);
    marks().keys.clear();
}
} // namespace FSTATUS
