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

bool one_of(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool contains(std::string_view text, const char *part) { return text.find(part) != std::string_view::npos; }
// The text in upper case, kept in the row's own text only when it changes.
void set_upper(std::string_view &field, std::string &own)
{
    // A text with no lower-case letter keeps its view into the shared string, so the common case
    // copies nothing.
    if (std::none_of(field.begin(), field.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return;
    // The copy is complete before own is written, because field may already be a view of own. The
    // view is taken again afterwards, since the assignment can move the characters.
    std::string upper(field);
    gen_toupper(upper);
    own = std::move(upper);
    field = own;
}

// An item that the set does not hold counts as false, and get_bool_data is reached only after the
// validity test.
bool set(const DEV_ITEM_SET *items, int item)
{
    return items->is_valid_bool_enum(item) && items->get_bool_data(item);
}

// What a pad is, from its items as the rows read them (the writer's PAD).
template <typename PAD> bool transceiver_pad(const PAD &pad) { return pad.any({74, 75}); }
template <typename PAD> bool xcb_vcc_pad(const PAD &pad) { return transceiver_pad(pad) && pad.set(76); }
// Item 76 has to be present and false. A pad that lacks the item does not count as reserved, which
// is why this is not simply the opposite of the test above.
template <typename PAD> bool xcb_reserved_pad(const PAD &pad)
{
    return transceiver_pad(pad) && pad.is_valid_bool(76) && !pad.get_bool(76);
}
// collect_used_pins asks the three capability tests in the order input, output, bidir and takes
// the first that holds, so a pad with items from two lists gets the earlier word.
template <typename PAD> bool input_capable(const PAD &pad)
{
    return pad.any({93, 91, 82, 85, 84, 86, 87, 58, 60, 57, 61, 99, 105, 106, 102, 104, 101});
}
template <typename PAD> bool output_capable(const PAD &pad) { return pad.any({83, 59, 103}); }
template <typename PAD> bool bidir_capable(const PAD &pad) { return pad.any({100, 107, 97}); }

// An assignment that is not found counts as off.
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
// and voltages.
const std::string &RPT_PINOUT_WRITER::bank_name(int bank) const
{
    // Rows hold views of the returned string, so an entry must neither move nor go away while a
    // row that shows it is in use.
    auto it = m_bank_names.find(bank);
    if (it == m_bank_names.end())
        it = m_bank_names.emplace(bank, CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(bank)).first;
    return it->second;
}

const std::string &RPT_PINOUT_WRITER::voltage_text(int voltage) const
{
    // The key is the voltage enum's number, not a value in volts. As with the bank names, rows
    // keep views of the stored text.
    auto it = m_voltage_texts.find(voltage);
    if (it == m_voltage_texts.end())
        it = m_voltage_texts.emplace(voltage, dstr_get_user_string(static_cast<DEV_VOLTAGE_ENUM>(voltage))).first;
    return it->second;
}

int RPT_PINOUT_WRITER::vccio_voltage(int bank) const { return m_cut_io->get_vccio_voltage_at_io_bank(bank, m_pkg_info); }

// Fills the texts that come from the package pin alone. The name is overwritten in every case, but
// the bank only when the pin has integer item 2 or list 3, so a default bank that the caller put
// in stays for a pin with neither. Callers therefore set their defaults first.
void RPT_PINOUT_WRITER::set_shared_pin_strings(int pin_id, const DEV_ITEM_SET &pin, ROW &row) const
{
    // A pin lacking a text shows what it lacks; the type name is text 1,
    // else text 10.
    const std::string *location = pin.find_string_data(0);
    row.location = location != nullptr ? std::string_view(*location) : "Unable to get pin name from DEV.";
    if (m_has_migration)
    {
        const std::string *migration = pin.find_string_data(DEV_PKG_INFO::STRING_MIGRATION_PIN_ID);
        row.migration_location =
            migration != nullptr ? std::string_view(*migration) : "Unable to get migration pin name from DEV.";
    }
    const std::string *type_name = pin.find_string_data(1);
    if (type_name == nullptr)
        type_name = pin.find_string_data(10);
    row.name = type_name != nullptr ? std::string_view(*type_name) : "No usage!!";
    if (pin.is_valid_int_enum(2))
        row.io_bank = bank_name(pin.get_int_data(2));
    else if (m_pkg_info->is_valid_pin_int_list_enum(pin_id, 3))
        set_bank_list_name(pin_id, row);
}

// Joins the names of all banks in the pin's list 3. They are sorted as text, not by number: "3B"
// and "3A" give "3A, 3B", while "10" would come before "2".
void RPT_PINOUT_WRITER::set_bank_list_name(int pin_id, ROW &row) const
{
    std::vector<std::string> names;
    for (int bank : m_pkg_info->get_pin_int_list_data(pin_id, 3))
        names.push_back(bank_name(bank));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string &name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    // The joined text is local to this call, so the row's own string is passed along to hold it; a
    // plain view would dangle on return.
    ROW::set(row.io_bank, row.own_io_bank, std::move(joined));
}

// The order of the tests matters: the bidir bit is asked first, so a pin that carries it along
// with an input or output bit still reads "bidir".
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
    rpt_debug_printf(2, "Unknown pin direction of %s", atom->get_name_cstr());
    return std::string_view();
}

// Gives an empty text when there is no atom, no pad, or the standard is withheld.
std::string RPT_PINOUT_WRITER::io_standard_text(const CDB_ATOM_NODE *atom, const PAD &pad) const
{
    if (atom == nullptr || pad.pad == nullptr || CUT_ATOM_IO::is_io_standard_withheld(atom))
        return std::string();
    int io_standard_enum = rpt_get_pin_io_standard(atom);
    if (m_base_device_family == 6)
    {
        // The assertion looks at the value as read, before the swap below, because 14 is a legal
        // result after it. In base family 6, 51 on a pad with item 59 is reported as 14, while 51
        // on another pad stays 51.
        RPT_ASSERT(DEV_IO_STANDARD_1_2 != io_standard_enum);
        if (io_standard_enum == s_io_standard_reported_as_1_2 && pad.set(59))
            io_standard_enum = DEV_IO_STANDARD_1_2;
    }
    return dstr_get_user_string(static_cast<DEV_IO_STANDARD_ENUM>(io_standard_enum));
}

// Finds the voltage text of a supply pad that has no bank. The default d comes back for base
// families other than 44 and 70, and when the assignment is not made. Once it is made it must lead
// to a voltage: an unknown standard name, standard 0, a missing description or voltage 0 all end
// in "INVALID" and not in d.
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
    RPT_ASSERT(hdb_chip != NULL);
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

// Without parasitic data the delay is the package pin's integer item 9. With it, the value is
// looked up by pad name, and a failed lookup gives 0 without going back to item 9.
int RPT_PINOUT_WRITER::trace_delay(const DEV_PAD *pad) const
{
    const int pin_index = pad->get_int_data(1);
    if (!m_pkg_info->get_parasitic())
        return m_pkg_info->get_pin_int_data(pin_index, 9);
    const std::string pad_name = pad->get_string_data(0);
    double value = 0;
    if (m_pkg_info->get_parasitic_value("TRACE_D", pad_name, value))
    {
        // The cast drops the fraction: 12.9 becomes 12.
        const int delay = static_cast<int>(value);
        rpt_debug_printf(2, "Used Trace delay value of %dps (for Pad: %s with id: %u) from new DB.\n", delay,
                         pad_name.c_str(), static_cast<unsigned>(pin_index));
        return delay;
    }
    rpt_debug_printf(2,
                     "Trace delay (for Pad: %s with id: %u) could not be successfuly obtained from new DB. Set to "
                     "default value of %dps.\n",
                     pad_name.c_str(), static_cast<unsigned>(pin_index), 0);
    return 0;
}

// Chooses the text from markers in pad string 24 and from pad item 9. With "ABC_3" the result is
// "XCB_1KGND*" if item 9 is set and "XCB_NC" if not; with no marker it is "XCB_GND*" both ways.
// The two four-character markers give "XCB_1KGND*" whatever item 9 says.
std::string_view RPT_PINOUT_WRITER::transceiver_name(const PAD &pad) const
{
    const std::string *text = pad.find_string(24);
    if (text == nullptr)
        return "XCB_NC";
    const std::string &s = *text;
    // The search starts at the fourth character, so a marker must begin there or later: "_3" is
    // found in "ABC_3" but not in "AB_3".
    auto has = [&s](const char *part) { return s.size() > 3 && s.find(part, 3) != std::string::npos; };
    const bool one_k = has("_WHR") || has(s_second_tile_marker);
    if (pad.set(9))
        return one_k || has("_3") ? "XCB_1KGND*" : "XCB_GND*";
    if (one_k)
        return "XCB_1KGND*";
    return has("_3") ? "XCB_NC" : "XCB_GND*";
}

// A pad with item 7 is settled in its own branch and never gets "#" or "^", even if item 54 or 63
// is also set. Among the other pads, item 54 wins over item 63.
std::string_view RPT_PINOUT_WRITER::get_pin_prefix(const PAD &pad) const
{
    if (pad.id == -1)
    {
        RPT_INTERNAL_ERROR("Illegal Pad");
        return std::string_view();
    }
    if (pad.set(7))
    {
        const CDB_ATOM_NODE *atom = atom_on_pad(pad.id);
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
    ROW row;
    // The result is copied into a string because the view may point into the local row's own_name,
    // which ends with this call.
    return std::string(unused_pad_usage(item_on(pin_items(pin_id), 30), pad_of(pad), row));
}

// Works as a list of cases where the first match wins, so moving one changes the texts. The
// returned view may point into the pad's strings, into m_reserved_pin_text or into row.own_name,
// so the caller must keep the row alive as long as it uses the view.
std::string_view RPT_PINOUT_WRITER::unused_pad_usage(bool test_pin, const PAD &pad, ROW &row) const
{
    // The pad's own texts, or an empty one when it lacks the item.
    auto pad_text = [&pad](int item) {
        const std::string *text = pad.find_string(item);
        return text != nullptr ? std::string_view(*text) : std::string_view();
    };
    // Worded as the check of the pad itself.
    if (pad.pad == nullptr)
        RPT_INTERNAL_ERROR("pad != 0");
    const int user = m_user_device_family;
    // Both XCB cases need the writer's flag as well as the pad item. With the flag off, the pad
    // falls through to the later cases.
    const bool xcb_ground = m_pinout_flags.xcb_gnd_usage && pad.set(74);
    const bool xcb_no_connect = m_pinout_flags.xcb_legend && pad.set(75);
    if (test_pin)
    {
        if (pad.any({63, 127, 54}))
            return pad_text(4);
        if (pad.is_valid_string(4) && pad_text(4) == "NC")
            return "NC";
        std::string &own = row.own_name;
        // The setting's text is stored in the row because the function returns only a view. An
        // empty setting gives "GND*".
        own = cfg_get_value("rpt_test-oct-config_usage");
        return own.empty() ? std::string_view("GND*") : std::string_view(own);
    }
    if (pad.set(7) || pad.set(10))
    {
        // A pad that does have an atom on it is named by its own string 0, ahead of all the
        // unused-pad texts below.
        if (pad.id != -1 && atom_on_pad(pad.id) != nullptr && pad.is_valid_string(0))
            return pad_text(0);
        if (pad.set(41) && user == 48)
            return "GND";
        if (pad.set(8) || (pad.set(18) && pad.set(158)))
            return m_reserved_pin_text;
        if (pad.set(11) && pad.is_valid_string(4))
            return pad_text(4);
        // This family list is shorter than the one for pads without items 7 and 10 further down.
        // Family 9, for example, gets "XCB_GND*" here but "GND" there, so the two lines cannot be
        // merged as they stand.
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
    // A pad that no special case claimed shows string 4, or string 3 when it has no string 4. The
    // sentence below appears in the report itself when both are missing.
    if (pad.is_valid_string(4))
        return pad_text(4);
    if (pad.is_valid_string(3))
        return pad_text(3);
    return "Unable to determine AUXILIARY_FUNCTION_NAME or STRING_TYPE_NAME for this pin.";
}

// The reserve texts of a placed pin that the utility reports as reserved.
std::string_view RPT_PINOUT_WRITER::reserved_suffix(const CDB_ATOM_NODE *atom, ROW &row) const
{
    // The result is appended to the atom's name, so it starts with " / " and is empty for a pin
    // that is not reserved.
    if (!m_cut_io->is_reserved_pin(atom, s_reserved_pin_kind))
        return std::string_view();
    // The bidir bit is excluded here so that a pin with both bits is handled with the outputs
    // below.
    if (atom->test_bit(CDB_ATOM_BIT_INPUT_PIN) && !atom->test_bit(CDB_ATOM_BIT_BIDIR_PIN))
    {
        if (m_cut_io->is_weak_pull_up_enabled(atom))
        {
            // This is a side effect on the row: the pull-up column is set here along with the
            // suffix.
            row.weak_pull_up = "On";
            return " / RESERVED_INPUT_WITH_WEAK_PULLUP";
        }
        return " / RESERVED_INPUT";
    }
    if (!atom->test_bit(CDB_ATOM_BIT_OUTPUT_PIN) && !atom->test_bit(CDB_ATOM_BIT_BIDIR_PIN))
        return std::string_view();
    const bool open_drain = CUT_ATOM_IO::get_open_drain(atom);
    // An I/O atom's driver is read from port 9 of its output buffer. Another atom is its own
    // driver and is read at port 20, so the atom and the port type must change together.
    const CDB_ATOM_NODE *driver = atom;
    int port_type = s_pin_output_port;
    if (CDB_ATOM_NETLIST::is_io_atom(atom))
    {
        const CDB_ATOM_NODE *obuf = CUT_ATOM_IO::get_output_buffer(atom);
        RPT_ASSERT(obuf != NULL);
        driver = obuf;
        port_type = s_obuf_data_port;
    }
    const CDB_ATOM_ITERM *iterm = driver->get_input_term_by_type(port_type, 0);
    // Open drain outranks whatever drives the port, so such a pin is never reported as driven
    // high.
    if (open_drain)
        return " / RESERVED_OUTPUT_OPEN_DRAIN";
    // The connection is checked before iterm is used for the tied tests below. Of the connected
    // ports, one tied to VCC is reported as driven high, one tied to ground adds no suffix, and
    // one tied to neither reads " / RESERVED".
    if (!rpt_iterm_is_connected(iterm))
        return " / RESERVED";
    if (iterm->is_tied_to_vcc())
        return " / RESERVED_OUTPUT_DRIVEN_HIGH";
    if (!iterm->is_tied_to_gnd())
        return " / RESERVED";
    return std::string_view();
}

// Adds one row for each pad bonded to the pin. A single ROW serves all the pads: the values before
// the loop are set once per pin, and what must not carry over from one pad to the next is cleared
// inside the loop. A new field that belongs to a pad has to be reset there too.
void RPT_PINOUT_WRITER::collect_used_pins(int pin_id, const DEV_ITEM_SET &pin, bool to_file)
{
    ROW row;
    row.name = "NC";
    row.io_bank = RDB_NONE;
    row.location_type = RDB_NONE;
    row.termination = RDB_NONE;
    row.bus_hold = RDB_NO;
    row.weak_pull_up = "Off";
    row.package_delay = "--";
    set_shared_pin_strings(pin_id, pin, row);
    // A pin whose location contains "DIB" gets no row at all.
    if (contains(row.location, "DIB"))
        return;

    const int mode = m_reserve_mode;
    bool first = true;
    const bool test_pin = item_on(pin, 30);
    for (const int pad_id : m_pkg_info->get_list_of_pad_ids(pin_id))
    {
        const PAD pad = pad_by_id(pad_id);
        if (pad.pad == nullptr)
            RPT_INTERNAL_ERROR("pad != NULL");
        if (!pad.set(0))
            RPT_INTERNAL_ERROR("PACKAGE_INFO says pin is bonded, but PAD_INFO disagrees.");
        row.prefix = std::string_view();
        // The digits are written into a buffer inside the row and have no terminator, so the
        // view's length comes from the end pointer that to_chars returns: id 12 gives a view of
        // two characters.
        row.pad_id = std::string_view(
            row.pad_id_digits,
            std::to_chars(std::begin(row.pad_id_digits), std::end(row.pad_id_digits), pad.id).ptr - row.pad_id_digits);
        const CDB_ATOM_NODE *atom = atom_on_pad(pad.id);
        row.direction = atom != nullptr ? direction_text(atom) : std::string_view();
        if (atom != nullptr)
            ROW::set(row.io_standard, row.own_io_standard, io_standard_text(atom, pad));
        else
            row.io_standard = std::string_view();
        // The clearing matters for more than the display: the level-shifter step below acts only
        // while the voltage is still empty.
        row.voltage = std::string_view();

        // Only a pin in use follows m_add_pin_prefixes. An unused pad keeps its prefix unless the
        // reference-voltage case below turns it off.
        bool prefix_off = false;
        if (atom != nullptr)
        {
            row.user_assignment = user_assignment_of(atom);
            prefix_off = !m_add_pin_prefixes;
        }
        else
            row.user_assignment = std::string_view();

        // Supply items override the direction read from the atom.
        if (pad.set(20))
            row.direction = "power";
        else if (pad.set(23))
            row.direction = "gnd";
        // The pad's own bank replaces the one taken from the pin, which stays when the pad has no
        // bank.
        if (pad.is_valid_int(2))
            row.io_bank = bank_name(pad.bank());
        // A location type is given only to pads with item 7. Items 3 and 4 are asked before 1 and
        // 2, so a pad with both kinds counts as a row I/O.
        if (pad.set(7))
            row.location_type = pad.set(3) || pad.set(4)   ? RDB_ROW_IO
                                : pad.set(1) || pad.set(2) ? RDB_COLUMN_IO
                                                           : RDB_NONE;
        else
            row.location_type = RDB_NONE;
        row.termination = RDB_NONE;

        if (pad.set(18) || pad.set(124))
        {
            // Voltage numbers 0 and 1 do not count as a supplied voltage here; 1 is what
            // collect_package_only_pins logs as 0V. Only a number above 1 gives the pad a voltage
            // and a reference name. Otherwise a pad with item 7 is named like a normal I/O, and
            // one without it is reported as ground.
            const int v = m_cdb_chip->get_voltage_at_pin(pin_id);
            if (v > 1)
            {
                row.voltage = voltage_text(v);
                if (pad.set(7))
                {
                    if (!pad.is_valid_string(4))
                        RPT_INTERNAL_ERROR("Found a VREF pin that can also be used as a regular IO, but was unable to "
                                           "look up the auxiliary function name.");
                    row.name = *pad.find_string(4);
                }
                else
                {
                    if (!pad.is_valid_string(1))
                        RPT_INTERNAL_ERROR("Unable to determine the name of a VREF pin");
                    row.name = *pad.find_string(1);
                }
                // The name is now the pad's function or type name and not the atom's, so no prefix
                // goes in front of it.
                prefix_off = true;
                set_upper(row.name, row.own_name);
            }
            else if (!pad.set(7))
            {
                row.name = "GND";
                row.direction = "gnd";
                row.io_standard = std::string_view();
                row.io_bank = std::string_view();
            }
            else if (atom != nullptr)
                ROW::set(row.name, row.own_name, CUT_RPT_UTILITY::get_atom_name(atom));
            else
                row.name = unused_pad_usage(test_pin, pad, row);
        }
        else
        {
            if (pad.is_valid_int(2))
                row.voltage = voltage_text(vccio_voltage(pad.bank()));
            // With no bank voltage to show, a level-shifter pin takes its voltage from the wording
            // of its I/O standard: a text with "3.3" in it gives "3.3V". This is why the standard
            // has to be filled in earlier in the loop.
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
                // The name is built in a local string because a suffix may be added; the row then
                // takes the text over through own_name.
                std::string name = CUT_RPT_UTILITY::get_atom_name(atom);
                name += reserved_suffix(atom, row);
                ROW::set(row.name, row.own_name, std::move(name));
            }
            else
            {
                row.name = unused_pad_usage(test_pin, pad, row);
                if (pad.set(20))
                {
                    const int def = DEV_OPERATING_CONDITIONS::get_default_voltage(m_basic_info->get_part_enum());
                    // A part with no default voltage gives an empty text here, not the text for
                    // number 0.
                    const std::string d = def != 0 ? voltage_text(def) : std::string();
                    // Item 22 takes the part's default voltage. Item 21 takes the VCCIO voltage of
                    // the pad's bank, or without a bank the voltage that the chip-wide assignment
                    // gives. Item 22 wins if both are set.
                    if (pad.set(22))
                        ROW::set(row.voltage, row.own_voltage, d);
                    else if (pad.set(21))
                    {
                        if (pad.is_valid_int(2))
                        {
                            const int vccio = vccio_voltage(pad.bank());
                            if (vccio != 0)
                                row.voltage = voltage_text(vccio);
                        }
                        else
                            ROW::set(row.voltage, row.own_voltage, io_standard_default_voltage(d));
                    }
                }
            }
            // The direction is taken from the pad's capabilities only when the name chosen above
            // is exactly pad string 4, so this must follow the naming. It can replace an earlier
            // "power" or "gnd". Base family 8 pads with item 63 are left as they are.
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
        // The name is compared as well as the pad items, because a pad of this kind may have been
        // given another name above, such as that of the atom placed on it.
        if (xcb_vcc_pad(pad) && row.name == "XCB_VCC*")
            row.voltage = voltage_text(m_base_device_family == 70 ? 35 : 30);

        if (atom != nullptr)
        {
            // The design's settings are asked only where the table shows
            // them (the file's line shows neither).
            if (m_has_bus_hold && m_cut_io->is_bus_hold_enabled(atom))
                row.bus_hold = RDB_YES;
            if (m_has_weak_pull_up && m_cut_io->is_weak_pull_up_enabled(atom))
                row.weak_pull_up = "On";
        }
        else if (pad.any({54, 63, 11, 19, 18}))
        {
            // These pads show no value in either column, and the reserve mode is not consulted for
            // them.
            row.bus_hold = RDB_NONE;
            row.weak_pull_up = RDB_NONE;
        }
        else
        {
            // Items 118 and 119 block the reserve mode for their own column only. With mode 4, a
            // pad with item 118 alone shows no bus-hold value and a pull-up of "On".
            if (pad.set(118))
                row.bus_hold = RDB_NONE;
            else if (mode == 3)
                row.bus_hold = RDB_YES;
            if (pad.set(119))
                row.weak_pull_up = RDB_NONE;
            else if (mode == 4)
                row.weak_pull_up = "On";
        }
        // Comes after the settings and reserve-mode steps because item 121 overrides both the
        // pull-up and the location type.
        if (pad.set(121))
        {
            row.weak_pull_up = "On";
            row.location_type = RDB_WEAK_PULL_UP;
        }
        if (atom != nullptr && m_has_package_delay)
        {
            // The delay is shown only for a pin with a name and the assignment switched on: a
            // trace delay of 12 becomes "12ps". Otherwise the field is left alone.
            const HDB_INSTANCE_NAME *atom_iname = atom->get_instance_name();
            if (atom_iname != nullptr && bool_option_on(atom_iname, RPT_PACKAGE_DELAY_OPTION))
                ROW::set(row.package_delay, row.own_package_delay, gen_itoa(trace_delay(pad.pad)) + "ps");
        }
        if (item_on(pin, 30) && row.name == "NC")
            row.io_bank = std::string_view();
        // Every pad goes to add_row, but only the pin's first pad can pass true for the file. The
        // row is changed again on the next turn, so add_row must have taken what it needs by the
        // time it returns.
        add_row(row, to_file && first);
        first = false;
    }
}

// Decides whether an RREF pin reads "RREF" or "GND"; other names are left alone. Apart from
// families 48 and 50, it depends on m_side_powered, so scan_powered_sides has to run first. The
// name is only ever set to literals, so the view stays valid.
void RPT_PINOUT_WRITER::apply_rref_rule(int pin_id, std::string_view &name) const
{
    if (!m_pinout_flags.rref_legend || !m_pinout_flags.rref_usage || !name.starts_with("RREF"))
        return;
    const int user = m_user_device_family;
    if (user == 48 || user == 50)
    {
        // These two families go by the pin's own voltage and not by the side. A number other than
        // 0 or 1 leaves the name as it is.
        const int v = m_cdb_chip->get_voltage_at_pin(pin_id);
        if (v == 1)
            name = "GND";
        else if (v == 0)
            name = "RREF";
        return;
    }
    bool left = rpt_pinout_is_left_side(std::string(name));
    bool right = rpt_pinout_is_right_side(std::string(name));
    // A device with no transceiver sides is treated as all left, matching scan_powered_sides,
    // which records its power in entry 0.
    if (m_device_info != nullptr && m_device_info->transceiver_side_count == 0)
    {
        left = true;
        right = false;
    }
    const bool powered = (left && m_side_powered[0]) || (right && m_side_powered[1]);
    if (m_voltage_fixed_pins.count(pin_id) != 0)
    {
        // For these pins the side's power and item 6 are weighed together. Both true gives "RREF"
        // and both false gives "GND". If only one is true, family 15 gets "GND" and the other
        // families "RREF".
        const bool b6 = pin_items(pin_id).get_bool_data(6);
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

// The common start of the unused and package-only rows. The shared strings come last so that a
// real bank can replace the RDB_NONE default.
void RPT_PINOUT_WRITER::unbonded_row(int pin_id, const DEV_ITEM_SET &pin, ROW &row) const
{
    row.name = "NC";
    row.io_bank = row.location_type = row.termination = row.bus_hold = row.weak_pull_up = RDB_NONE;
    row.package_delay = "--";
    set_shared_pin_strings(pin_id, pin, row);
}

// Adds one row per pin, however many pads it has. The name passes through several steps and a
// later one overrides an earlier one: shared text, temperature diode, RREF rule, pad loop,
// migration check and finally pin item 2.
void RPT_PINOUT_WRITER::collect_unused_pins(int pin_id, const DEV_ITEM_SET &pin, bool to_file)
{
    ROW row;
    unbonded_row(pin_id, pin, row);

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
    // An unused pin shows no bank; only the item 2 case near the end puts one back.
    row.io_bank = std::string_view();
    if (m_pinout_flags.rref_legend && m_pinout_flags.rref_usage)
        apply_rref_rule(pin_id, row.name);
    // Item 27 is asked first, so a pin with both items does not get "gnd".
    if (item_on(pin, 27))
        row.direction = std::string_view();
    else if (item_on(pin, 6))
        row.direction = "gnd";
    for (const int pad_id : m_pkg_info->get_list_of_pad_ids(pin_id))
    {
        const PAD pad = pad_by_id(pad_id);
        if (pad.pad == nullptr)
            RPT_INTERNAL_ERROR("pad != NULL");
        // A pin without item 6 that has pads loses the name found so far, and its last pad decides
        // between the two texts. A pin with item 6 keeps its name unless one of its pads has item
        // 115. A pin with no pads skips this altogether.
        if (pad.set(115))
            row.name = "NON-MIGRATABLE";
        else if (!item_on(pin, 6))
            row.name = "NC";
    }
    const DEV_MIGRATION_INFO *migration_info = m_device->get_migration_info();
    // Only a pin whose name is still empty is compared with the current migration part.
    if (row.name.empty() && migration_info != nullptr && migration_info->get_number_of_migratable_parts() >= 1)
    {
        const int original_mig_part_id = current_migration_part_index();
        RPT_ASSERT(original_mig_part_id != DEV_ILLEGAL_MIG_PART_ID);
        const DEV_PKG_INFO *merged_pkg_info = m_pkg_info;
        RPT_ASSERT(merged_pkg_info != NULL);
        const DEV_PKG_INFO *original_pkg_info = migration_info->get_pkg_info_of(original_mig_part_id);
        RPT_ASSERT(original_pkg_info != NULL);
        // The other package has its own pin numbers, so pin_id must be mapped before that package
        // is asked.
        const int original_pin = migration_info->get_pin_mapping(original_mig_part_id, pin_id);
        const bool merged_defined = merged_pkg_info->is_valid_pin_bool_enum(pin_id, 0);
        const bool original_defined = original_pkg_info->is_valid_pin_bool_enum(original_pin, 0);
        // Item 0 missing in both packages counts as equal, and missing in just one as different.
        // If both have it the values decide: true against false gives the reserved-pin text.
        const bool same = merged_defined && original_defined
                              ? merged_pkg_info->get_pin_bool_data(pin_id, 0) ==
                                    original_pkg_info->get_pin_bool_data(original_pin, 0)
                              : merged_defined == original_defined;
        if (!same)
            row.name = m_reserved_pin_text;
    }
    // This case overrides all the naming above and needs both a bank and a type name.
    if (item_on(pin, 2))
    {
        if (!pin.is_valid_int_enum(2))
            RPT_INTERNAL_ERROR("m_pkg_info->is_valid_pin_int_enum( pin_id, DEV_PIN_INT_IO_BANK_ID )");
        if (!pin.is_valid_string_enum(1))
            RPT_INTERNAL_ERROR("m_pkg_info->is_valid_pin_string_enum( pin_id, DEV_PIN_STRING_TYPE_NAME )");
        row.name = *pin.find_string_data(1);
        row.io_bank = bank_name(pin.get_int_data(2));
        row.prefix = "^";
    }
    add_row(row, to_file);
}

// Adds the row of a pin described by the package alone, mostly from its supply type and voltage
// number. The name is worked out first because the voltage, bank and direction steps below test
// it.
void RPT_PINOUT_WRITER::collect_package_only_pins(int pin_id, const DEV_ITEM_SET &pin, bool to_file)
{
    ROW row;
    unbonded_row(pin_id, pin, row);
    row.direction = "power";
    const std::string *type_name = pin.find_string_data(1);
    row.name = type_name != nullptr ? std::string_view(*type_name) : "This VCC IO pin has no name.";
    const int v = m_cdb_chip->get_voltage_at_pin(pin_id);
    const int user = m_user_device_family;
    // -1 stands for a pin without a supply type; the supply tests below rely on it matching no
    // type.
    const int t = pin.is_valid_int_enum(11) ? pin.get_int_data(11) : -1;

    if (t != -1 && v == 1)
    {
        // A grounded pin of these types is renamed "GND", except in families 15, 48 and 50. Those
        // keep the supply's name and show "GND" in the voltage column instead.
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
            rpt_debug_printf(2, "Pin %d (%.*s) has %s == 0V", pin_id, static_cast<int>(row.name.size()), row.name.data(),
                      dstr_get_user_string(static_cast<DEV_POWER_SUPPLY_ENUM>(t)).c_str());
    }
    if (m_pad_info->is_valid_bool_enum(2) && m_pad_info->get_bool_data(2) && item_on(pin, 16) &&
        row.name.starts_with("VREFB"))
    {
        // Index 5 is the first character after "VREFB". The first scan passes the bank digits, and
        // the second checks that only digits follow the "N". "VREFB3N0" has its "N" at index 6 and
        // becomes "VREFB3"; "VREFB3N" and "VREFB3N0X" stay whole.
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
        // The match is on part of the name, so "VCCA1" also matches "VCCA12". The row is captured
        // by reference, so the lambda sees the name as it is when called.
        for (const char *n : s_vcc_one_names)
        {
            if (contains(row.name, n))
                return true;
        }
        return false;
    };
    // The first matching case sets the voltage, so a grounded or unsupplied pin never reaches the
    // name-based cases below.
    if (v == 0 || v == 1)
        row.voltage = one_of(user, {15, 48, 50}) ? "GND" : "";
    else if (contains(row.name, "VCCH_B"))
    {
        row.voltage = "1.2V/1.5V";
        if (pin.is_valid_int_enum(2))
        {
            // A bank at voltage number 30 or 35 replaces the text that names both voltages with
            // the pin's own voltage.
            const int vccio = vccio_voltage(pin.get_int_data(2));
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
        // Number 120 is the automatic voltage. It has no single value, so the possible ones are
        // listed by supply type, and only types 16, 23 and 24 are handled.
        if (t == -1)
            RPT_INTERNAL_ERROR("Auto voltage on a non-power pin type");
        // The set removes duplicates and orders the values by number: 41, 40 and 41 would be
        // joined as the text of 40, "/" and the text of 41. If no programming voltage is found the
        // set stays empty, and so does the voltage column.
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
                rpt_debug_printf(2,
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
            RPT_INTERNAL_ERROR("Auto voltage on a unsupported power pin type");
        std::string joined;
        for (int value : voltages)
            joined += (joined.empty() ? "" : "/") + voltage_text(value);
        ROW::set(row.voltage, row.own_voltage, std::move(joined));
    }
    else if ((user == 67 || user == 47) && v == 42 && row.name == "VCCINT")
        row.voltage = "2.5V/3.3V";
    else
        row.voltage = voltage_text(v);

    // Ground, unconnected, core and PLL supply names show no bank. The comparison is made on the
    // name as spelled before set_upper runs.
    if (row.name == "VCCINT" || row.name == "NC" || row.name == "GND" || row.name.starts_with("VCCA_PLL") ||
        row.name.starts_with("VCCD_PLL") || row.name.starts_with("VCCG_PLL") ||
        (one_of(user, {59, 60}) && (row.name == "VCCA" || row.name == "VCCP" || row.name == "VCCR")))
        row.io_bank = std::string_view();
    if (row.name == "VCCLSENSE" && item_on(pin, 29))
        row.direction = "power";
    else if (row.name == "GNDSENSE" && item_on(pin, 28))
        row.direction = "gnd";
    set_upper(row.name, row.own_name);

    // Comes last because "VID" replaces whatever voltage was chosen above. The supply number is
    // checked before its description is read, which also matters for a t of -1.
    const DEV_POWER_SUPPLY_INFO *part_info_db = m_device->get_power_supply_info();
    RPT_ASSERT(part_info_db);
    if (part_info_db->is_initialized() && part_info_db->is_valid_supply(t) && set(part_info_db->get_supply_desc(t), 3))
        row.voltage = "VID";
    add_row(row, to_file);
}

// Gives the supply type whose pins show whether a side is powered. Families 50 and 15 use 24 and
// the others 23, the same split as own_rule in the scan.
int RPT_PINOUT_WRITER::powered_side_supply() const
{
    return m_user_device_family == 50 || m_user_device_family == 15 ? 24 : 23;
}

// Records in m_side_powered whether the left (0) and right (1) sides have power, for
// apply_rref_rule to read. The flags are not cleared on entry, so they must start out false.
void RPT_PINOUT_WRITER::scan_powered_sides(const std::vector<int> &supplies_by_name)
{
    const int user = m_user_device_family;
    const bool own_rule = user == 50 || user == 15;
    const int wanted = powered_side_supply();
    bool left_found = false;
    bool right_found = false;
    for (const int pin : supplies_by_name)
    {
        // Stops once both sides are settled, so the order of the pins in the list can matter.
        if (left_found && right_found)
            break;
        const DEV_ITEM_SET &items = pin_items(pin);
        const int t = items.is_valid_int_enum(11) ? items.get_int_data(11) : -1;
        if (!item_on(items, 4) || t != wanted)
            continue;
        const std::string type_name = items.is_valid_string_enum(1) ? items.get_string_data(1) : std::string();
        const int v = m_cdb_chip->get_voltage_at_pin(pin);
        if (own_rule)
        {
            // In these families an unpowered pin is passed over, so a side counts as found only
            // when a powered pin turns up.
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
            // Here a side counts as found with its first pin, powered or not. Later pins of that
            // side can still turn its flag on while the other side is being looked for.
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
            // With no transceiver sides, one powered pin is enough, whatever its name says: the
            // power is recorded as left only and the scan ends.
            m_side_powered[0] = true;
            m_side_powered[1] = false;
            break;
        }
    }
}

