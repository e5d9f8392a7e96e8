/*
 * Answers lookups about a device's pads, package pins, I/O standards, die locations and migration
 * targets from tables that the setters fill. A miss yields a neutral value such as 0, -1, null or
 * an empty container instead of an error. Pad and pin ids are indexes into vectors that only grow
 * here, so an id stays good while a pointer to an element may not survive the next add. A pad
 * without a global id is found through the name the die info gives a location, so those names must
 * be set before such a lookup.
 */
#include "partcatalog/dev_pads.h"

#include "partcatalog/dev_device.h"

int DEV_LOCATION::get(int location_enum) const
{
    const auto it = m_coordinates.find(location_enum);
    return it == m_coordinates.end() ? 0 : it->second;
}

// The inline get_bool_data answers items 0 to 127 from the bit masks and comes here for the rest,
// such as 128 or -1. An unset item reads as false, just like one set to false; is_valid_bool_enum
// tells them apart.
bool DEV_ITEM_SET::get_large_bool_data(int item) const
{
    const auto it = m_bools.find(item);
    return it != m_bools.end() && it->second;
}

std::string DEV_ITEM_SET::get_string_data(int item) const
{
    const std::string *value = m_strings.find(item);
    return value != nullptr ? *value : std::string();
}

int DEV_IO_STANDARD_DESC::get_real_vcc_current(int strength) const
{
    // The pair holds VCC first and GND second: after set_real_currents(8, 5, 6), strength 8 gives
    // 5 here and 6 from get_real_gnd_current.
    const auto it = m_currents.find(strength);
    return it == m_currents.end() ? 0 : it->second.first;
}

int DEV_IO_STANDARD_DESC::get_real_gnd_current(int strength) const
{
    const auto it = m_currents.find(strength);
    return it == m_currents.end() ? 0 : it->second.second;
}

const DEV_IO_STANDARD_DESC *DEV_PAD::get_io_standard_desc_by_enum(int standard) const
{
    const auto it = m_descs.find(standard);
    return it == m_descs.end() ? nullptr : &it->second;
}

DEV_IO_STANDARD_DESC &DEV_PAD::add_io_standard_desc(int standard)
{
    // try_emplace leaves an existing description untouched, so a second call for a standard
    // returns the one already filled in.
    return m_descs.try_emplace(standard, standard).first->second;
}

DEV_IO_RULE &DEV_PAD_INFO::add_io_rule(int rule)
{
    // The deque keeps references to earlier rules valid when another is appended, so a caller may
    // hold on to the result.
    return m_rules.emplace_back(rule);
}

int DEV_PAD_INFO::add_pad(const std::string &name, int32_t gid, int bank)
{
    DEV_PAD pad;
    pad.m_name = name;
    // The id is the index the pad is about to get, so it must be read before the push.
    pad.m_id = static_cast<int>(m_pads.size());
    pad.m_gid = gid;
    pad.set_string_data(0, name);
    pad.set_int_data(DEV_PAD::INT_IO_BANK, bank);
    m_pads.push_back(std::move(pad));
    const int pad_id = static_cast<int>(m_pads.size()) - 1;
    // emplace keeps an existing entry, so when two pads share a gid the index stays with the lower
    // pad id. Pads with a negative gid are only counted, and that count lets lookups skip the name
    // scan.
    if (gid >= 0)
        m_pad_by_gid.emplace(gid, pad_id);
    else
        ++m_unplaced_pads;
    return pad_id;
}

int DEV_PAD_INFO::get_pad_id_by_global_id(int32_t gid) const
{
    if (gid < 0)
        return -1;
    const auto it = m_pad_by_gid.find(gid);
    const int placed = it != m_pad_by_gid.end() ? it->second : -1;
    // With no pad known by name only, the index alone decides and the scan over the pads is
    // avoided.
    if (m_unplaced_pads == 0)
        return placed;
    // A pad known by name only stands at the site of that name; the first
    // pad in order wins.
    const std::string name = m_die != nullptr ? m_die->get_location_name(gid) : std::string();
    if (name.empty())
        return placed;
    // Only a pad ahead of the placed one can win, so the scan stops there: with pad 5 placed at
    // the gid, pads 0 to 4 are tried by name. With none placed, the whole list is scanned.
    const size_t limit = placed >= 0 ? static_cast<size_t>(placed) : m_pads.size();
    for (size_t i = 0; i < limit; ++i)
    {
        if (m_pads[i].m_gid < 0 && m_pads[i].m_name == name)
            return static_cast<int>(i);
    }
    return placed;
}

int32_t DEV_PAD_INFO::get_pad_global_id(int pad_id) const
{
    return pad_id >= 0 && static_cast<size_t>(pad_id) < m_pads.size() ? m_pads[static_cast<size_t>(pad_id)].m_gid : -1;
}

int DEV_PAD_INFO::find_unplaced_pad(const std::string &name) const
{
    for (size_t i = 0; i < m_pads.size(); ++i)
    {
        if (m_pads[i].m_gid < 0 && m_pads[i].m_name == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool DEV_PAD_INFO::set_pad_global_id(int pad_id, int32_t gid)
{
    // A pad is placed at most once; refusing one that already has a gid keeps m_unplaced_pads from
    // being decremented twice.
    if (pad_id < 0 || pad_id >= get_number_of_pads() || m_pads[static_cast<size_t>(pad_id)].m_gid >= 0 || gid < 0)
        return false;
    m_pads[static_cast<size_t>(pad_id)].m_gid = gid;
    --m_unplaced_pads;
    const auto [it, added] = m_pad_by_gid.emplace(gid, pad_id);
    // Pads can be placed out of order, so the index is corrected to the lowest pad id. If pad 5
    // holds the gid and pad 2 is placed there, the entry becomes 2; placing pad 7 would leave it
    // at 5.
    if (!added && pad_id < it->second)
        it->second = pad_id;
    return true;
}

// Appends even when the standard is already described, unlike the method of the same name on a
// pad. The descriptions sit in a vector, so finish with the returned reference before adding
// another.
DEV_IO_STANDARD_DESC &DEV_PAD_INFO::add_io_standard_desc(int standard)
{
    m_descs.emplace_back(standard);
    return m_descs.back();
}

std::vector<int> DEV_PAD_INFO::get_io_standard_enums() const
{
    std::vector<int> out;
    for (const DEV_IO_STANDARD_DESC &desc : m_descs)
    {
        // A standard may have several descriptions; descriptions for 3, 7, 3 give the list 3, 7.
        bool seen = false;
        for (int s : out)
            seen = seen || s == desc.get_io_standard();
        if (!seen)
            out.push_back(desc.get_io_standard());
    }
    return out;
}

const DEV_IO_STANDARD_DESC *DEV_PAD_INFO::get_default_desc_for_io_standard(int standard) const
{
    for (const DEV_IO_STANDARD_DESC &desc : m_descs)
    {
        if (desc.get_io_standard() == standard)
            return &desc;
    }
    return nullptr;
}

int DEV_PKG_INFO::add_pin(const std::string &name)
{
    const int existing = get_pin_id_by_string(name);
    if (existing != DEV_ILLEGAL_PIN_ID)
        return existing;
    // The size before the push is the new pin's index, so the third distinct name gets id 2.
    m_pin_ids.emplace(name, static_cast<int>(m_pins.size()));
    m_pins.push_back({{}, {}, name, {}});
    // String 0 is the pin's name.
    m_pins.back().items.set_string_data(0, name);
    return static_cast<int>(m_pins.size()) - 1;
}

int DEV_PKG_INFO::get_pin_id_by_string(const std::string &name) const
{
    const auto it = m_pin_ids.find(name);
    return it == m_pin_ids.end() ? DEV_ILLEGAL_PIN_ID : it->second;
}

const std::string &DEV_PKG_INFO::get_pin_name(int pin_id) const
{
    // The result is a reference, so an unknown pin needs an empty string that outlives the call.
    static const std::string s_none;
    return pin_id >= 0 && pin_id < get_number_of_pins() ? m_pins[pin_id].name : s_none;
}

bool DEV_PKG_INFO::is_valid_pin_string_enum(int pin_id, int item) const
{
    return pin_id >= 0 && pin_id < get_number_of_pins() && m_pins[pin_id].items.is_valid_string_enum(item);
}

std::string DEV_PKG_INFO::get_pin_string_data(int pin_id, int item) const
{
    return pin_id >= 0 && pin_id < get_number_of_pins() ? m_pins[pin_id].items.get_string_data(item) : std::string();
}

void DEV_PKG_INFO::set_pin_string_data(int pin_id, int item, const std::string &value)
{
    if (pin_id >= 0 && pin_id < get_number_of_pins())
        m_pins[pin_id].items.set_string_data(item, value);
}

const DEV_PKG_INFO::PIN *DEV_PKG_INFO::pin(int pin_id) const
{
    return pin_id >= 0 && pin_id < get_number_of_pins() ? &m_pins[pin_id] : nullptr;
}

DEV_PKG_INFO::PIN *DEV_PKG_INFO::pin(int pin_id)
{
    return pin_id >= 0 && pin_id < get_number_of_pins() ? &m_pins[pin_id] : nullptr;
}

void DEV_PKG_INFO::set_pin_bool_data(int pin_id, int item, bool value)
{
    if (PIN *p = pin(pin_id))
        p->items.set_bool_data(item, value);
}

bool DEV_PKG_INFO::is_valid_pin_int_enum(int pin_id, int item) const
{
    const PIN *p = pin(pin_id);
    return p != nullptr && p->items.is_valid_int_enum(item);
}

int DEV_PKG_INFO::get_pin_int_data(int pin_id, int item) const
{
    const PIN *p = pin(pin_id);
    return p != nullptr ? p->items.get_int_data(item) : 0;
}

void DEV_PKG_INFO::set_pin_int_data(int pin_id, int item, int value)
{
    if (PIN *p = pin(pin_id))
        p->items.set_int_data(item, value);
}

std::vector<int> DEV_PKG_INFO::get_pin_int_list_data(int pin_id, int item) const
{
    const PIN *p = pin(pin_id);
    if (p == nullptr)
        return {};
    const auto it = p->int_lists.find(item);
    return it == p->int_lists.end() ? std::vector<int>() : it->second;
}

void DEV_PKG_INFO::set_pin_int_list_data(int pin_id, int item, std::vector<int> values)
{
    if (PIN *p = pin(pin_id))
        p->int_lists[item] = std::move(values);
}

const std::vector<int> &DEV_PKG_INFO::no_pads()
{
    static const std::vector<int> s_none;
    return s_none;
}

void DEV_PKG_INFO::add_pin_pad(int pin_id, int pad_id)
{
    if (PIN *p = pin(pin_id))
        p->pads.push_back(pad_id);
}

int DEV_PKG_INFO::get_bank_vccio_voltage(int bank) const
{
    const auto it = m_bank_vccio.find(bank);
    return it == m_bank_vccio.end() ? 0 : it->second;
}

void DEV_DIE_INFO::set_location(int32_t gid, const std::string &name, DEV_ELEMENT_ENUM element,
                                const DEV_LOCATION &location)
{
    // Replaces the whole record for the gid, so a second call leaves nothing of the earlier name,
    // element or coordinates.
    m_named[gid] = {name, element, location};
}

std::string DEV_DIE_INFO::get_location_name(int32_t gid) const
{
    const auto it = m_named.find(gid);
    return it == m_named.end() ? std::string() : it->second.name;
}

DEV_ELEMENT_ENUM DEV_DIE_INFO::get_location_element(int32_t gid) const
{
    const auto it = m_named.find(gid);
    return it == m_named.end() ? DEV_ELEMENT_INVALID : it->second.element;
}

DEV_LOCATION DEV_DIE_INFO::get_location(const std::string &name, bool) const
{
    const int32_t gid = get_gid_by_name(name);
    // at() finds its entry because the gid has just come from the same table. The unnamed bool has
    // no effect on the answer.
    return gid < 0 ? DEV_LOCATION() : m_named.at(gid).location;
}

int32_t DEV_DIE_INFO::get_gid_by_name(const std::string &name) const
{
    // An empty name would otherwise match a location stored without one.
    if (name.empty())
        return -1;
    for (const auto &[gid, named] : m_named)
    {
        if (named.name == name)
            return gid;
    }
    return -1;
}

std::vector<std::string> DEV_PKG_INFO::get_list_of_pkg_net_names() const
{
    std::vector<std::string> names;
    for (const auto &net : m_nets)
        names.push_back(net.first);
    return names;
}

std::vector<std::string> DEV_PKG_INFO::get_pkg_net_vec_string_data(const std::string &net, int index) const
{
    for (const auto &entry : m_nets)
    {
        if (entry.first == net && index == 0)
            return entry.second;
    }
    return {};
}

void DEV_PKG_INFO::add_pkg_net_pin(const std::string &net, const std::string &pin_name)
{
    // Nets are searched in sequence to keep the order in which they were first added. Pin names
    // are not compared, so one added twice is listed twice.
    for (auto &entry : m_nets)
    {
        if (entry.first == net)
        {
            entry.second.push_back(pin_name);
            return;
        }
    }
    m_nets.push_back({net, {pin_name}});
}

bool DEV_PKG_INFO::get_parasitic_value(const std::string &kind, const std::string &pad_name, double &value) const
{
    const auto it = m_parasitics.find({kind, pad_name});
    // On a miss the caller's value is left as it was, so only the return value tells whether it
    // was filled.
    if (it == m_parasitics.end())
        return false;
    value = it->second;
    return true;
}

void DEV_PKG_INFO::set_parasitic_value(const std::string &kind, const std::string &pad_name, double value)
{
    m_parasitics[{kind, pad_name}] = value;
}

bool DEV_PAD_INFO::get_configuration_voltages(int programming_mode, std::vector<int> &voltages) const
{
    const auto it = m_config_voltages.find(programming_mode);
    if (it == m_config_voltages.end())
        return false;
    // Replaces what the caller's vector held instead of appending; on a miss the vector stays
    // unchanged.
    voltages = it->second;
    return true;
}

DEV_MIGRATION_INFO::DEV_MIGRATION_INFO(std::vector<std::string> parts) : m_parts(std::move(parts)) {}

int DEV_MIGRATION_INFO::get_part_enum_of(int j) const
{
    if (j < 0 || j >= get_number_of_migratable_parts())
        return DEV_PART_INVALID;
    // The name is resolved through the part manager on each call; no enum is stored here.
    return DEV_PART_MANAGER::get().get_part_enum_by_string(m_parts[j]);
}

std::vector<int> DEV_MIGRATION_INFO::get_part_enum_list_in_migration_chain() const
{
    std::vector<int> parts;
    // An index whose name does not resolve still gets an entry, so position j in the result always
    // belongs to part j.
    for (int j = 0; j < get_number_of_migratable_parts(); ++j)
        parts.push_back(get_part_enum_of(j));
    return parts;
}

const DEV_PKG_INFO *DEV_MIGRATION_INFO::get_pkg_info_of(int j) const
{
    const auto it = m_pkgs.find(j);
    return it == m_pkgs.end() ? nullptr : it->second.get();
}

DEV_PKG_INFO *DEV_MIGRATION_INFO::make_pkg_info_of(int j)
{
    // The map slot is created empty on first use and filled below; later calls return the same
    // package with its contents. Because the slot owns it by pointer, its address stays put as
    // other packages are added.
    std::unique_ptr<DEV_PKG_INFO> &pkg = m_pkgs[j];
    if (!pkg)
        pkg = std::make_unique<DEV_PKG_INFO>();
    return pkg.get();
}

int DEV_MIGRATION_INFO::get_pin_mapping(int j, int pin_id) const
{
    // The key is the pair of part index and fitted pin id, so the same pin can map differently for
    // each part.
    const auto it = m_mapping.find({j, pin_id});
    return it == m_mapping.end() ? -1 : it->second;
}
