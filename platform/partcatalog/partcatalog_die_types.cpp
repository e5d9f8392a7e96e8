// Die types of parts by die location.
#include <map>
#include <mutex>
#include <utility>

#include "partcatalog/partcatalog_die_types.h"

namespace
{
struct DIE_TYPES
{
    // Guards types; the functions below hold it for their whole map access.
    std::mutex mutex;
    std::map<std::pair<int, int>, int> types;
};
DIE_TYPES &die_types()
{
    // Built on the first call, so use during static initialisation elsewhere does not depend on
    // link order.
    static DIE_TYPES s_types;
    return s_types;
}
} // namespace

int dev_get_device_die_type_of(DEV_PART_ENUM part, int die_location)
{
    // Checked on reading only: a type set for an unknown part is stored, yet reads back as 0.
    if (!DEV_PART_MANAGER::get().is_known_part(part))
        return 0;
    DIE_TYPES &t = die_types();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.types.find({static_cast<int>(part), die_location});
    return it == t.types.end() ? 0 : it->second;
}

void dev_set_device_die_type_of(DEV_PART_ENUM part, int die_location, int die_type)
{
    DIE_TYPES &t = die_types();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.types[{static_cast<int>(part), die_location}] = die_type;
}

void dev_clear_device_die_types()
{
    DIE_TYPES &t = die_types();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.types.clear();
}
