/*
 * Holds named text tables by group in one process-wide store and serves them as name lists and
 * streams. Each CHK_PROJECT_STORAGE reads that same store, so tables are shared by the databases
 * of every device, and changes show at once in databases already loaded. The functions that touch
 * the store hold its mutex while they do so and hand out copies, so results stay usable after a
 * table is replaced or cleared.
 */
#include "chipcheck/chk_device_database.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "partloader/partloader.h"

namespace
{
struct TABLES
{
    std::mutex mutex;
    // Per group, the tables in the order they were put in.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
};
TABLES &tables()
{
    static TABLES s_tables;
    return s_tables;
}
} // namespace

std::vector<std::string> CHK_PROJECT_STORAGE::get_table_group_entries(const std::string &group) const
{
    TABLES &t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<std::string> names;
    const auto it = t.groups.find(group);
    if (it != t.groups.end())
    {
        for (const auto &entry : it->second)
            names.push_back(entry.first);
    }
    return names;
}

std::unique_ptr<std::istream> CHK_PROJECT_STORAGE::open_entry(const std::string &group, const std::string &name) const
{
    TABLES &t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.groups.find(group);
    if (it != t.groups.end())
    {
        for (const auto &entry : it->second)
        {
            if (entry.first == name)
                return std::make_unique<std::istringstream>(entry.second);
        }
    }
    // Reached for an unknown group as well as for an unknown table in a known group.
    throw std::runtime_error("Device database has no table " + group + "/" + name);
}

std::shared_ptr<CHK_DEVICE_DATABASE> load_device_database_for_current_device()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        throw std::runtime_error("No current device to load the device database of");
    return std::make_shared<CHK_DEVICE_DATABASE>(std::to_string(static_cast<int>(device->get_basic_info()->get_part_enum())));
}

void chk_set_device_table(const std::string &group, const std::string &name, const std::string &text)
{
    TABLES &t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Creates the group on first use.
    auto &entries = t.groups[group];
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto &e) { return e.first == name; });
    // Replacing in place keeps the table's position in the group's order.
    if (it != entries.end())
        it->second = text;
    else
        entries.emplace_back(name, text);
}

void chk_clear_device_tables()
{
    TABLES &t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.groups.clear();
}
