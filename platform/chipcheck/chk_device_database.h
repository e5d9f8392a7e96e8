#pragma once
// The device database of the current device as the report panels read it:
// named text tables kept in groups of its project storage. Tests and
// fixtures put tables in with chk_set_device_table.
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CHK_PROJECT_STORAGE
{
public:
    // The names of the group's tables in the order they were put in; empty
    // for an unknown group.
    std::vector<std::string> get_table_group_entries(const std::string &group) const;
    // A stream over the table's text; std::runtime_error for a table the
    // group does not hold.
    std::unique_ptr<std::istream> open_entry(const std::string &group, const std::string &name) const;
};

class CHK_DEVICE_DATABASE
{
public:
    explicit CHK_DEVICE_DATABASE(std::string device) : m_device(std::move(device)) {}
    // The part number of the device, as text.
    const std::string &get_device_name() const { return m_device; }
    const CHK_PROJECT_STORAGE &get_project_storage() const { return m_storage; }

private:
    std::string m_device;
    CHK_PROJECT_STORAGE m_storage;
};

// The database of the current device; std::runtime_error when there is no
// current device.
std::shared_ptr<CHK_DEVICE_DATABASE> load_device_database_for_current_device();

// Puts a table into a group (replacing one of the same name) or removes all.
void chk_set_device_table(const std::string &group, const std::string &name, const std::string &text);
void chk_clear_device_tables();
