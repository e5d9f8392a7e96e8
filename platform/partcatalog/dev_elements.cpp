// The element descriptions and the device data items of the catalogue's
// devices, as one declarative table each: a device that is not listed has no
// elements and no data items.
#include "partcatalog/dev_device.h"

namespace
{
struct ELEMENT_ROW
{
    DEV_DEVICE_ENUM device;
    DEV_ELEMENT_DESC desc;
};

struct DEVICE_ROW
{
    DEV_DEVICE_ENUM device;
    DEV_DATA_ITEMS items;
};

// Strings {0 name, 2 marketing name}, ints {1 total count}, bools by number.
const std::vector<ELEMENT_ROW> &element_table()
{
    static const std::vector<ELEMENT_ROW> s_table = {
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_LE, {{{0, "LE"}, {2, "Logic cell"}}, {{1, 16000}}, {}}}},
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_IO, {{{0, "I/O pin"}}, {{1, 240}}, {{5, true}}}}},
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_RAM_BLOCK, {{{2, "Memory block"}}, {{1, 96}}, {}}}},
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_LAB_LINE, {{}, {{1, 8}}, {}}}},
        // RAM block kinds: 261 small, 262 medium, 263 large.
        {DEV_DEVICE_DRE25, {static_cast<DEV_ELEMENT_ENUM>(261), {{{0, "RAM_S"}, {2, "Small memory block"}}, {{1, 64}}, {}}}},
        {DEV_DEVICE_DRE25, {static_cast<DEV_ELEMENT_ENUM>(262), {{{0, "RAM_M"}}, {{1, 32}}, {}}}},
        {DEV_DEVICE_DRV45, {DEV_ELEMENT_LE, {{{0, "LE"}, {2, "Logic cell"}}, {{1, 45000}}, {}}}},
        {DEV_DEVICE_DRV45, {DEV_ELEMENT_IO, {{{0, "I/O pin"}}, {{1, 480}}, {{5, false}}}}},
        {DEV_DEVICE_SRN110, {DEV_ELEMENT_LE, {{{0, "LE"}, {2, "Adaptive logic cell"}}, {{1, 110000}}, {}}}},
        // 259: the device's memory blocks come in one kind only.
        {DEV_DEVICE_SRN110, {static_cast<DEV_ELEMENT_ENUM>(259), {{{0, "Unified memory"}}, {{1, 1}}, {}}}},
        {DEV_DEVICE_SRN110, {static_cast<DEV_ELEMENT_ENUM>(262), {{{2, "Memory block"}}, {{1, 240}}, {}}}},
        // Int 20 is the element's ownership class: 4 and 5 are owned by
        // their location.
        {DEV_DEVICE_SRN110, {static_cast<DEV_ELEMENT_ENUM>(3501), {{{0, "Sector clock tap"}}, {{1, 64}, {20, 4}}, {}}}},
        {DEV_DEVICE_PLH040, {static_cast<DEV_ELEMENT_ENUM>(3501), {{{0, "Sector clock tap"}}, {{1, 64}, {20, 5}}, {}}}},
        {DEV_DEVICE_PLH040, {static_cast<DEV_ELEMENT_ENUM>(3502), {{{0, "Row tap"}}, {{1, 64}, {20, 3}}, {}}}},
    };
    return s_table;
}

const std::vector<DEVICE_ROW> &device_table()
{
    static const std::vector<DEVICE_ROW> s_table = {
        {DEV_DEVICE_DRV16, {{{0, "DRV16"}}, {{1, 16}}, {{3, true}, {7, false}}}},
        {DEV_DEVICE_DRV45, {{{0, "DRV45"}}, {{1, 45}}, {{3, false}}}},
    };
    return s_table;
}

const DEV_DATA_ITEMS &device_items(DEV_DEVICE_ENUM device)
{
    static const DEV_DATA_ITEMS s_none;
    for (const DEVICE_ROW &row : device_table())
    {
        if (row.device == device)
            return row.items;
    }
    return s_none;
}
} // namespace

std::string DEV_DATA_ITEMS::get_string_data(int item) const
{
    const std::string *value = find(m_strings, item);
    return value ? *value : std::string();
}

int DEV_DATA_ITEMS::get_int_data(int item) const
{
    const int *value = find(m_ints, item);
    return value ? *value : 0;
}

bool DEV_DATA_ITEMS::get_bool_data(int item) const
{
    const bool *value = find(m_bools, item);
    return value ? *value : false;
}

const DEV_ELEMENT_DESC *DEV_BASIC_INFO::get_element_by_enum(DEV_ELEMENT_ENUM element) const
{
    for (const ELEMENT_ROW &row : element_table())
    {
        if (row.device == m_device && row.desc.get_element_enum() == element)
            return &row.desc;
    }
    return nullptr;
}

bool DEV_BASIC_INFO::is_valid_bool_enum(int item) const { return device_items(m_device).is_valid_bool_enum(item); }
bool DEV_BASIC_INFO::get_bool_data(int item) const { return device_items(m_device).get_bool_data(item); }
bool DEV_BASIC_INFO::is_valid_int_enum(int item) const { return device_items(m_device).is_valid_int_enum(item); }
int DEV_BASIC_INFO::get_int_data(int item) const { return device_items(m_device).get_int_data(item); }
bool DEV_BASIC_INFO::is_valid_string_enum(int item) const
{
    return device_items(m_device).is_valid_string_enum(item);
}
std::string DEV_BASIC_INFO::get_string_data(int item) const { return device_items(m_device).get_string_data(item); }
