#pragma once
// The periphery of a loaded device: location coordinates, the die's pads with
// their I/O-standard descriptions, and the package's pins.
//
// A pad is found by its global id (the atom location index of its site):
// either the id it was given, or, for a pad known by name only (the
// catalogue's), the id whose die location carries that name.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DEV_DIE_INFO;

// Coordinates of a location (device location enums); 0 is no enum.
enum DEV_LOCATION_ENUM : int
{
    DEV_LOCATION_INVALID = 0,
    DEV_LOCATION_X = 1,
    DEV_LOCATION_Y = 2,
    DEV_LOCATION_Z = 3, // the index among the sites at one grid point
};

// A location as coordinates by location enum.
class DEV_LOCATION
{
public:
    DEV_LOCATION() = default;
    explicit DEV_LOCATION(std::map<int, int> coordinates) : m_coordinates(std::move(coordinates)) {}
    bool has(int location_enum) const { return m_coordinates.count(location_enum) != 0; }
    // 0 for an enum the location lacks.
    int get(int location_enum) const;
    bool empty() const { return m_coordinates.empty(); }

private:
    std::map<int, int> m_coordinates;
};

// Typed data items by number with a setter; an item never set is not valid.
class DEV_ITEM_SET
{
public:
    bool is_valid_int_enum(int item) const
    {
        return is_small(item) ? bit(m_valid_ints, item) : m_ints.find(item) != nullptr;
    }
    bool is_valid_bool_enum(int item) const
    {
        return is_small(item) ? bit(m_valid_bools, item) : m_bools.count(item) != 0;
    }
    bool is_valid_string_enum(int item) const
    {
        return is_small(item) ? bit(m_valid_strings, item) : m_strings.find(item) != nullptr;
    }
    int get_int_data(int item) const
    {
        const int *value = find_int_data(item);
        return value != nullptr ? *value : 0;
    }
    // The item itself without a copy; null when it was never set.
    const std::string *find_string_data(int item) const
    {
        return is_small(item) && !bit(m_valid_strings, item) ? nullptr : m_strings.find(item);
    }
    const int *find_int_data(int item) const
    {
        return is_small(item) && !bit(m_valid_ints, item) ? nullptr : m_ints.find(item);
    }
    bool get_bool_data(int item) const
    {
        return is_small(item) ? bit(m_bool_values, item) : get_large_bool_data(item);
    }
    std::string get_string_data(int item) const;
    void set_int_data(int item, int value)
    {
        m_ints.set(item, value);
        set_bit(m_valid_ints, item, true);
    }
    void set_bool_data(int item, bool value)
    {
        if (is_small(item))
        {
            set_bit(m_valid_bools, item, true);
            set_bit(m_bool_values, item, value);
        }
        else
            m_bools[item] = value;
    }
    void set_string_data(int item, const std::string &value)
    {
        m_strings.set(item, value);
        set_bit(m_valid_strings, item, true);
    }
    void remove_int_data(int item)
    {
        m_ints.erase(item);
        set_bit(m_valid_ints, item, false);
    }
    // Items below this number are looked up in bit masks (bit item % 64 of
    // word item / 64): a report asks dozens of them for every pad and pin.
    static constexpr int k_small_items = 128;
    using MASK = uint64_t[k_small_items / 64];
    // The masks themselves, for a caller that keeps what it reads of many
    // sets beside each other: which small items are valid, and the small
    // booleans' values (a value bit is never on without its valid bit).
    const MASK &valid_int_mask() const { return m_valid_ints; }
    const MASK &valid_bool_mask() const { return m_valid_bools; }
    const MASK &bool_value_mask() const { return m_bool_values; }
    const MASK &valid_string_mask() const { return m_valid_strings; }
private:
    // Items by number in one sorted array: a set holds a handful, and one
    // block of memory is found faster than the nodes of a tree.
    template <class VALUE> class FLAT_ITEMS
    {
    public:
        const VALUE *find(int item) const
        {
            const auto it = lower(item);
            return it != m_items.end() && it->first == item ? &it->second : nullptr;
        }
        void set(int item, const VALUE &value)
        {
            const auto it = lower(item);
            if (it != m_items.end() && it->first == item)
                m_items[static_cast<size_t>(it - m_items.begin())].second = value;
            else
                m_items.insert(it, {item, value});
        }
        void erase(int item)
        {
            const auto it = lower(item);
            if (it != m_items.end() && it->first == item)
                m_items.erase(it);
        }

    private:
        typename std::vector<std::pair<int, VALUE>>::const_iterator lower(int item) const
        {
            // Most sets are small: a straight scan beats a binary search.
            if (m_items.size() > 16)
                return std::lower_bound(m_items.begin(), m_items.end(), item,
                                        [](const std::pair<int, VALUE> &entry, int key) { return entry.first < key; });
            auto it = m_items.begin();
            while (it != m_items.end() && it->first < item)
                ++it;
            return it;
        }
        std::vector<std::pair<int, VALUE>> m_items;
    };

    static bool is_small(int item) { return item >= 0 && item < k_small_items; }
    static bool bit(const MASK &mask, int item) { return (mask[item >> 6] >> (item & 63)) & 1u; }
    static void set_bit(MASK &mask, int item, bool on)
    {
        if (!is_small(item))
            return;
        const uint64_t b = uint64_t(1) << (item & 63);
        mask[item >> 6] = on ? (mask[item >> 6] | b) : (mask[item >> 6] & ~b);
    }
    bool get_large_bool_data(int item) const;

    MASK m_valid_ints = {};
    MASK m_valid_bools = {};
    MASK m_bool_values = {};
    MASK m_valid_strings = {};
    FLAT_ITEMS<int> m_ints;
    // Boolean items from k_small_items up (the smaller ones live in the masks).
    std::map<int, bool> m_bools;
    FLAT_ITEMS<std::string> m_strings;
};

// The description of an I/O standard at the pads: integer items (0 the
// VCCIO voltage, 23 the default output load in pF), two-dimensional integer
// items (a table per item, such as the slew rates, 11, or the pre-emphasis
// settings, 17), and the real VCC and GND currents in mA by current strength.
class DEV_IO_STANDARD_DESC : public DEV_ITEM_SET
{
public:
    explicit DEV_IO_STANDARD_DESC(int standard = 0) : m_standard(standard) {}
    int get_io_standard() const { return m_standard; }
    bool is_valid_2d_int_enum(int item) const { return m_2d.count(item) != 0; }
    void set_2d_int_data(int item, std::vector<std::vector<int>> values) { m_2d[item] = std::move(values); }
    bool is_valid_current_enum(int strength) const { return m_currents.count(strength) != 0; }
    // 0 for a strength without currents.
    int get_real_vcc_current(int strength) const;
    int get_real_gnd_current(int strength) const;
    void set_real_currents(int strength, int vcc, int gnd) { m_currents[strength] = {vcc, gnd}; }

private:
    int m_standard;
    std::map<int, std::vector<std::vector<int>>> m_2d;
    std::map<int, std::pair<int, int>> m_currents;
};

// One pad: integer item 2 is its I/O bank, 8 and 9 its VCCIO and GND group,
// 10 and 11 those groups' maximum currents; boolean item 0 says it is bonded,
// 7 a user I/O pad, 66 a dedicated input pad. A pad may describe the
// standards it offers with descriptions of its own.
class DEV_PAD : public DEV_ITEM_SET
{
public:
    enum : int
    {
        INT_IO_BANK = 2,
    };
    const std::string &get_name() const { return m_name; }
    // The pad id the pad info gave it (string 0 is its name too).
    int get_id() const { return m_id; }
    // Null when the pad does not describe the standard.
    const DEV_IO_STANDARD_DESC *get_io_standard_desc_by_enum(int standard) const;
    DEV_IO_STANDARD_DESC &add_io_standard_desc(int standard);

private:
    friend class DEV_PAD_INFO;
    std::string m_name;
    int m_id = -1;
    int32_t m_gid = -1;
    std::map<int, DEV_IO_STANDARD_DESC> m_descs;
};

// One I/O placement rule of the device: string item 0 its id; integer items
// 1 its category, 2 its severity, 3 its area.
class DEV_IO_RULE : public DEV_ITEM_SET
{
public:
    explicit DEV_IO_RULE(int rule = 0) : m_rule(rule) {}
    int get_io_rule_enum() const { return m_rule; }

private:
    int m_rule;
};

// The die's pads and the pad-level items of the device (bool 5: the slew
// rate is programmable unless it is false; bools 15 and 16: the input and
// output on-chip termination features; ints 1 and 2: the numbers of VCCIO
// and GND groups; int 3: the default I/O standard; int 4: the number of I/O
// banks), and the device's I/O placement rules in their order.
class DEV_PAD_INFO : public DEV_ITEM_SET
{
public:
    explicit DEV_PAD_INFO(const DEV_DIE_INFO *die = nullptr) : m_die(die) {}

    // Adds a pad; a negative gid makes a pad known by name only. Answers its
    // pad id (from 0 in order).
    int add_pad(const std::string &name, int32_t gid, int bank);
    int get_number_of_pads() const { return static_cast<int>(m_pads.size()); }
    // Null for an unknown pad id (inline: asked for every pad of every pin).
    const DEV_PAD *get_pad(int pad_id) const
    {
        return pad_id >= 0 && pad_id < get_number_of_pads() ? &m_pads[static_cast<size_t>(pad_id)] : nullptr;
    }
    DEV_PAD *get_pad(int pad_id)
    {
        return pad_id >= 0 && pad_id < get_number_of_pads() ? &m_pads[static_cast<size_t>(pad_id)] : nullptr;
    }
    // -1 when no pad sits at the global id.
    int get_pad_id_by_global_id(int32_t gid) const;
    // The pad at the global id; null when none sits there.
    const DEV_PAD *get_pad_by_global_id(uint32_t gid) const
    {
        return get_pad(get_pad_id_by_global_id(static_cast<int32_t>(gid)));
    }
    // The global id a pad was given (-1 for a pad known by name only).
    int32_t get_pad_global_id(int pad_id) const;
    // The pad of that name known by name only; -1 when none.
    int find_unplaced_pad(const std::string &name) const;
    // Places a pad known by name only at the global id (device data that
    // give the catalogue's pads their sites); false for another pad.
    bool set_pad_global_id(int pad_id, int32_t gid);

    // Adds the description of a standard (its default one when it is the
    // first for that standard) and answers it.
    DEV_IO_STANDARD_DESC &add_io_standard_desc(int standard);
    const std::vector<DEV_IO_STANDARD_DESC> &get_io_standard_descs() const { return m_descs; }
    // The standards described, in the order first added.
    std::vector<int> get_io_standard_enums() const;
    // Null when the standard is not described.
    const DEV_IO_STANDARD_DESC *get_default_desc_for_io_standard(int standard) const;

    DEV_IO_RULE &add_io_rule(int rule);
    const std::deque<DEV_IO_RULE> &get_io_rules() const { return m_rules; }

    // The voltages (DEV_VOLTAGE_ENUM values) a configuration device may use
    // in a programming mode; false when the device lists none for the mode.
    bool get_configuration_voltages(int programming_mode, std::vector<int> &voltages) const;
    void set_configuration_voltages(int programming_mode, std::vector<int> voltages)
    {
        m_config_voltages[programming_mode] = std::move(voltages);
    }

private:
    const DEV_DIE_INFO *m_die;
    std::vector<DEV_PAD> m_pads;
    // The first pad at each global id, and how many pads are known by name
    // only: reports look a pad up by global id for every pin atom.
    std::unordered_map<int32_t, int> m_pad_by_gid;
    int m_unplaced_pads = 0;
    std::vector<DEV_IO_STANDARD_DESC> m_descs;
    std::deque<DEV_IO_RULE> m_rules;
    std::map<int, std::vector<int>> m_config_voltages;
};

constexpr int DEV_ILLEGAL_PIN_ID = -1;
constexpr int DEV_ILLEGAL_MIG_PART_ID = -1;

// The package's pins by name, each with the pads bonded to it and typed
// items: string 0 its name, string 3 its pin id in the migration devices' common pin frame;
// bool 0 bonded, 11 a VCCPD supply, 16 a VREF pin, 30 configuration only;
// int 2 its bank, 11 its supply type; int list 3 the banks of a pin that
// serves several. The package also knows each bank's VCCIO voltage, its
// nets (the pins on each package net by name), its parasitic values by kind
// and pad name, and items of its own (bool 4: an exposed pad; int 14: the
// core supply's type).
class DEV_PKG_INFO : public DEV_ITEM_SET
{
public:
    enum : int
    {
        STRING_MIGRATION_PIN_ID = 3,
    };
    // Answers the pin id (from 0 in order); a name given twice keeps its id.
    int add_pin(const std::string &name);
    int get_number_of_pins() const { return static_cast<int>(m_pins.size()); }
    // DEV_ILLEGAL_PIN_ID for an unknown name.
    int get_pin_id_by_string(const std::string &name) const;
    const std::string &get_pin_name(int pin_id) const;
    // The pin's typed items (its int lists aside) as one set, so that a
    // caller asking many of them finds the pin once; null for an unknown pin.
    const DEV_ITEM_SET *get_pin_items(int pin_id) const
    {
        return pin_id >= 0 && pin_id < get_number_of_pins() ? &m_pins[static_cast<size_t>(pin_id)].items : nullptr;
    }
    bool is_valid_pin_string_enum(int pin_id, int item) const;
    std::string get_pin_string_data(int pin_id, int item) const;
    void set_pin_string_data(int pin_id, int item, const std::string &value);
    bool is_valid_pin_bool_enum(int pin_id, int item) const
    {
        const DEV_ITEM_SET *items = get_pin_items(pin_id);
        return items != nullptr && items->is_valid_bool_enum(item);
    }
    bool get_pin_bool_data(int pin_id, int item) const
    {
        const DEV_ITEM_SET *items = get_pin_items(pin_id);
        return items != nullptr && items->get_bool_data(item);
    }
    void set_pin_bool_data(int pin_id, int item, bool value);
    bool is_valid_pin_int_enum(int pin_id, int item) const;
    int get_pin_int_data(int pin_id, int item) const;
    void set_pin_int_data(int pin_id, int item, int value);
    // Inline as far as the pin's lists: most pins have none, and a report
    // asks it of every pin without a bank.
    bool is_valid_pin_int_list_enum(int pin_id, int item) const
    {
        if (pin_id < 0 || pin_id >= get_number_of_pins())
            return false;
        const std::map<int, std::vector<int>> &lists = m_pins[static_cast<size_t>(pin_id)].int_lists;
        return !lists.empty() && lists.count(item) != 0;
    }
    std::vector<int> get_pin_int_list_data(int pin_id, int item) const;
    void set_pin_int_list_data(int pin_id, int item, std::vector<int> values);
    // The pads bonded to the pin, in the order added (inline: asked for
    // every pin).
    const std::vector<int> &get_pin_pad_ids(int pin_id) const
    {
        return pin_id >= 0 && pin_id < get_number_of_pins() ? m_pins[static_cast<size_t>(pin_id)].pads : no_pads();
    }
    const std::vector<int> &get_list_of_pad_ids(int pin_id) const { return get_pin_pad_ids(pin_id); }
    void add_pin_pad(int pin_id, int pad_id);
    // Package nets in the order first added; the pin names on a net (index 0
    // is the only list a net has).
    std::vector<std::string> get_list_of_pkg_net_names() const;
    std::vector<std::string> get_pkg_net_vec_string_data(const std::string &net, int index) const;
    void add_pkg_net_pin(const std::string &net, const std::string &pin_name);
    // Whether the package carries parasitic data; a value by kind ("TRACE_D",
    // in ps) and pad name, false when the package has none for the pad.
    bool get_parasitic() const { return !m_parasitics.empty(); }
    bool get_parasitic_value(const std::string &kind, const std::string &pad_name, double &value) const;
    void set_parasitic_value(const std::string &kind, const std::string &pad_name, double value);
    // The bank's VCCIO voltage (a DEV_VOLTAGE_ENUM value); 0 when unknown.
    int get_bank_vccio_voltage(int bank) const;
    void set_bank_vccio_voltage(int bank, int voltage) { m_bank_vccio[bank] = voltage; }

private:
    // The item masks first: a scan over the pins asks their booleans.
    struct PIN
    {
        DEV_ITEM_SET items;
        std::vector<int> pads;
        std::string name;
        std::map<int, std::vector<int>> int_lists;
    };
    const PIN *pin(int pin_id) const;
    PIN *pin(int pin_id);
    static const std::vector<int> &no_pads();
    std::vector<PIN> m_pins;
    std::unordered_map<std::string, int> m_pin_ids;
    std::map<int, int> m_bank_vccio;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_nets;
    std::map<std::pair<std::string, std::string>, double> m_parasitics;
};

// The parts a design on the device may migrate to (part names; the fitted
// part is one of them), each with its package and the mapping of the fitted
// package's pins onto it.
class DEV_MIGRATION_INFO
{
public:
    explicit DEV_MIGRATION_INFO(std::vector<std::string> parts = {});
    int get_number_of_migratable_parts() const { return static_cast<int>(m_parts.size()); }
    const std::vector<std::string> &get_migratable_parts() const { return m_parts; }
    // The part of index j (an int DEV_PART_ENUM value; 0 for an unknown
    // name) and the parts of the chain in index order.
    int get_part_enum_of(int j) const;
    std::vector<int> get_part_enum_list_in_migration_chain() const;
    // The package of part j; null until set.
    const DEV_PKG_INFO *get_pkg_info_of(int j) const;
    DEV_PKG_INFO *make_pkg_info_of(int j);
    // The pin of part j's package that pin pin_id of the fitted package maps
    // to; -1 for none.
    int get_pin_mapping(int j, int pin_id) const;
    void set_pin_mapping(int j, int pin_id, int other_pin_id) { m_mapping[{j, pin_id}] = other_pin_id; }
    // Whether some target sits in another socket (pins move between them).
    bool has_nonsocket_migration() const { return m_nonsocket; }
    void set_nonsocket_migration(bool on) { m_nonsocket = on; }

private:
    std::vector<std::string> m_parts;
    std::map<int, std::unique_ptr<DEV_PKG_INFO>> m_pkgs;
    std::map<std::pair<int, int>, int> m_mapping;
    bool m_nonsocket = false;
};
