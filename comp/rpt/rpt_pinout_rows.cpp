// The pin-out rows: what each package pin's line and table rows say (used,
// package-only and unused pins), and the texts they share.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <set>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_common.h"
#include "rpt_pinout_writer.h"
#include "rpt_settings_tables.h"
#include "rpt_table_utility.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook_values.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

// A pin's faults and debug lines go through the writer, which keeps them
// while the pins are given out side by side (see emit_run).
#define PINOUT_ASSERT(expr) ((expr) ? (void)0 : pin_fault(#expr, __FILE__, __LINE__))
#define PINOUT_FAULT(text) pin_fault(text, __FILE__, __LINE__)

namespace
{
// The second four-character tile marker that, like "_WHR", marks a
// transceiver channel needing a 1k ground resistor.
constexpr const char *s_second_tile_marker = "_GXH";
// The I/O standard that base family 6 never reports, and the one it reports
// in its place on pads with pad boolean 59.
constexpr int DEV_IO_STANDARD_1_2 = 14;
constexpr int s_io_standard_reported_as_1_2 = 51;
// The boolean assignment that grounds the temperature-sensing diode pins.
constexpr int s_tempdiode_ground_option = 1138;
// Assignments 710 and 715: the I/O standard of the supply pads.
constexpr int s_power_pad_io_standard_option_44 = 710;
constexpr int s_power_pad_io_standard_option_70 = 715;
// Reserved-pin kind of the pin-out file.
constexpr int s_reserved_pin_kind = 2;
// Output-buffer ports that a reserved output's driver is read from.
constexpr int s_pin_output_port = 20;
constexpr int s_obuf_data_port = 9;

// These two are asked of most pins' rows: inline (GCC kept them as calls).
[[gnu::always_inline]] inline bool one_of(int value, std::initializer_list<int> values)
{
    for (const int v : values)
    {
        if (v == value)
            return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}
bool contains(std::string_view text, const char *part) { return text.find(part) != std::string_view::npos; }
// Whether a location holds "DIB" (a pin without a row): a few bytes a pin,
// looked at in place rather than by a call to find them.
[[gnu::always_inline]] inline bool dib_location(std::string_view location)
{
    for (size_t i = 0; i + 3 <= location.size(); ++i)
    {
        if (location[i] == 'D' && location[i + 1] == 'I' && location[i + 2] == 'B')
            return true;
    }
    return false;
}

// The text in upper case, kept in the row's own text (own() answers it)
// only when it changes.
template <typename OWN> void set_upper(std::string_view &field, OWN &&own)
{
    if (std::none_of(field.begin(), field.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return;
    std::string upper(field);
    gen_toupper(upper);
    std::string &kept = own();
    field = kept = std::move(upper);
}

// A pin's items; an unknown pin has none.
[[gnu::always_inline]] inline const DEV_ITEM_SET &pin_items(const DEV_PKG_INFO *pkg, int pin_id)
{
    static const DEV_ITEM_SET s_none;
    const DEV_ITEM_SET *items = pkg->get_pin_items(pin_id);
    return items != nullptr ? *items : s_none;
}

// Asked dozens of times a pin: always inlined.
[[gnu::always_inline]] inline bool set(const DEV_ITEM_SET *items, int item)
{
    return items->is_valid_bool_enum(item) && items->get_bool_data(item);
}

// What a pad is, from its data as the rows read it (the writer's PAD_DATA).
template <typename PAD> bool transceiver_pad(const PAD &pad) { return pad.template any<74, 75>(); }
template <typename PAD> bool xcb_vcc_pad(const PAD &pad) { return transceiver_pad(pad) && pad.set(76); }
template <typename PAD> bool xcb_reserved_pad(const PAD &pad)
{
    return transceiver_pad(pad) && pad.is_valid_bool(76) && !pad.get_bool(76);
}
template <typename PAD> bool input_capable(const PAD &pad)
{
    return pad.template any<93, 91, 82, 85, 84, 86, 87, 58, 60, 57, 61, 99, 105, 106, 102, 104, 101>();
}
template <typename PAD> bool output_capable(const PAD &pad) { return pad.template any<83, 59, 103>(); }
template <typename PAD> bool bidir_capable(const PAD &pad) { return pad.template any<100, 107, 97>(); }

bool bool_option_on(const HDB_INSTANCE_NAME *iname, int id)
{
    const HDB_OPTION *option = HDB_DERIVED_OPTION<1, 0>::get_single_option(iname, id, true);
    return option != nullptr && option->get_bool_value();
}

// "Y" when a location assignment holds for the pin's name or its preferred
// output terminal's. A pin read from a text netlist may lack either name: it
// then has no assignment there.
std::string_view user_assignment_of(const CDB_ATOM_NODE *atom)
{
    const HDB_INSTANCE_NAME *atom_iname = atom->get_instance_name();
    const CDB_ATOM_OTERM *prf_oterm = atom->get_preferred_oterm();
    const HDB_INSTANCE_NAME *prf_oterm_iname = prf_oterm != nullptr ? prf_oterm->get_instance_name() : nullptr;
    const bool assigned =
        (atom_iname != nullptr && HDB_LOCATION_OPTION::get_option(atom_iname, true) != nullptr) ||
        (prf_oterm_iname != nullptr && HDB_LOCATION_OPTION::get_option(prf_oterm_iname, true) != nullptr);
    return assigned ? "Y" : "N";
}
} // namespace

// Texts by number, made on first use: thousands of pins share a few banks
// and voltages. A run being given out keeps its own.
void RPT_PINOUT_WRITER::make_number_tables()
{
    const int banks = m_pad_info->is_valid_int_enum(4) ? std::max(m_pad_info->get_int_data(4), 0) : 0;
    m_bank_table.clear();
    m_vccio_table.clear();
    for (int bank = 0; bank < banks; ++bank)
    {
        m_bank_table.push_back(CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(bank));
        m_vccio_table.push_back(m_cut_io->get_vccio_voltage_at_io_bank(bank, m_pkg_info));
    }
    m_voltage_table.clear();
    for (int voltage = 0; voltage < s_voltage_table; ++voltage)
        m_voltage_table.push_back(dstr_get_user_string(static_cast<DEV_VOLTAGE_ENUM>(voltage)));
}

int RPT_PINOUT_WRITER::other_vccio_voltage(int bank) const
{
    return m_cut_io->get_vccio_voltage_at_io_bank(bank, m_pkg_info);
}

const std::string &RPT_PINOUT_WRITER::other_bank_name(int bank) const
{
    EMIT_SLOT *slot = s_slot;
    std::map<int, std::string> &names = slot != nullptr ? slot->bank_names : m_bank_names;
    auto it = names.find(bank);
    if (it == names.end())
        it = names.emplace(bank, CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(bank)).first;
    return it->second;
}

const std::string &RPT_PINOUT_WRITER::other_voltage_text(int voltage) const
{
    EMIT_SLOT *slot = s_slot;
    std::map<int, std::string> &texts = slot != nullptr ? slot->voltage_texts : m_voltage_texts;
    auto it = texts.find(voltage);
    if (it == texts.end())
        it = texts.emplace(voltage, dstr_get_user_string(static_cast<DEV_VOLTAGE_ENUM>(voltage))).first;
    return it->second;
}

std::string_view RPT_PINOUT_WRITER::pad_id_text(int pad_id, char (&digits)[12]) const
{
    if (pad_id >= 0 && static_cast<size_t>(pad_id) < m_pad_count) [[likely]]
    {
        const PAD_ID_TEXT &id = m_pad_id_texts[static_cast<size_t>(pad_id)];
        return std::string_view(id.text, id.size);
    }
    return std::string_view(digits, std::to_chars(std::begin(digits), std::end(digits), pad_id).ptr);
}

template <typename F> void RPT_PINOUT_WRITER::for_each_pad(const PIN_DATA &pin, int pin_id, F &&f) const
{
    if (pin.pads == 1)
    {
        if (const PIN_PAD *copy = pin_pad_of(pin))
            return f(PAD_DATA{copy->bits, m_pad_info->get_pad(pin.one_pad), copy});
        return f(PAD_DATA{pad_bits_by_id(pin.one_pad), m_pad_info->get_pad(pin.one_pad)});
    }
    if (pin.pads == 0)
        return;
    for (int pad_id : m_pkg_info->get_list_of_pad_ids(pin_id))
        f(pad_data(m_pad_info->get_pad(pad_id)));
}

// Inline: asked once a pin, and little more than its record read.
[[gnu::always_inline]] inline void RPT_PINOUT_WRITER::set_shared_pin_strings(const PIN_DATA &pin, int pin_id,
                                                                            ROW &row) const
{
    if (pin.is_valid_string<0>())
        row.location = pin.location();
    else
        row.location = "Unable to get pin name from DEV.";
    if (m_has_migration)
    {
        if (pin.is_valid_string<3>())
            row.migration_location = pin.migration_location();
        else
            row.migration_location = "Unable to get migration pin name from DEV.";
    }
    if (pin.is_valid_string<1>() || pin.is_valid_string<10>())
        row.name = pin.type_name();
    else
        row.name = "No usage!!";
    if (pin.is_valid_int<2>())
        row.io_bank = bank_name(pin.bank);
    else if (pin.bank_list) [[unlikely]]
        set_bank_list_name(pin_id, row);
}
void RPT_PINOUT_WRITER::set_bank_list_name(int pin_id, ROW &row) const
{
    std::vector<std::string> names;
    for (int bank : m_pkg_info->get_pin_int_list_data(pin_id, 3))
        names.push_back(bank_name(bank));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string &name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    ROW::set(row.io_bank, row.own().io_bank, std::move(joined));
}

std::string_view RPT_PINOUT_WRITER::direction_text(const CDB_ATOM_NODE *atom) const
{
    if (atom == nullptr)
        return std::string_view();
    if (atom->test_bit(CDB_ATOM_BIT_BIDIR_PIN))
        return "bidir";
    if (atom->test_bit(CDB_ATOM_BIT_INPUT_PIN))
        return "input";
    if (atom->test_bit(CDB_ATOM_BIT_OUTPUT_PIN))
        return "output";
    if (atom->test_bit(23))
        return "VREF";
    // A pin of a text netlist may come without a direction: no text then.
    pin_debug(2, "Unknown pin direction of %s", atom->get_name_cstr());
    return std::string_view();
}

std::string RPT_PINOUT_WRITER::io_standard_text(const CDB_ATOM_NODE *atom, const PAD_DATA &pad) const
{
    if (atom == nullptr || pad.pad == nullptr || CUT_ATOM_IO::is_io_standard_withheld(atom))
        return std::string();
    int io_standard_enum = rpt_get_pin_io_standard(atom);
    if (m_base_device_family == 6)
    {
        PINOUT_ASSERT(DEV_IO_STANDARD_1_2 != io_standard_enum);
        if (io_standard_enum == s_io_standard_reported_as_1_2 && pad.set(59))
            io_standard_enum = DEV_IO_STANDARD_1_2;
    }
    return dstr_get_user_string(static_cast<DEV_IO_STANDARD_ENUM>(io_standard_enum));
}

std::string RPT_PINOUT_WRITER::io_standard_default_voltage(const std::string &d) const
{
    int option_id = 0;
    if (m_base_device_family == 44)
        option_id = s_power_pad_io_standard_option_44;
    else if (m_base_device_family == 70)
        option_id = s_power_pad_io_standard_option_70;
    else
        return d;
    const HDB_CHIP *hdb_chip = m_cdb_chip->get_chip();
    PINOUT_ASSERT(hdb_chip != NULL);
    const HDB_OPTION *option = HDB_DERIVED_OPTION<0, 0>::get_single_option(hdb_chip->get_section(), option_id, true);
    if (option == nullptr)
        return d;
    const std::string text = option->get_string_value();
    if (dstr_exists_dev_io_standard_enum_by_string(text))
    {
        const int standard = dstr_get_dev_io_standard_enum_by_string(text);
        const DEV_IO_STANDARD_DESC *desc = standard != 0 ? m_pad_info->get_default_desc_for_io_standard(standard) : nullptr;
        if (desc != nullptr && desc->get_int_data(0) != 0)
            return voltage_text(desc->get_int_data(0));
    }
    return "INVALID";
}

int RPT_PINOUT_WRITER::trace_delay(const DEV_PAD *pad) const
{
    const int pin_index = pad->get_int_data(1);
    if (!m_pkg_info->get_parasitic())
        return m_pkg_info->get_pin_int_data(pin_index, 9);
    const std::string pad_name = pad->get_string_data(0);
    double value = 0;
    if (m_pkg_info->get_parasitic_value("TRACE_D", pad_name, value))
    {
        const int delay = static_cast<int>(value);
        pin_debug(2, "Used Trace delay value of %dps (for Pad: %s with id: %u) from new DB.\n", delay,
                         pad_name.c_str(), static_cast<unsigned>(pin_index));
        return delay;
    }
    pin_debug(2,
                     "Trace delay (for Pad: %s with id: %u) could not be successfuly obtained from new DB. Set to "
                     "default value of %dps.\n",
                     pad_name.c_str(), static_cast<unsigned>(pin_index), 0);
    return 0;
}

std::string_view RPT_PINOUT_WRITER::transceiver_name(const PAD_DATA &pad) const
{
    const std::string *text = pad.find_string(24);
    if (text == nullptr)
        return "XCB_NC";
    const std::string &s = *text;
    auto has = [&s](const char *part) { return s.size() > 3 && s.find(part, 3) != std::string::npos; };
    const bool one_k = has("_WHR") || has(s_second_tile_marker);
    if (pad.set(9))
        return one_k || has("_3") ? "XCB_1KGND*" : "XCB_GND*";
    if (one_k)
        return "XCB_1KGND*";
    return has("_3") ? "XCB_NC" : "XCB_GND*";
}

// Inline: asked once a bonded pin.
[[gnu::always_inline]] inline std::string_view RPT_PINOUT_WRITER::get_pin_prefix(const PAD_DATA &pad) const
{
    if (pad.id == -1)
    {
        PINOUT_FAULT("Illegal Pad");
        return std::string_view();
    }
    if (pad.set(7))
    {
        const CDB_ATOM_NODE *atom = pad_atom(pad);
        if (atom == nullptr || !m_cut_io->has_pin_name_prefix(atom))
            return std::string_view();
        return atom->test_bit(CDB_ATOM_BIT_INPUT_PIN) ? "+" : "*";
    }
    if (pad.set(54))
        return "#";
    if (pad.set(63))
        return "^";
    return std::string_view();
}

std::string RPT_PINOUT_WRITER::get_unused_pad_usage(int pin_id, const DEV_PAD *pad) const
{
    const DEV_ITEM_SET &items = pin_items(m_pkg_info, pin_id);
    ROW row;
    return std::string(
        unused_pad_usage(items.get_bool_data(30) && items.is_valid_bool_enum(30), pad_data(pad), row));
}

std::string_view RPT_PINOUT_WRITER::unused_pad_usage(bool test_pin, const PAD_DATA &pad, ROW &row) const
{
    // The pad's own texts, or an empty one when it lacks the item.
    auto pad_text = [&pad](int item) {
        const std::string *text = pad.find_string(item);
        return text != nullptr ? std::string_view(*text) : std::string_view();
    };
    // Worded as the check of the pad itself.
    if (pad.pad == nullptr)
        PINOUT_FAULT("pad != 0");
    const int user = m_user_device_family;
    const bool xcb_ground = m_pinout_flags.xcb_gnd_usage && pad.set(74);
    const bool xcb_no_connect = m_pinout_flags.xcb_legend && pad.set(75);
    if (test_pin)
    {
        if (pad.any<63, 127, 54>())
            return pad_text(4);
        if (pad.is_valid_string(4) && pad_text(4) == "NC")
            return "NC";
        std::string &own = row.own().name;
        own = cfg_get_value("rpt_test-oct-config_usage");
        return own.empty() ? std::string_view("GND*") : std::string_view(own);
    }
    if (pad.set(7) || pad.set(10))
    {
        if (pad.id != -1 && pad_atom(pad) != nullptr && pad.is_valid_string(0))
            return pad_text(0);
        if (pad.set(41) && user == 48)
            return "GND";
        if (pad.set(8) || (pad.set(18) && pad.set(158)))
            return m_reserved_pin_text;
        if (pad.set(11) && pad.is_valid_string(4))
            return pad_text(4);
        if (xcb_ground)
            return one_of(user, {8, 19}) ? std::string_view("GND") : one_of(user, {28, 48}) ? transceiver_name(pad) : "XCB_GND*";
        if (xcb_no_connect)
            return "XCB_NC";
        if (xcb_vcc_pad(pad))
            return "XCB_VCC*";
        if (xcb_reserved_pad(pad))
            return one_of(user, {59, 60}) ? std::string_view("GND*") : std::string_view("XCB_GND*");
        return "GND+";
    }
    if (xcb_ground)
        return one_of(user, {8, 9, 19, 61}) ? std::string_view("GND") : one_of(user, {48, 28}) ? transceiver_name(pad) : "XCB_GND*";
    if (xcb_no_connect)
        return "XCB_NC";
    if (xcb_vcc_pad(pad))
        return "XCB_VCC*";
    if (xcb_reserved_pad(pad))
        return one_of(user, {59, 60}) ? std::string_view("GND*") : std::string_view("XCB_GND*");
    if (pad.is_valid_string(4))
        return pad_text(4);
    if (pad.is_valid_string(3))
        return pad_text(3);
    return "Unable to determine AUXILIARY_FUNCTION_NAME or STRING_TYPE_NAME for this pin.";
}

// The reserve texts of a placed pin that the utility reports as reserved.
std::string_view RPT_PINOUT_WRITER::reserved_suffix(const CDB_ATOM_NODE *atom, ROW &row) const
{
    if (!m_cut_io->is_reserved_pin(atom, s_reserved_pin_kind))
        return std::string_view();
    if (atom->test_bit(CDB_ATOM_BIT_INPUT_PIN) && !atom->test_bit(CDB_ATOM_BIT_BIDIR_PIN))
    {
        if (m_cut_io->is_weak_pull_up_enabled(atom))
        {
            row.weak_pull_up = "On";
            return " / RESERVED_INPUT_WITH_WEAK_PULLUP";
        }
        return " / RESERVED_INPUT";
    }
    if (!atom->test_bit(CDB_ATOM_BIT_OUTPUT_PIN) && !atom->test_bit(CDB_ATOM_BIT_BIDIR_PIN))
        return std::string_view();
    const bool open_drain = CUT_ATOM_IO::get_open_drain(atom);
    const CDB_ATOM_NODE *driver = atom;
    int port_type = s_pin_output_port;
    if (CDB_ATOM_NETLIST::is_io_atom(atom))
    {
        const CDB_ATOM_NODE *obuf = CUT_ATOM_IO::get_output_buffer(atom);
        PINOUT_ASSERT(obuf != NULL);
        driver = obuf;
        port_type = s_obuf_data_port;
    }
    const CDB_ATOM_ITERM *iterm = driver->get_input_term_by_type(port_type, 0);
    if (open_drain)
        return " / RESERVED_OUTPUT_OPEN_DRAIN";
    if (!rpt_iterm_is_connected(iterm))
        return " / RESERVED";
    if (iterm->is_tied_to_vcc())
        return " / RESERVED_OUTPUT_DRIVEN_HIGH";
    if (!iterm->is_tied_to_gnd())
        return " / RESERVED";
    return std::string_view();
}

void RPT_PINOUT_WRITER::collect_used_pins(const PIN_DATA &pin, int pin_id, bool to_file)
{
    ROW row;
    row.name = "NC";
    row.io_bank = s_none;
    row.location_type = s_none;
    row.termination = s_none;
    row.bus_hold = s_no;
    row.weak_pull_up = "Off";
    row.package_delay = "--";
    set_shared_pin_strings(pin, pin_id, row);
    if (dib_location(row.location))
        return;

    const int mode = m_reserve_mode;
    bool first = true;
    // A boolean's value is never on without its valid bit.
    const bool test_pin = pin.get_bool<30>();
    for_each_pad(pin, pin_id, [&](const PAD_DATA &pad) {
        if (pad.pad == nullptr)
            PINOUT_FAULT("pad != NULL");
        if (!pad.set(0))
            PINOUT_FAULT("PACKAGE_INFO says pin is bonded, but PAD_INFO disagrees.");
        row.prefix = std::string_view();
        row.pad_id = pad_id_text(pad, row.pad_id_digits);
        const CDB_ATOM_NODE *atom = pad_atom(pad);
        row.direction = atom != nullptr ? direction_text(atom) : std::string_view();
        if (atom != nullptr)
            ROW::set(row.io_standard, row.own().io_standard, io_standard_text(atom, pad));
        else
            row.io_standard = std::string_view();
        row.voltage = std::string_view();

        bool prefix_off = false;
        if (atom != nullptr)
        {
            row.user_assignment = user_assignment_of(atom);
            prefix_off = !m_add_pin_prefixes;
        }
        else
            row.user_assignment = std::string_view();

        if (pad.set(20))
            row.direction = "power";
        else if (pad.set(23))
            row.direction = "gnd";
        if (pad.is_valid_int(2))
            row.io_bank = bank_name(pad.bank);
        if (pad.set(7))
            row.location_type = pad.set(3) || pad.set(4)   ? s_row_io
                                : pad.set(1) || pad.set(2) ? s_column_io
                                                           : s_none;
        else
            row.location_type = s_none;
        row.termination = s_none;

        if (pad.set(18) || pad.set(124))
        {
            const int v = m_cdb_chip->get_voltage_at_pin(pin_id);
            if (v > 1)
            {
                row.voltage = voltage_text(v);
                if (pad.set(7))
                {
                    if (!pad.is_valid_string(4))
                        PINOUT_FAULT("Found a VREF pin that can also be used as a regular IO, but was unable to "
                                           "look up the auxiliary function name.");
                    row.name = *pad.find_string(4);
                }
                else
                {
                    if (!pad.is_valid_string(1))
                        PINOUT_FAULT("Unable to determine the name of a VREF pin");
                    row.name = *pad.find_string(1);
                }
                prefix_off = true;
                set_upper(row.name, [&row]() -> std::string & { return row.own().name; });
            }
            else if (!pad.set(7))
            {
                row.name = "GND";
                row.direction = "gnd";
                row.io_standard = std::string_view();
                row.io_bank = std::string_view();
            }
            else if (atom != nullptr)
                ROW::set(row.name, row.own().name, CUT_RPT_UTILITY::get_atom_name(atom));
            else
                row.name = unused_pad_usage(test_pin, pad, row);
        }
        else
        {
            if (pad.is_valid_int(2))
                row.voltage = voltage_text(vccio_voltage(pad.bank));
            if (row.voltage.empty() && atom != nullptr && CDB_ATOM_NETLIST::is_io_atom(atom) &&
                m_cut_io->is_levelshifter_data(atom))
            {
                if (contains(row.io_standard, "3.0"))
                    row.voltage = "3.0V";
                else if (contains(row.io_standard, "3.3"))
                    row.voltage = "3.3V";
            }
            if (atom != nullptr)
            {
                std::string name = CUT_RPT_UTILITY::get_atom_name(atom);
                name += reserved_suffix(atom, row);
                ROW::set(row.name, row.own().name, std::move(name));
            }
            else
            {
                row.name = unused_pad_usage(test_pin, pad, row);
                if (pad.set(20))
                {
                    const int def = DEV_OPERATING_CONDITIONS::get_default_voltage(m_basic_info->get_part_enum());
                    const std::string d = def != 0 ? voltage_text(def) : std::string();
                    if (pad.set(22))
                        ROW::set(row.voltage, row.own().voltage, d);
                    else if (pad.set(21))
                    {
                        if (pad.is_valid_int(2))
                        {
                            const int vccio = vccio_voltage(pad.bank);
                            if (vccio != 0)
                                row.voltage = voltage_text(vccio);
                        }
                        else
                            ROW::set(row.voltage, row.own().voltage, io_standard_default_voltage(d));
                    }
                }
            }
            const std::string *function_name = pad.find_string(4);
            if (!(m_base_device_family == 8 && pad.set(63)) && function_name != nullptr && *function_name == row.name)
            {
                if (input_capable(pad))
                    row.direction = "input";
                else if (output_capable(pad))
                    row.direction = "output";
                else if (bidir_capable(pad))
                    row.direction = "bidir";
            }
        }

        if (!prefix_off)
            row.prefix = get_pin_prefix(pad);
        if (xcb_vcc_pad(pad) && row.name == "XCB_VCC*")
            row.voltage = voltage_text(m_base_device_family == 70 ? 35 : 30);

        if (atom != nullptr)
        {
            // The design's settings are asked only where the table shows
            // them (the file's line shows neither).
            if (m_has_bus_hold && m_cut_io->is_bus_hold_enabled(atom))
                row.bus_hold = s_yes;
            if (m_has_weak_pull_up && m_cut_io->is_weak_pull_up_enabled(atom))
                row.weak_pull_up = "On";
        }
        else if (pad.any<54, 63, 11, 19, 18>())
        {
            row.bus_hold = s_none;
            row.weak_pull_up = s_none;
        }
        else
        {
            if (pad.set(118))
                row.bus_hold = s_none;
            else if (mode == 3)
                row.bus_hold = s_yes;
            if (pad.set(119))
                row.weak_pull_up = s_none;
            else if (mode == 4)
                row.weak_pull_up = "On";
        }
        if (pad.set(121))
        {
            row.weak_pull_up = "On";
            row.location_type = s_weak_pull_up;
        }
        if (atom != nullptr && m_has_package_delay)
        {
            const HDB_INSTANCE_NAME *atom_iname = atom->get_instance_name();
            if (atom_iname != nullptr && bool_option_on(atom_iname, RPT_PACKAGE_DELAY_OPTION))
                ROW::set(row.package_delay, row.own().package_delay, gen_itoa(trace_delay(pad.pad)) + "ps");
        }
        if (pin.get_bool<30>() && row.name == "NC")
            row.io_bank = std::string_view();
        write_row(row, to_file && first);
        first = false;
    });
}

void RPT_PINOUT_WRITER::apply_rref_rule(int pin_id, std::string_view &name) const
{
    if (!m_pinout_flags.rref_legend || !m_pinout_flags.rref_usage || !starts_with(name, "RREF"))
        return;
    const int user = m_user_device_family;
    if (user == 48 || user == 50)
    {
        const int v = m_cdb_chip->get_voltage_at_pin(pin_id);
        if (v == 1)
            name = "GND";
        else if (v == 0)
            name = "RREF";
        return;
    }
    bool left = rpt_pinout_is_left_side(std::string(name));
    bool right = rpt_pinout_is_right_side(std::string(name));
    if (m_device_info != nullptr && m_device_info->transceiver_side_count == 0)
    {
        left = true;
        right = false;
    }
    const bool powered = (left && m_side_powered[0]) || (right && m_side_powered[1]);
    if (m_voltage_fixed_pins.count(pin_id) != 0)
    {
        const bool b6 = pin_items(m_pkg_info, pin_id).get_bool_data(6);
        if (powered && b6)
            name = "RREF";
        else if (powered || b6)
            name = user == 15 ? "GND" : "RREF";
        else
            name = "GND";
    }
    else
        name = powered ? "RREF" : "GND";
}

// The fields an unused or package-only pin starts with, then its shared
// pin strings (inline, as they are).
[[gnu::always_inline]] inline void RPT_PINOUT_WRITER::unbonded_row(const PIN_DATA &pin, int pin_id, ROW &row) const
{
    row.name = "NC";
    row.io_bank = row.location_type = row.termination = row.bus_hold = row.weak_pull_up = s_none;
    row.package_delay = "--";
    set_shared_pin_strings(pin, pin_id, row);
}

void RPT_PINOUT_WRITER::collect_unused_pins(const PIN_DATA &pin, int pin_id, bool to_file)
{
    ROW row;
    unbonded_row(pin, pin_id, row);

    if ((row.name == "TEMPDIODEp" || row.name == "TEMPDIODEn") &&
        acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(s_tempdiode_ground_option),
                                     m_user_device_family) &&
        m_action_pt_instance != nullptr && m_cdb_chip != nullptr)
    {
        const HDB_OPTION *option =
            rpt_find_chip_bool_option(m_action_pt_instance, m_cdb_chip->get_chip(),
                                      static_cast<ACF_VARIABLE_TYPE_ENUM>(s_tempdiode_ground_option));
        if (option != nullptr && option->get_value() != 0)
            row.name = "GND";
    }
    row.io_bank = std::string_view();
    if (m_pinout_flags.rref_legend && m_pinout_flags.rref_usage) [[unlikely]]
        apply_rref_rule(pin_id, row.name);
    if (pin.get_bool<27>())
        row.direction = std::string_view();
    else if (pin.get_bool<6>())
        row.direction = "gnd";
    for_each_pad(pin, pin_id, [&](const PAD_DATA &pad) {
        if (pad.pad == nullptr)
            PINOUT_FAULT("pad != NULL");
        if (pad.set(115))
            row.name = "NON-MIGRATABLE";
        else if (!pin.get_bool<6>())
            row.name = "NC";
    });
    const DEV_MIGRATION_INFO *migration_info = m_device->get_migration_info();
    if (row.name.empty() && migration_info != nullptr && migration_info->get_number_of_migratable_parts() >= 1)
    {
        const int original_mig_part_id = current_migration_part_index();
        PINOUT_ASSERT(original_mig_part_id != DEV_ILLEGAL_MIG_PART_ID);
        const DEV_PKG_INFO *merged_pkg_info = m_pkg_info;
        PINOUT_ASSERT(merged_pkg_info != NULL);
        const DEV_PKG_INFO *original_pkg_info = migration_info->get_pkg_info_of(original_mig_part_id);
        PINOUT_ASSERT(original_pkg_info != NULL);
        const int original_pin = migration_info->get_pin_mapping(original_mig_part_id, pin_id);
        const bool merged_defined = merged_pkg_info->is_valid_pin_bool_enum(pin_id, 0);
        const bool original_defined = original_pkg_info->is_valid_pin_bool_enum(original_pin, 0);
        const bool same = merged_defined && original_defined
                              ? merged_pkg_info->get_pin_bool_data(pin_id, 0) ==
                                    original_pkg_info->get_pin_bool_data(original_pin, 0)
                              : merged_defined == original_defined;
        if (!same)
            row.name = m_reserved_pin_text;
    }
    if (pin.get_bool<2>())
    {
        if (!pin.is_valid_int<2>())
            PINOUT_FAULT("m_pkg_info->is_valid_pin_int_enum( pin_id, DEV_PIN_INT_IO_BANK_ID )");
        if (!pin.is_valid_string<1>())
            PINOUT_FAULT("m_pkg_info->is_valid_pin_string_enum( pin_id, DEV_PIN_STRING_TYPE_NAME )");
        // The type name is text item 1 where the pin has it.
        row.name = pin.type_name();
        row.io_bank = bank_name(pin.bank);
        row.prefix = "^";
    }
    write_row(row, to_file);
}

void RPT_PINOUT_WRITER::collect_package_only_pins(const PIN_DATA &pin, int pin_id, bool to_file)
{
    ROW row;
    unbonded_row(pin, pin_id, row);
    row.direction = "power";
    row.name = pin.is_valid_string<1>() ? pin.type_name() : std::string_view("This VCC IO pin has no name.");
    const int v = m_cdb_chip->get_voltage_at_pin(pin_id);
    const int user = m_user_device_family;
    const int t = pin.is_valid_int<11>() ? pin.supply : -1;

    if (t != -1 && v == 1)
    {
        if (t == 10 || (t >= 19 && t <= 24))
        {
            if (!one_of(user, {15, 48, 50}))
                row.name = "GND";
            row.direction = "gnd";
        }
        else if (t == 15)
        {
            if (m_base_device_family == 48)
                row.direction = "gnd";
        }
        else
            pin_debug(2, "Pin %d (%.*s) has %s == 0V", pin_id, static_cast<int>(row.name.size()), row.name.data(),
                      dstr_get_user_string(static_cast<DEV_POWER_SUPPLY_ENUM>(t)).c_str());
    }
    if (m_pad_info->is_valid_bool_enum(2) && m_pad_info->get_bool_data(2) && pin.get_bool<16>() &&
        starts_with(row.name, "VREFB"))
    {
        size_t i = 5;
        while (i < row.name.size() && std::isdigit(static_cast<unsigned char>(row.name[i])))
            ++i;
        if (i < row.name.size() && row.name[i] == 'N' && i + 1 < row.name.size())
        {
            size_t j = i + 1;
            while (j < row.name.size() && std::isdigit(static_cast<unsigned char>(row.name[j])))
                ++j;
            if (j == row.name.size())
                row.name = row.name.substr(0, i);
        }
    }

    static const char *const s_vcc_one_names[] = {"VCC_ONE", "VCCA1", "VCCA2", "VCCA3", "VCCA4", "VCCA5", "VCCA6"};
    auto names_one_rail = [&row]() {
        for (const char *n : s_vcc_one_names)
        {
            if (contains(row.name, n))
                return true;
        }
        return false;
    };
    if (v == 0 || v == 1)
        row.voltage = one_of(user, {15, 48, 50}) ? "GND" : "";
    else if (contains(row.name, "VCCH_B"))
    {
        row.voltage = "1.2V/1.5V";
        if (pin.is_valid_int<2>())
        {
            const int vccio = vccio_voltage(pin.bank);
            if (vccio == 30 || vccio == 35)
                row.voltage = voltage_text(v);
        }
    }
    else if (user == 71 &&
             DEV_PART_MANAGER::get().test_device_trait_of(
                 DEV_PART_MANAGER::get().get_device_of(m_basic_info->get_part_enum()), 20) &&
             names_one_rail())
        row.voltage = "3.0V/3.3V";
    else if (v == 120)
    {
        if (t == -1)
            PINOUT_FAULT("Auto voltage on a non-power pin type");
        std::set<int> voltages;
        if (t == 16)
        {
            std::vector<int> found;
            if (CUT_DEV_RESOURCE_UTIL::find_configuration_device_support_voltage(
                    m_pad_info, m_cdb_chip->get_programming_mode(), found))
                voltages.insert(found.begin(), found.end());
            else
            {
                const DEV_FAMILY_INFO *info = DEV_FAMILY_MANAGER::get().get_info(m_user_device_family);
                pin_debug(2,
                                 "Warning: Programming voltage not defined for %s family! Check PAD_INFO "
                                 "2D_INT_CONFIGURATION_VOLTAGES",
                                 info != nullptr ? info->debug_string : "");
            }
        }
        else if (t == 23)
            voltages = {40, 41};
        else if (t == 24)
            voltages = {34, 35};
        else
            PINOUT_FAULT("Auto voltage on a unsupported power pin type");
        std::string joined;
        for (int value : voltages)
            joined += (joined.empty() ? "" : "/") + voltage_text(value);
        ROW::set(row.voltage, row.own().voltage, std::move(joined));
    }
    else if ((user == 67 || user == 47) && v == 42 && row.name == "VCCINT")
        row.voltage = "2.5V/3.3V";
    else
        row.voltage = voltage_text(v);

    if (row.name == "VCCINT" || row.name == "NC" || row.name == "GND" || starts_with(row.name, "VCCA_PLL") ||
        starts_with(row.name, "VCCD_PLL") || starts_with(row.name, "VCCG_PLL") ||
        (one_of(user, {59, 60}) && (row.name == "VCCA" || row.name == "VCCP" || row.name == "VCCR")))
        row.io_bank = std::string_view();
    if (row.name == "VCCLSENSE" && pin.get_bool<29>())
        row.direction = "power";
    else if (row.name == "GNDSENSE" && pin.get_bool<28>())
        row.direction = "gnd";
    set_upper(row.name, [&row]() -> std::string & { return row.own().name; });

    const DEV_POWER_SUPPLY_INFO *part_info_db = m_device->get_power_supply_info();
    PINOUT_ASSERT(part_info_db);
    if (part_info_db->is_initialized() && part_info_db->is_valid_supply(t) && set(part_info_db->get_supply_desc(t), 3))
        row.voltage = "VID";
    write_row(row, to_file);
}

int RPT_PINOUT_WRITER::powered_side_supply() const
{
    return m_user_device_family == 50 || m_user_device_family == 15 ? 24 : 23;
}

void RPT_PINOUT_WRITER::scan_powered_sides(const std::vector<std::pair<std::string, int>> &pins)
{
    const int user = m_user_device_family;
    const bool own_rule = user == 50 || user == 15;
    const int wanted = powered_side_supply();
    bool left_found = false;
    bool right_found = false;
    for (const auto &entry : pins)
    {
        if (left_found && right_found)
            break;
        const int pin = entry.second;
        if (!pin_items(m_pkg_info, pin).get_bool_data(4))
            continue;
        const int t = pin_items(m_pkg_info, pin).is_valid_int_enum(11) ? pin_items(m_pkg_info, pin).get_int_data(11) : -1;
        if (t != wanted)
            continue;
        const std::string type_name =
            pin_items(m_pkg_info, pin).is_valid_string_enum(1) ? pin_items(m_pkg_info, pin).get_string_data(1) : std::string();
        const int v = m_cdb_chip->get_voltage_at_pin(pin);
        if (own_rule)
        {
            if (v <= 1)
                continue;
            if (rpt_pinout_is_left_side(type_name))
                m_side_powered[0] = left_found = true;
            else if (rpt_pinout_is_right_side(type_name))
                m_side_powered[1] = right_found = true;
            continue;
        }
        if (rpt_pinout_is_left_side(type_name))
        {
            left_found = true;
            m_side_powered[0] = m_side_powered[0] || v > 1;
        }
        else if (rpt_pinout_is_right_side(type_name))
        {
            right_found = true;
            m_side_powered[1] = m_side_powered[1] || v > 1;
        }
        if (m_device_info != nullptr && m_device_info->transceiver_side_count == 0 && v > 1)
        {
            m_side_powered[0] = true;
            m_side_powered[1] = false;
            break;
        }
    }
}

#undef PINOUT_ASSERT
#undef PINOUT_FAULT
