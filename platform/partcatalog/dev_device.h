#pragma once
// Stand-in of a loaded device: its basic information (part, device, family)
// and its die information, whose placement and routing data are loaded and
// unloaded on request and which holds the die's routing-graph information.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "partcatalog/dev_pads.h"
#include "partcatalog/dev_power.h"
#include "partcatalog/partcatalog.h"
#include "routinggraph/routinggraph.h"

enum DEV_DIE_INFO_TYPE_ENUM : int
{
    DEV_DIE_INFO_TYPE_ROUTE = 2,
    DEV_DIE_INFO_TYPE_ICNAME = 3,
    DEV_DIE_INFO_TYPE_PLACE = 4,
};

// Device elements (resource kinds) by the suite's numbers; other values are
// used by number.
enum DEV_ELEMENT_ENUM : int
{
    DEV_ELEMENT_INVALID = 0,
    DEV_ELEMENT_LE = 7,
    DEV_ELEMENT_LAB = 12,
    DEV_ELEMENT_IO = 162,
    DEV_ELEMENT_RAM_BLOCK = 226,
    DEV_ELEMENT_LAB_LINE = 279,
    DEV_ELEMENT_DSP = 1336,
};

// Data items of an element description: string 0 the name, string 2 the
// marketing name, int 1 the total count.
enum : int
{
    DEV_ELEMENT_DESC_STRING_NAME = 0,
    DEV_ELEMENT_DESC_STRING_MARKETING_NAME = 2,
    DEV_ELEMENT_DESC_INT_TOTAL_COUNT = 1,
};

// Typed data items keyed by number; an item that was not given is not valid.
class DEV_DATA_ITEMS
{
public:
    DEV_DATA_ITEMS() = default;
    DEV_DATA_ITEMS(std::vector<std::pair<int, std::string>> strings, std::vector<std::pair<int, int>> ints,
                   std::vector<std::pair<int, bool>> bools)
        : m_strings(std::move(strings)), m_ints(std::move(ints)), m_bools(std::move(bools))
    {
    }
    bool is_valid_string_enum(int item) const { return find(m_strings, item) != nullptr; }
    bool is_valid_int_enum(int item) const { return find(m_ints, item) != nullptr; }
    bool is_valid_bool_enum(int item) const { return find(m_bools, item) != nullptr; }
    // An item that is not valid reads as empty, 0 or false.
    std::string get_string_data(int item) const;
    int get_int_data(int item) const;
    bool get_bool_data(int item) const;

private:
    template <class T> static const T *find(const std::vector<std::pair<int, T>> &items, int item)
    {
        for (const auto &entry : items)
        {
            if (entry.first == item)
                return &entry.second;
        }
        return nullptr;
    }
    std::vector<std::pair<int, std::string>> m_strings;
    std::vector<std::pair<int, int>> m_ints;
    std::vector<std::pair<int, bool>> m_bools;
};

// The description of one element of a device; its location enums name the
// coordinates (DEV_LOCATION_ENUM values) of a location of the element.
class DEV_ELEMENT_DESC : public DEV_DATA_ITEMS
{
public:
    DEV_ELEMENT_DESC(DEV_ELEMENT_ENUM element, DEV_DATA_ITEMS items, std::vector<int> location_enums = {})
        : DEV_DATA_ITEMS(std::move(items)), m_element(element), m_location_enums(std::move(location_enums))
    {
    }
    DEV_ELEMENT_ENUM get_element_enum() const { return m_element; }
    const std::vector<int> &get_location_enums() const { return m_location_enums; }

private:
    DEV_ELEMENT_ENUM m_element;
    std::vector<int> m_location_enums;
};

class DEV_BASIC_INFO
{
public:
    // The device's description of the element; null when the device has no
    // such element. Read from the catalogue's element table (dev_elements.cpp).
    const DEV_ELEMENT_DESC *get_element_by_enum(DEV_ELEMENT_ENUM element) const;
    const DEV_ELEMENT_DESC *get_element_by_enum(int element) const
    {
        return get_element_by_enum(static_cast<DEV_ELEMENT_ENUM>(element));
    }
    // Every element the device describes: the catalogue's in table order,
    // then those set on this device (dev_elements.cpp).
    std::vector<DEV_ELEMENT_ENUM> get_element_enums() const;
    // The device's own data items (flags and counts of the whole device).
    bool is_valid_bool_enum(int item) const;
    bool get_bool_data(int item) const;
    bool is_valid_int_enum(int item) const;
    int get_int_data(int item) const;
    bool is_valid_string_enum(int item) const;
    std::string get_string_data(int item) const;

    // The description of a location enum (string 2 its column title); null
    // for an enum the catalogue does not describe.
    const DEV_DATA_ITEMS *get_location_desc(int location_enum) const;

    explicit DEV_BASIC_INFO(DEV_PART_ENUM part);
    DEV_PART_ENUM get_part_enum() const { return m_part; }
    DEV_DEVICE_ENUM get_device_enum() const { return m_device; }
    DEV_FAMILY_ENUM get_family_enum() const { return m_family; }

    // A loaded device's own values, which win over the catalogue's for the
    // life of this device (tests describe a device with them).
    void set_bool_data(int item, bool value) { m_bools[item] = value; }
    void set_int_data(int item, int value) { m_ints[item] = value; }
    void set_string_data(int item, const std::string &value) { m_strings[item] = value; }
    // The item reads as not valid.
    void remove_bool_data(int item)
    {
        m_bools.erase(item);
        m_removed_bools.push_back(item);
    }
    // Replaces (or adds) the device's description of the element.
    void set_element(const DEV_ELEMENT_DESC &desc);
    // The family the loaded device reports instead of its part's.
    void set_family_enum(DEV_FAMILY_ENUM family) { m_family = family; }

private:
    DEV_PART_ENUM m_part;
    DEV_DEVICE_ENUM m_device;
    DEV_FAMILY_ENUM m_family;
    std::map<int, bool> m_bools;
    std::map<int, int> m_ints;
    std::map<int, std::string> m_strings;
    std::vector<int> m_removed_bools;
    std::vector<DEV_ELEMENT_DESC> m_elements;
};

class DEV_DIE_INFO
{
public:
    DEV_DIE_INFO(int columns, int rows) : m_dygr(columns, rows) {}

    // Loads the data of one kind; false when the load was made to fail. A
    // kind this die does not know never loads: the calls below answer false
    // or do nothing for it.
    bool load_data(DEV_DIE_INFO_TYPE_ENUM type);
    // The suite's form with a data folder; an empty path takes the installed data.
    bool load_data(DEV_DIE_INFO_TYPE_ENUM type, const std::string &) { return load_data(type); }
    void unload_data(DEV_DIE_INFO_TYPE_ENUM type);
    bool is_data_loaded(DEV_DIE_INFO_TYPE_ENUM type) const;
    // Test hook: later loads of that kind fail (true) or succeed (false).
    void set_load_failure(DEV_DIE_INFO_TYPE_ENUM type, bool fail);

    const DYGR_DIE_INFO *get_dygr_die_info() const { return &m_dygr; }
    DYGR_DIE_INFO *get_dygr_die_info() { return &m_dygr; }

    // The text a user knows a placement location by: its element kind, grid
    // position and place among the locations there ("LE_X2_Y3_N0"; "IO",
    // "RAM", "DSP", else "E<element>"); "LOCATION_<index>" for an index the
    // die does not list. Needs the placement and routing data loaded (else
    // the empty text).
    // On a die with place blocks, an atom's location index is the gid of
    // its block: the text is the block's ("LAB_X1_Y2_N0", N its z).
    std::string get_user_location_string(int32_t location) const;
    // The die's text name of a gid: a place block's location text, a route
    // element's name (DYGR_ROUTE_GRAPH::get_name); "" for a gid the die
    // lacks. Needs no data loaded.
    std::string get_gid_name(uint32_t gid) const;
    // The software name of a route element's gid (get_gid_name), into name.
    void get_element_name(uint32_t gid, std::string &name) const { name = get_gid_name(gid); }
    // The element kind of a gid's route element (DEV_ELEMENT_INVALID for a
    // gid the die lacks) and its coordinates (x, y, z; empty for none).
    int get_gid_element(uint32_t gid) const;
    DEV_LOCATION get_gid_location(uint32_t gid) const;
    // IC design names of gids by kind (1 the design name, 2 the schematic
    // name); "" when none is known.
    std::string get_gid_ic_name(uint32_t gid, int kind) const;
    void set_gid_ic_name(uint32_t gid, int kind, const std::string &name) { m_ic_names[{gid, kind}] = name; }
    // Named locations: a global id (an atom's location index) has a name, an
    // element and coordinates. Whoever lays out the sites records them (the
    // stage driver does for its sites; tests for theirs).
    void set_location(int32_t gid, const std::string &name, DEV_ELEMENT_ENUM element, const DEV_LOCATION &location);
    // "" for an unknown id.
    std::string get_location_name(int32_t gid) const;
    // DEV_ELEMENT_INVALID for an unknown id.
    DEV_ELEMENT_ENUM get_location_element(int32_t gid) const;
    // The coordinates of the named location (with convert, the user's
    // coordinates; without, the die's, which are the same here); empty for
    // an unknown name.
    DEV_LOCATION get_location(const std::string &name, bool convert) const;
    // -1 for an unknown name.
    int32_t get_gid_by_name(const std::string &name) const;
    // Whether the global id is usable on this part (all are until disabled).
    bool is_global_id_enabled(int32_t gid) const { return m_disabled_gids.count(gid) == 0; }
    void set_global_id_enabled(int32_t gid, bool enabled)
    {
        if (enabled)
            m_disabled_gids.erase(gid);
        else
            m_disabled_gids.insert(gid);
    }
    // The kind a placement location of the die reports of itself (its place
    // kind); 0 until set.
    int get_place_kind(int location) const
    {
        const auto it = m_place_kinds.find(location);
        return it == m_place_kinds.end() ? 0 : it->second;
    }
    void set_place_kind(int location, int kind) { m_place_kinds[location] = kind; }

private:
    static bool known(DEV_DIE_INFO_TYPE_ENUM type);
    std::set<int32_t> m_disabled_gids;
    std::map<int, int> m_place_kinds;

    struct NAMED_LOCATION
    {
        std::string name;
        DEV_ELEMENT_ENUM element;
        DEV_LOCATION location;
    };
    DYGR_DIE_INFO m_dygr;
    std::map<int32_t, NAMED_LOCATION> m_named;
    std::map<std::pair<uint32_t, int>, std::string> m_ic_names;
    // Indexed by the type's value.
    static constexpr int s_kinds = DEV_DIE_INFO_TYPE_PLACE + 1;
    bool m_loaded[s_kinds] = {};
    bool m_fail[s_kinds] = {};
};

class ASMDB_DIE;

// The device's assembler data, loaded on request from the device database:
// the die's assembler data (platform/bitgroups). Null die until loaded.
class DEV_ASM_INFO
{
public:
    explicit DEV_ASM_INFO(DEV_PART_ENUM part);
    ~DEV_ASM_INFO();
    DEV_ASM_INFO(const DEV_ASM_INFO &) = delete;
    DEV_ASM_INFO &operator=(const DEV_ASM_INFO &) = delete;

    // False when the load was made to fail (the die stays as it was).
    bool load_data_from_pdb();
    ASMDB_DIE *get_asmdb_die() const { return m_die.get(); }
    // Test hook: later loads fail (true) or succeed (false).
    void set_load_failure(bool fail) { m_fail = fail; }

private:
    DEV_PART_ENUM m_part;
    std::unique_ptr<ASMDB_DIE> m_die;
    bool m_fail = false;
};

class DEV_DEVICE
{
public:
    // Null for an unknown part or one whose device data is not installed.
    static std::unique_ptr<DEV_DEVICE> create(DEV_PART_ENUM part);

    const DEV_BASIC_INFO *get_basic_info() const { return &m_basic; }
    DEV_BASIC_INFO *get_basic_info() { return &m_basic; }
    const DEV_DIE_INFO *get_die_info() const { return &m_die; }
    DEV_DIE_INFO *get_die_info() { return &m_die; }
    // The pads of the die and the pins of the part's package; never null.
    const DEV_PAD_INFO *get_pad_info() const { return &m_pads; }
    DEV_PAD_INFO *get_pad_info() { return &m_pads; }
    const DEV_PKG_INFO *get_pkg_info() const { return &m_pkg; }
    DEV_PKG_INFO *get_pkg_info() { return &m_pkg; }
    DEV_ASM_INFO *get_asm_info() const { return m_asm.get(); }
    // The parts a design may migrate to; null until set.
    const DEV_MIGRATION_INFO *get_migration_info() const { return m_migration.get(); }
    void set_migration_info(std::unique_ptr<DEV_MIGRATION_INFO> info) { m_migration = std::move(info); }
    DEV_MIGRATION_INFO *get_migration_info() { return m_migration.get(); }
    // The device's power supplies; never null.
    const DEV_POWER_SUPPLY_INFO *get_power_supply_info() const { return &m_power; }
    DEV_POWER_SUPPLY_INFO *get_power_supply_info() { return &m_power; }

private:
    explicit DEV_DEVICE(DEV_PART_ENUM part);
    DEV_BASIC_INFO m_basic;
    DEV_DIE_INFO m_die;
    DEV_PAD_INFO m_pads;
    DEV_PKG_INFO m_pkg;
    std::unique_ptr<DEV_ASM_INFO> m_asm;
    std::unique_ptr<DEV_MIGRATION_INFO> m_migration;
    DEV_POWER_SUPPLY_INFO m_power;
};

// The device-data accessor that the assembler tool registers with the
// assembler library before a compile; the library owns the one registered
// and deletes it through this base. The suite's accessors serve device data
// of one device at a time.
class KASM_ACCESSOR_PROXY
{
public:
    virtual ~KASM_ACCESSOR_PROXY() = default;
    virtual void select_device(DEV_DEVICE_ENUM device, DEV_PART_ENUM part) = 0;
    // The value of a configuration bit (flat address) of the device the
    // handle names; an accessor without bit data answers false.
    virtual bool get_bit_value(unsigned flat_address, int device_handle)
    {
        (void)flat_address;
        (void)device_handle;
        return false;
    }
    // The number of bits of one row of the handle's device data of that kind
    // and plane, by which two-dimensional addresses are formed; 0 unknown.
    virtual unsigned get_row_width(int device_handle, int kind, int plane)
    {
        (void)device_handle;
        (void)kind;
        (void)plane;
        return 0;
    }
};
