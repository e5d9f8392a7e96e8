#pragma once
// Stand-in of a loaded device: its basic information (part, device, family)
// and its die information, whose placement and routing data are loaded and
// unloaded on request and which holds the die's routing-graph information.
#include <memory>
#include <string>

#include "partcatalog/partcatalog.h"
#include "routinggraph/routinggraph.h"

enum DEV_DIE_INFO_TYPE_ENUM : int
{
    DEV_DIE_INFO_TYPE_ROUTE = 2,
    DEV_DIE_INFO_TYPE_PLACE = 4,
};

class DEV_BASIC_INFO
{
public:
    explicit DEV_BASIC_INFO(DEV_PART_ENUM part);
    DEV_PART_ENUM get_part_enum() const { return m_part; }
    DEV_DEVICE_ENUM get_device_enum() const { return m_device; }
    DEV_FAMILY_ENUM get_family_enum() const { return m_family; }

private:
    DEV_PART_ENUM m_part;
    DEV_DEVICE_ENUM m_device;
    DEV_FAMILY_ENUM m_family;
};

class DEV_DIE_INFO
{
public:
    DEV_DIE_INFO(int columns, int rows) : m_dygr(columns, rows) {}

    // Loads the data of one kind; false when the load was made to fail.
    bool load_data(DEV_DIE_INFO_TYPE_ENUM type);
    // The suite's form with a data folder; an empty path takes the installed data.
    bool load_data(DEV_DIE_INFO_TYPE_ENUM type, const std::string &) { return load_data(type); }
    void unload_data(DEV_DIE_INFO_TYPE_ENUM type);
    bool is_data_loaded(DEV_DIE_INFO_TYPE_ENUM type) const;
    // Test hook: later loads of that kind fail (true) or succeed (false).
    void set_load_failure(DEV_DIE_INFO_TYPE_ENUM type, bool fail);

    const DYGR_DIE_INFO *get_dygr_die_info() const { return &m_dygr; }
    DYGR_DIE_INFO *get_dygr_die_info() { return &m_dygr; }

private:
    DYGR_DIE_INFO m_dygr;
    // Indexed by the type's value.
    bool m_loaded[DEV_DIE_INFO_TYPE_PLACE + 1] = {};
    bool m_fail[DEV_DIE_INFO_TYPE_PLACE + 1] = {};
};

class DEV_DEVICE
{
public:
    // Null for an unknown part or one whose device data is not installed.
    static std::unique_ptr<DEV_DEVICE> create(DEV_PART_ENUM part);

    const DEV_BASIC_INFO *get_basic_info() const { return &m_basic; }
    const DEV_DIE_INFO *get_die_info() const { return &m_die; }
    DEV_DIE_INFO *get_die_info() { return &m_die; }

private:
    explicit DEV_DEVICE(DEV_PART_ENUM part);
    DEV_BASIC_INFO m_basic;
    DEV_DIE_INFO m_die;
};
