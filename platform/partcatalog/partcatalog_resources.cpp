// Resource counts of the catalogue's parts.
#include "partcatalog/partcatalog_resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{
// Parts with a hard processor system; every other known part has none.
int table_cpu_cores(DEV_PART_ENUM part)
{
    switch (part)
    {
    case DEV_PART_SRN110F1517C2:
    case DEV_PART_PLH040F1152C1:
        return 1;
    default:
        return 0;
    }
}

struct RESOURCE_STATE
{
    // Guards changes, which setters and lookups may reach from different threads.
    std::mutex mutex;
    // (part, resource) -> count set beyond the table.
    std::map<std::pair<int, int>, int> changes;
};

RESOURCE_STATE &resource_state()
{
    static RESOURCE_STATE s;
    return s;
}
} // namespace

int DEV_PART_MANAGER::get_device_resource_count_of(DEV_PART_ENUM part, int resource) const
{
    // Comes before the changes, so a count set for an unknown part is still answered with -1.
    if (get_info(part) == nullptr)
        return -1;
    {
        RESOURCE_STATE &s = resource_state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // A change wins over the table for whatever resource number it was set, a count of 0
        // included.
        auto it = s.changes.find({part, resource});
        if (it != s.changes.end())
            return it->second;
    }
    // Here -1 means that no count is held, while 0 is a real count. For DEV_PART_SRN110F1517C2,
    // resource 32 gives 1 and resource 33 gives -1 unless changed.
    return resource == DEV_RESOURCE_CPU_CORE ? table_cpu_cores(part) : -1;
}

void dev_set_device_resource_count(DEV_PART_ENUM part, int resource, int count)
{
    RESOURCE_STATE &s = resource_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.changes[{part, resource}] = count;
}

void dev_clear_resource_count_changes()
{
    RESOURCE_STATE &s = resource_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.changes.clear();
}
