// The element descriptions and the device data items of the catalogue's
// devices, as one declarative table each: a device that is not listed has no
// elements and no data items.
#include "partcatalog/dev_basic_info_items.h"
#include "partcatalog/dev_device.h"

#include <algorithm>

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
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_IO, {{{0, "I/O pin"}}, {{1, 240}}, {{5, true}}}, {1, 2, 3}}},
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_RAM_BLOCK, {{{2, "Memory block"}}, {{1, 96}}, {}}}},
        {DEV_DEVICE_DRV16, {DEV_ELEMENT_LAB_LINE, {{}, {{1, 8}}, {}}}},
        // RAM block kinds: 261 small, 262 medium, 263 large.
        {DEV_DEVICE_DRE25, {static_cast<DEV_ELEMENT_ENUM>(261), {{{0, "RAM_S"}, {2, "Small memory block"}}, {{1, 64}}, {}}}},
        {DEV_DEVICE_DRE25, {static_cast<DEV_ELEMENT_ENUM>(262), {{{0, "RAM_M"}}, {{1, 32}}, {}}}},
        {DEV_DEVICE_DRV45, {DEV_ELEMENT_LE, {{{0, "LE"}, {2, "Logic cell"}}, {{1, 45000}}, {}}}},
        {DEV_DEVICE_DRV45, {DEV_ELEMENT_IO, {{{0, "I/O pin"}}, {{1, 480}}, {{5, false}}}, {1, 2, 3}}},
        // The router's wires (route-element type 1 of the die's graph), a
        // routing resource the routing usage lists (bool 1).
        {DEV_DEVICE_DRV45, {static_cast<DEV_ELEMENT_ENUM>(1), {{{0, "WIRE"}, {2, "Routing wire"}}, {{1, 192}}, {{1, true}}}}},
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
        {DEV_DEVICE_DRV16, {{{0, "DRV16"}}, {{1, 16}, {DEV_BASIC_INFO_INT_CRAM_COLS, 48}}, {{3, true}, {7, false}}}},
        // Bool 13: the device reports its pins' delay chains; 28: it offers
        // the pad-to-core chains.
        {DEV_DEVICE_DRV45, {{{0, "DRV45"}}, {{1, 45}, {DEV_BASIC_INFO_INT_CRAM_COLS, 64}}, {{3, false}, {13, true}, {28, true}}}},
        {DEV_DEVICE_SRN110, {{}, {{DEV_BASIC_INFO_INT_CRAM_COLS, 100}}, {}}},
        {DEV_DEVICE_PLH040, {{}, {{DEV_BASIC_INFO_INT_CRAM_COLS, 128}}, {}}},
    };
    return s_table;
}

// Column titles (string 2) of the location enums.
const std::vector<std::pair<int, DEV_DATA_ITEMS>> &location_desc_table()
{
    static const std::vector<std::pair<int, DEV_DATA_ITEMS>> s_table = {
        {DEV_LOCATION_X, {{{2, "X Coordinate"}}, {}, {}}},
        {DEV_LOCATION_Y, {{{2, "Y Coordinate"}}, {}, {}}},
        {DEV_LOCATION_Z, {{{2, "Z Coordinate"}}, {}, {}}},
    };
    return s_table;
}

// The pads of a device, named like the package pins they are bonded to:
// "PIN_1" to "PIN_<count>", a bank per pins_per_bank of them in order. Each
// pad is known by name: its global id is the die location of that name.
// Every pin is bonded to its pad, a bonded user I/O pad.
struct PAD_ROW
{
    DEV_DEVICE_ENUM device;
    int count;
    int pins_per_bank;
    // VCCIO voltages (DEV_VOLTAGE_ENUM values) of the lower and the upper
    // half of the banks.
    int low_banks_vccio;
    int high_banks_vccio;
};
constexpr PAD_ROW s_pad_table[] = {
    {DEV_DEVICE_DRV45, 48, 12, 10, 8},
};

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

void dev_fill_catalogue_pads(DEV_DEVICE_ENUM device, DEV_PAD_INFO &pads, DEV_PKG_INFO &pins)
{
    for (const PAD_ROW &row : s_pad_table)
    {
        if (row.device != device)
            continue;
        // Banks are numbered from 1; bank 0 has no pads.
        const int banks = (row.count + row.pins_per_bank - 1) / row.pins_per_bank;
        pads.set_int_data(4, banks + 1);
        for (int n = 1; n <= row.count; ++n)
        {
            const std::string name = "PIN_" + std::to_string(n);
            const int bank = (n - 1) / row.pins_per_bank + 1;
            const int pad = pads.add_pad(name, -1, bank);
            // Bonded user I/O pads on bonded pins.
            pads.get_pad(pad)->set_bool_data(0, true);
            pads.get_pad(pad)->set_bool_data(7, true);
            const int pin = pins.add_pin(name);
            pins.set_pin_bool_data(pin, 0, true);
            pins.add_pin_pad(pin, pad);
            pads.get_pad(pad)->set_int_data(1, pin);
        }
        for (int bank = 1; bank <= banks; ++bank)
            pins.set_bank_vccio_voltage(bank, bank <= banks / 2 ? row.low_banks_vccio : row.high_banks_vccio);
        DEV_IO_STANDARD_DESC &lvttl = pads.add_io_standard_desc(1);
        lvttl.set_int_data(23, 10);
    }
}

void DEV_BASIC_INFO::set_element(const DEV_ELEMENT_DESC &desc)
{
    for (DEV_ELEMENT_DESC &own : m_elements)
    {
        if (own.get_element_enum() == desc.get_element_enum())
        {
            own = desc;
            return;
        }
    }
    m_elements.push_back(desc);
}

const DEV_DATA_ITEMS *DEV_BASIC_INFO::get_location_desc(int location_enum) const
{
    for (const auto &[e, items] : location_desc_table())
    {
        if (e == location_enum)
            return &items;
    }
    return nullptr;
}

std::vector<DEV_ELEMENT_ENUM> DEV_BASIC_INFO::get_element_enums() const
{
    std::vector<DEV_ELEMENT_ENUM> out;
    auto add = [&](DEV_ELEMENT_ENUM e) {
        if (std::find(out.begin(), out.end(), e) == out.end())
            out.push_back(e);
    };
    for (const ELEMENT_ROW &row : element_table())
    {
        if (row.device == m_device)
            add(row.desc.get_element_enum());
    }
    for (const DEV_ELEMENT_DESC &own : m_elements)
        add(own.get_element_enum());
    return out;
}

const DEV_ELEMENT_DESC *DEV_BASIC_INFO::get_element_by_enum(DEV_ELEMENT_ENUM element) const
{
    for (const DEV_ELEMENT_DESC &own : m_elements)
    {
        if (own.get_element_enum() == element)
            return &own;
    }
    for (const ELEMENT_ROW &row : element_table())
    {
        if (row.device == m_device && row.desc.get_element_enum() == element)
            return &row.desc;
    }
    return nullptr;
}

bool DEV_BASIC_INFO::is_valid_bool_enum(int item) const
{
    if (std::find(m_removed_bools.begin(), m_removed_bools.end(), item) != m_removed_bools.end())
        return m_bools.count(item) != 0;
    return m_bools.count(item) != 0 || device_items(m_device).is_valid_bool_enum(item);
}
bool DEV_BASIC_INFO::get_bool_data(int item) const
{
    if (!is_valid_bool_enum(item))
        return false;
    const auto it = m_bools.find(item);
    return it != m_bools.end() ? it->second : device_items(m_device).get_bool_data(item);
}
bool DEV_BASIC_INFO::is_valid_int_enum(int item) const
{
    return m_ints.count(item) != 0 || device_items(m_device).is_valid_int_enum(item);
}
int DEV_BASIC_INFO::get_int_data(int item) const
{
    const auto it = m_ints.find(item);
    return it != m_ints.end() ? it->second : device_items(m_device).get_int_data(item);
}
bool DEV_BASIC_INFO::is_valid_string_enum(int item) const
{
    return m_strings.count(item) != 0 || device_items(m_device).is_valid_string_enum(item);
}
std::string DEV_BASIC_INFO::get_string_data(int item) const
{
    const auto it = m_strings.find(item);
    return it != m_strings.end() ? it->second : device_items(m_device).get_string_data(item);
}
