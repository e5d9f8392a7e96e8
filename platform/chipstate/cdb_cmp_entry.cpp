// Compiled entries attached to revision sections.
#include <map>
#include <memory>
#include <mutex>

#include "chipstate/chipstate.h"

namespace
{
// Owns the attached entries, keyed by section address; the sections are not owned or looked into.
struct ENTRIES
{
    std::mutex mutex;
    std::map<const HDB_NAMESPACE *, std::unique_ptr<CDB_DB_ENTRIES>> by_section;
};

ENTRIES &entries()
{
    static ENTRIES e;
    return e;
}
} // namespace

// The mutex covers the lookup alone; the returned pointer stays owned by the map and dies with a
// detach, a new attach or a full clear.
CDB_DB_ENTRIES *CDB_CMP_ENTRY::get_db_entries(const HDB_NAMESPACE *section)
{
    ENTRIES &e = entries();
    std::lock_guard<std::mutex> lock(e.mutex);
    auto it = e.by_section.find(section);
    return it == e.by_section.end() ? nullptr : it->second.get();
}

// Any earlier entries of the section are destroyed and replaced by freshly built ones.
CDB_DB_ENTRIES *CDB_CMP_ENTRY::attach_db_entries(const HDB_NAMESPACE *section)
{
    ENTRIES &e = entries();
    std::lock_guard<std::mutex> lock(e.mutex);
    auto &slot = e.by_section[section];
    slot = std::make_unique<CDB_DB_ENTRIES>();
    return slot.get();
}

void CDB_CMP_ENTRY::detach_db_entries(const HDB_NAMESPACE *section)
{
    ENTRIES &e = entries();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.by_section.erase(section);
}

void CDB_CMP_ENTRY::free_all_db_entries()
{
    ENTRIES &e = entries();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.by_section.clear();
}
