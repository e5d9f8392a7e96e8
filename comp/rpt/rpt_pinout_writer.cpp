// The pin-out file writer: construction, the pins' pass and name order, the
// file's head and lines, the table's rows and the migration voltage fix-up.
#include "rpt_pinout_writer.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "releaseinfo/releaseinfo.h"
#include "reportstore/rdb_table.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "rpt_table_utility.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Device-database items the writer asks.
constexpr int s_pin_bool_bonded = 0;
// write tests the items in a fixed order: a bonded pin goes to collect_used_pins whatever else is
// on, then this item, vref and package-only lead to collect_package_only_pins, and the rest are
// unused pins.
constexpr int s_pin_bool_power = 4;
constexpr int s_pin_bool_vref = 16;
constexpr int s_pin_bool_package_only = 26;
constexpr int s_pin_string_name = 0;
constexpr int s_pin_string_type_name = 1;
// scan_pins compares this item of the package's own pins with the side supply;
// fix_migration_voltages reads the next one, and from the other part's pin.
constexpr int s_pin_int_supply = 11;
constexpr int s_pin_int_fixup_supply = 12;
constexpr int s_pad_info_bool_vref_as_power = 2;
constexpr int s_pad_info_int_banks = 4;
constexpr int s_pkg_bool_exposed_pad = 4;
constexpr int s_basic_bool_bus_hold = 15;
constexpr int s_basic_bool_weak_pull_up = 16;
// Power regions of the left and right transceiver sides.
constexpr int s_left_side_region = 25;
constexpr int s_right_side_region = 89;

// The fields of a pin line: what leads each, and its width (name, location,
// migration location, direction, I/O standard, voltage, I/O bank, user
// assignment, package delay). The migration location is closed by
// s_migration_close.
constexpr std::string_view s_field_leads[9] = {"", " : ", " (      ", " : ", " : ", " : ", " : ", " : ", " : "};
// Minimum widths, index for index with s_field_leads and the values add_row passes. A field added
// or moved has to change in all three, in the two field indexes below and in the dash counts of
// write_head.
constexpr size_t s_field_widths[9] = {28, 9, 8, 6, 17, 7, 9, 15, 13};
constexpr std::string_view s_migration_close = "      )";
constexpr size_t s_migration_field = 2;
constexpr size_t s_package_delay_field = 8;

// Indexed by reserve_mode, 0 to 5, so a new mode needs an entry here and a wider range check in
// the constructor. Modes 2 and 5 share one text.
const char *const s_reserved_mode_texts[] = {
    "RESERVED_INPUT", "GND*", "RESERVED", "RESERVED_INPUT_WITH_BUS_HOLD", "RESERVED_INPUT_WITH_WEAK_PULLUP", "RESERVED",
};

// The field left-justified and padded with blanks to its width, never cut.
void append_field(std::string &line, std::string_view value, size_t width)
{
    line += value;
    // The test also guards the subtraction, which is unsigned and would wrap for a value longer
    // than its field. A value of 6 bytes in a width of 9 gets 3 blanks; one of 9 or more gets
    // none.
    if (value.size() < width)
        line.append(width - value.size(), ' ');
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "XCB<digits>L" is the left side, "XCB<digits>R" the right one.
char xcb_side(const std::string &name)
{
    // Only the first "XCB" counts. "XCB12L" gives 'L', and so does "XCBL", since the run of digits
    // may be empty.
    size_t at = name.find("XCB");
    if (at == std::string::npos)
        return 0;
    at += 3;
    while (at < name.size() && is_digit(name[at]))
        ++at;
    // The byte after the digits comes back whatever it is, so callers compare it with 'L' or 'R'.
    // A name that ends in its digits gives 0, which matches neither.
    return at < name.size() ? name[at] : 0;
}
} // namespace

// The left and right tests do not exclude each other: a name holding both "_L" and "_R" passes
// both, and a caller that asks both has to settle which one wins.
bool rpt_pinout_is_left_side(const std::string &type_name)
{
    return rpt_contains(type_name, "_L") || rpt_contains(type_name, "_BL") || rpt_contains(type_name, "_TL") ||
           xcb_side(type_name) == 'L';
}

bool rpt_pinout_is_right_side(const std::string &type_name)
{
    return rpt_contains(type_name, "_R") || rpt_contains(type_name, "_BR") || rpt_contains(type_name, "_TR") ||
           xcb_side(type_name) == 'R';
}

bool rpt_pinout_is_transceiver_supply_net(std::string_view net)
{
    // Where "VCCE" starts one of the kinds, a word byte must follow it.
    auto word_byte = [](char c) {
        // Spelled out by ranges instead of isalnum, so that the locale has no say and a negative
        // char is no problem.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
    };
    // The search goes on one byte further after a miss, so a later "VCCE" in the same net can
    // still match.
    for (size_t at = net.find("VCCE"); at != std::string_view::npos; at = net.find("VCCE", at + 1))
    {
        const std::string_view rest = net.substr(at + 4);
        // kind is also the length of the matched letters, so rest[kind] is the byte after them.
        // "VCCEHT_A" gives 2 and '_', a match; "VCCER" gives 1 but has no byte left, so it is
        // none; "VCCE_A" gives 0.
        const size_t kind = rest.starts_with("HT") ? 2 : rest.starts_with("R") || rest.starts_with("T") ? 1 : 0;
        if (kind != 0 && rest.size() > kind && word_byte(rest[kind]))
            return true;
    }
    return false;
}

std::string_view rpt_pinout_sdm_hps_name(std::string_view name)
{
    // Starting at 3 leaves room for the three bytes before "_IO", so at - 3 cannot wrap. A name
    // too short for that finds nothing and ends the loop at once.
    for (size_t at = name.find("_IO", 3); at != std::string_view::npos; at = name.find("_IO", at + 1))
    {
        // Worked through: in "VCC/HPS_IOB_7" the "_IO" is at 7 and start is 4; 'B' and '_' move
        // digits from 10 to 12, end becomes 13, and the 9 bytes "HPS_IOB_7" are returned.
        const size_t start = at - 3;
        const std::string_view kind = name.substr(start, 3);
        if (kind != "SDM" && kind != "HPS")
            continue;
        // The optional bytes are taken where they are: without them the
        // digits would have to start at a byte that is none.
        size_t digits = at + 3;
        if (digits < name.size() && (name[digits] == 'A' || name[digits] == 'B' || name[digits] == '|'))
            ++digits;
        if (digits < name.size() && name[digits] == '_')
            ++digits;
        size_t end = digits;
        while (end < name.size() && is_digit(name[end]))
            ++end;
        // At least one digit is required; "SDM_IO" alone is passed over and the search goes on.
        // The result is a view into name, so it lives no longer than the caller's text.
        if (end > digits)
            return name.substr(start, end - start);
    }
    // An empty view means no such name; add_row then shows the row's own name.
    return std::string_view();
}

bool rpt_iterm_is_connected(const CDB_ATOM_ITERM *iterm) { return iterm != nullptr && iterm->is_connected(); }

std::string RPT_PINOUT_WRITER::pinout_file_path(const CMP_FACADE *facade)
{
    // The extension goes after the whole revision name ("rev.v2" gives
    // "rev.v2.pin"). A name that names no file in the folder is refused when
    // the file is opened; its path still shows in the warning. The output
    // folder is made here, before the file is opened in it.
    const std::string &revision = facade->get_revision_name();
    const std::string extension = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_PIN_OUT);
    // substr(1) drops the extension's leading dot, as this call takes it without one. The fallback
    // below puts the extension on with its dot.
    const std::string name = fio_revision_file_name(revision, extension.substr(1));
    FIO_PATH folder(gen_make_project_output_directory());
    folder.become_absolute();
    return (folder / (name.empty() ? revision + extension : name)).become_simplified().fullpath();
}

// Members are filled in order of need: the device before its info objects, the family before
// m_cut_io, the chip before reserve_mode, and m_facade before the path is made.
RPT_PINOUT_WRITER::RPT_PINOUT_WRITER(RPT_COLLECTOR *collector, RPT_DEVICE_INFO *device_info, CMP_FACADE *facade)
    : m_collector(collector), m_facade(facade)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    RPT_ASSERT(device != NULL);
    m_device = device;
    // The info objects belong to the device and are only borrowed here; the destructor leaves them
    // alone.
    m_basic_info = device->get_basic_info();
    m_pad_info = device->get_pad_info();
    m_pkg_info = device->get_pkg_info();
    RPT_ASSERT(m_pkg_info != NULL && m_pad_info != NULL && m_basic_info != NULL);

    m_base_device_family = m_facade->get_base_family_enum();
    m_user_device_family = m_basic_info->get_family_enum();
    RPT_ASSERT(m_base_device_family != DEV_FAMILY_INVALID && m_user_device_family != DEV_FAMILY_INVALID);

    m_device_info = device_info;
    // Owned by the writer, and released through destroy_util in the destructor, not by delete.
    m_cut_io = CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 0);
    RPT_ASSERT(m_cut_io != NULL);

    RPT_ASSERT(m_facade->get_action_pt_instance() != NULL);
    m_action_pt_instance = m_facade->get_action_pt_instance();
    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries(m_action_pt_instance);
    RPT_ASSERT(db_entries != NULL);
    m_cdb_chip = db_entries->get_chip_db_entry();
    m_atom_netlist = m_cdb_chip != nullptr ? m_cdb_chip->get_atom_netlist() : nullptr;
    RPT_ASSERT(m_cdb_chip != NULL && m_atom_netlist != NULL);

    // The migration column needs both conditions. The migration list in the file's head asks only
    // the first, so a file can carry the list without the column.
    m_has_migration = m_collector->is_migration_pin_id_reported() && m_collector->migration_targets_share_pin_frame();
    // Whether a bonded pad has a location type is found by write's pass
    // over the pins.
    m_has_termination = m_user_device_family == 70 || m_user_device_family == 11;
    // Validity is asked before the value, as everywhere in this file: a device family need not
    // have the item, and then there is no column.
    m_has_bus_hold =
        m_basic_info->is_valid_bool_enum(s_basic_bool_bus_hold) && m_basic_info->get_bool_data(s_basic_bool_bus_hold);
    m_has_weak_pull_up = m_basic_info->is_valid_bool_enum(s_basic_bool_weak_pull_up) &&
                         m_basic_info->get_bool_data(s_basic_bool_weak_pull_up);
    const int mode = reserve_mode();
    // The range is checked before mode is used as an index into s_reserved_mode_texts, which has
    // exactly six entries.
    if (mode < 0 || mode > 5)
        RPT_INTERNAL_ERROR("Unknown programming mode");
    m_reserved_pin_text = s_reserved_mode_texts[mode];

    // The writer owns this table until write hands it to its caller.
    m_table = rdb_create_table(RDB_ALL_PACKAGE_PIN_TABLE_NAME);
    m_path = pinout_file_path(m_facade);
    if (m_device_info != nullptr)
        m_pinout_flags = m_device_info->pinout_column_switches;
}

RPT_PINOUT_WRITER::~RPT_PINOUT_WRITER()
{
    CUT_ATOM_IO::destroy_util(m_cut_io);
    // Only a write that failed half-way still holds its table (and its
    // temporary file, which m_file removes: the old file stays).
    delete m_table;
}

int RPT_PINOUT_WRITER::reserve_mode() const { return static_cast<int>(m_cdb_chip->get_unused_pins_reserved_mode()); }

const CDB_ATOM_NODE *RPT_PINOUT_WRITER::atom_on_pad(int pad_id) const
{
    // Covers both a negative id and one past the table, so a caller may pass an id that names no
    // pad and gets the same null as for a pad without a design pin.
    if (pad_id < 0 || static_cast<size_t>(pad_id) >= m_atom_by_pad.size())
        return nullptr;
    return m_atom_by_pad[static_cast<size_t>(pad_id)];
}

int RPT_PINOUT_WRITER::io_banks() const
{
    // Without the item there are 0 banks: the per-bank tables are then empty and their range
    // checks turn every bank away.
    return m_pad_info->is_valid_int_enum(s_pad_info_int_banks) ? m_pad_info->get_int_data(s_pad_info_int_banks) : 0;
}

const DEV_ITEM_SET &RPT_PINOUT_WRITER::pin_items(int pin_id) const
{
    // One empty set for the whole process stands in for a pin without items, so the returned
    // reference stays valid after the call and callers need no null test.
    static const DEV_ITEM_SET s_none;
    const DEV_ITEM_SET *items = m_pkg_info->get_pin_items(pin_id);
    return items != nullptr ? *items : s_none;
}

// The debug lines of a file not opened; the writer's reason, when there is
// one, follows them.
void RPT_PINOUT_WRITER::report_unopened_file(const char *line, const std::string &reason) const
{
    // The joined text is a temporary that lives to the end of the full statement, so its c_str is
    // still good inside the call.
    rpt_debug_printf(2, "***** %s *****", ("Can't open pinout file " + m_path + " for writing.").c_str());
    rpt_debug_printf(2, "***** %s", line);
    if (!reason.empty())
        rpt_debug_printf(2, "***** %s", reason.c_str());
}

// Good for one call per writer, since m_table goes to the caller at the end. The table is filled
// whether or not a file is wanted or could be opened; only the text depends on m_to_file.
RDB_TABLE_OBJECT *RPT_PINOUT_WRITER::write()
{
    m_reserve_mode = reserve_mode();
    m_to_file = m_facade->get_suppress_pin_file() == 0;
    // With the file suppressed, one left from an earlier run is removed so that it cannot pass for
    // this run's result. A failed removal is only noted in the debug output.
    if (!m_to_file && FIO_FILE_SYSTEM::exists(FIO_PATH(m_path)) && !FIO_FILE_SYSTEM::remove(FIO_PATH(m_path)))
    {
        rpt_debug_printf(2, "***** %s *****", ("Can't remove pinout file " + m_path).c_str());
        rpt_debug_printf(2, "***** File might be write-protected...");
    }

    // This pass and scan_pins settle which optional columns exist (package delay here, location
    // type there). Both have to finish before write_head, because the header and every row pick
    // their cells by those flags.
    find_netlist_pins();
    std::vector<int> pins_by_name;
    std::vector<int> side_supplies_by_name;
    scan_pins(pins_by_name, side_supplies_by_name);
    // Why the file was not written when its name was refused; otherwise the
    // writer says why.
    std::string refused_name;
    if (m_to_file)
    {
        // The file is written under a temporary name and renamed into place
        // when complete; a revision name that is no plain file name writes
        // nothing.
        const std::string &revision = m_facade->get_revision_name();
        if (!fio_is_plain_file_name(revision))
        {
            // Kept for the warning at the end: m_file was never asked to open anything in this
            // case, so it has no reason of its own to give.
            refused_name = "the revision name \"" + revision + "\" is not a plain file name";
            report_unopened_file("File name is not a plain file name...", std::string());
        }
        else if (!m_file.open(m_path))
            report_unopened_file("File might already exist & be write-protected...", m_file.reason());
        find_pad_banks();
    }
    // Comes before fix_migration_voltages, which reads m_side_powered to decide whether a side's
    // power region is asked. The voltages in turn have to be set before the rows are collected.
    if (m_pinout_flags.rref_usage)
        scan_powered_sides(side_supplies_by_name);
    fix_migration_voltages();

    // A row a pin (one a pad of pins of several), the header and the exposed
    // pad's; about a line's 110 bytes a pin.
    m_table->reserve_rows(pins_by_name.size() + 2);
    // Room for the whole text up front, so that it need not grow by copying: 1000 pins reserve
    // 128000 + 16384 = 144384 bytes.
    if (m_to_file)
        m_out.reserve(pins_by_name.size() * 128 + 16384);
    write_head();
    // A pin with only the vref item counts as a package-only pin just where the device says so;
    // elsewhere it falls through to the unused pins.
    const bool vref_as_power = m_pad_info->is_valid_bool_enum(s_pad_info_bool_vref_as_power) &&
                               m_pad_info->get_bool_data(s_pad_info_bool_vref_as_power);
    for (const int pin : pins_by_name)
    {
        const DEV_ITEM_SET &items = pin_items(pin);
        if (item_on(items, s_pin_bool_bonded))
            collect_used_pins(pin, items, m_to_file);
        else if (item_on(items, s_pin_bool_power) || (vref_as_power && item_on(items, s_pin_bool_vref)) ||
                 item_on(items, s_pin_bool_package_only))
            collect_package_only_pins(pin, items, m_to_file);
        else
            collect_unused_pins(pin, items, m_to_file);
    }

    // The exposed pad is no pin of the package list, so it gets a row of its own, after all the
    // pins in name order.
    if (m_pkg_info->is_valid_bool_enum(s_pkg_bool_exposed_pad) && m_pkg_info->get_bool_data(s_pkg_bool_exposed_pad))
    {
        ROW row;
        row.name = "GND";
        row.location = "EPAD";
        row.location_type = row.bus_hold = row.weak_pull_up = row.package_delay = "--";
        add_row(row, m_to_file);
    }

    if (m_to_file)
    {
        // One write of the whole text; the commit fails when the file was
        // not opened or any write failed.
        m_file.write(m_out);
        // Reached also when the open failed or was refused; commit then fails too, so one place
        // posts the warning for every way of not getting a file.
        if (!m_file.commit())
        {
            const std::string reason = refused_name.empty() ? m_file.reason() : refused_name;
            rpt_debug_printf(2, "***** %s *****", ("Can't write pinout file " + m_path).c_str());
            rpt_debug_printf(2, "***** %s", reason.c_str());
            std::unique_ptr<MSG_W> warning(new_WRPT_PINOUT_FILE_NOT_WRITTEN(m_path, reason));
            warning->post();
        }
        // Assigning an empty string lets the large buffer go, where clear would keep it for the
        // writer's life.
        m_out = std::string();
    }
    // Ownership passes to the caller, and the null left behind makes the destructor's delete do
    // nothing.
    return std::exchange(m_table, nullptr);
}

void RPT_PINOUT_WRITER::find_netlist_pins()
{
    // One slot per pad, all null at first; a negative pad count is taken as 0 so that the cast
    // cannot turn it into a huge size.
    m_atom_by_pad.assign(static_cast<size_t>(std::max(m_pad_info->get_number_of_pads(), 0)), nullptr);
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        if (!atom->is_pin())
            continue;
        const int pad_id = m_pad_info->get_pad_id_by_global_id(atom->get_location_index());
        // The first atom on a pad keeps it.
        if (pad_id >= 0 && static_cast<size_t>(pad_id) < m_atom_by_pad.size() &&
            m_atom_by_pad[static_cast<size_t>(pad_id)] == nullptr)
            m_atom_by_pad[static_cast<size_t>(pad_id)] = atom;
        // A pin of a text netlist may have no instance name, and so no
        // assignment.
        const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
        // One pin with the option on is enough to give all rows the package delay column, so the
        // option is not looked up again once the flag is set.
        if (iname != nullptr && !m_has_package_delay)
        {
            const HDB_OPTION *option =
                HDB_DERIVED_OPTION<1, 0>::get_single_option(iname, RPT_PACKAGE_DELAY_OPTION, true);
            m_has_package_delay = option != nullptr && option->get_bool_value();
        }
    }
    // Asked once, and only when some pad has a design pin that it concerns.
    if (std::any_of(m_atom_by_pad.begin(), m_atom_by_pad.end(), [](const CDB_ATOM_NODE *a) { return a != nullptr; }))
        m_add_pin_prefixes = cfg_is_on("rpt_add_pin_prefixes", false);
}

void RPT_PINOUT_WRITER::scan_pins(std::vector<int> &pins_by_name, std::vector<int> &side_supplies_by_name)
{
    static const std::string s_no_name = "Unable to get pin name from dev";
    const int banks = io_banks();
    m_bonded_banks.assign(static_cast<size_t>(std::max(banks, 0)), false);
    // -1 stands for no side supply, and then no pin is marked below and side_supplies_by_name
    // comes out empty.
    const int side_supply = m_pinout_flags.rref_usage ? powered_side_supply() : -1;
    const int pins = std::max(m_pkg_info->get_number_of_pins(), 0);
    // Each pin's sort key, made once: its name up to a NUL, 'A' to 'Z'
    // lowered.
    std::vector<std::string> keys(static_cast<size_t>(pins));
    // The views point into the strings of keys, so keys must keep its size from here on: a
    // reallocation would move short strings and leave the views dangling. Each key is also
    // complete before its view is taken.
    std::vector<std::pair<std::string_view, int>> order;
    order.reserve(keys.size());
    std::vector<bool> is_side_supply(keys.size());
    for (int pin = 0; pin < pins; ++pin)
    {
        const DEV_ITEM_SET &items = pin_items(pin);
        const std::string *name = items.find_string_data(s_pin_string_name);
        std::string &key = keys[static_cast<size_t>(pin)];
        key = gen_ilexcmp_key((name != nullptr ? *name : s_no_name).c_str());
        order.emplace_back(key, pin);
        // Only bonded pins have their pads looked at, so an unbonded pad can neither bring in the
        // location type column nor mark a bank as bonded.
        if (item_on(items, s_pin_bool_bonded))
        {
            for (int pad_id : m_pkg_info->get_list_of_pad_ids(pin))
                scan_bonded_pad(pad_id);
        }
        // The supply is read only after its validity is known; the && chain keeps that order.
        is_side_supply[static_cast<size_t>(pin)] = side_supply != -1 && item_on(items, s_pin_bool_power) &&
                                                   items.is_valid_int_enum(s_pin_int_supply) &&
                                                   items.get_int_data(s_pin_int_supply) == side_supply;
    }
    // Equal keys keep their pins' order, so every run writes the same file.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    pins_by_name.clear();
    pins_by_name.reserve(order.size());
    side_supplies_by_name.clear();
    // Both lists are filled in this one walk, so the side supplies stand in the same name order as
    // the pins.
    for (const auto &[key, pin] : order)
    {
        pins_by_name.push_back(pin);
        if (is_side_supply[static_cast<size_t>(pin)])
            side_supplies_by_name.push_back(pin);
    }
}

void RPT_PINOUT_WRITER::scan_bonded_pad(int pad_id)
{
    // An id that names no pad gives a PAD with a null pad and is skipped.
    const PAD pad = pad_by_id(pad_id);
    if (pad.pad == nullptr)
        return;
    // Any of booleans 1 to 4 valid: a location type.
    if (pad.is_valid_bool(1) || pad.is_valid_bool(2) || pad.is_valid_bool(3) || pad.is_valid_bool(4))
        m_has_location_type = true;
    // A bank is bonded where a bonded user pad of this pin sits (the rule
    // of CUT_ATOM_IO::find_io_banks_bonded).
    const int bank = pad.bank();
    // The bank is range-checked before it is used as an index, as a pad may report a bank outside
    // the device's count.
    if (pad.set(0) && pad.set(7) && pad.is_valid_int(DEV_PAD::INT_IO_BANK) && bank >= 0 &&
        static_cast<size_t>(bank) < m_bonded_banks.size())
        m_bonded_banks[static_cast<size_t>(bank)] = true;
    // Stricter than "not set": an item the pad does not have at all is neither on nor off here, so
    // such a pad does not count.
    auto set_off = [&pad](int item) { return pad.is_valid_bool(item) && !pad.get_bool(item); };
    // A single such pad decides it for the whole device; nothing in this pass clears the flag
    // again.
    if (pad.set(0) && set_off(63) && set_off(54) && pad.any({74, 75}))
        m_transceiver_gnd_pads = true;
}

void RPT_PINOUT_WRITER::find_pad_banks()
{
    const int banks = io_banks();
    const size_t bank_count = static_cast<size_t>(std::max(banks, 0));
    m_transceiver_banks.assign(bank_count, false);
    m_vccio3v_banks.assign(bank_count, false);
    // Walks all the pads of the device, bonded or not, unlike scan_bonded_pad, which sees only the
    // pads of bonded pins.
    for (int id = 0; id < m_pad_info->get_number_of_pads(); ++id)
    {
        const PAD pad = pad_by_id(id);
        const int bank = pad.bank();
        if (!pad.is_valid_int(DEV_PAD::INT_IO_BANK) || bank < 0 || bank >= banks)
            continue;
        // The else holds for one pad, not for the bank: two pads of the same bank can mark it in
        // both tables.
        if (pad.any({74, 75}))
            m_transceiver_banks[static_cast<size_t>(bank)] = true;
        else if (pad.is_valid_bool(169))
            m_vccio3v_banks[static_cast<size_t>(bank)] = true;
    }
}

void RPT_PINOUT_WRITER::write_head()
{
    if (m_to_file)
    {
        write_legend();
        m_out += ver_get_lumeta_product_name() + " " + ver_get_full_version(true) + "\n";
        m_out += "CHIP  \"" + m_action_pt_instance->get_name() + "\"  ASSIGNED TO AN: " +
                 m_cdb_chip->get_device_name() + "\n\n";
        if (m_collector->is_migration_pin_id_reported())
        {
            std::string migration_list;
            // The separator goes before each device but the first, so "A" and "B" give "A, B" with
            // no comma left at the end.
            for (const std::string &device : m_collector->get_targeted_migration_devices())
                migration_list += (migration_list.empty() ? "" : ", ") + device;
            m_out += "Device Migration List: \"" + migration_list + "\"\n";
        }
    }
    // The header goes through add_row like any pin, in the file and in the table, so its columns
    // are chosen by the same flags and stay in step with the rows.
    ROW header;
    header.pad_id = RDB_PIN_PAD_ID;
    header.name = RDB_PIN_NAME_USAGE;
    header.location = RDB_PIN_LOCATION;
    header.migration_location = RDB_PIN_MIGRATION_LOCATION;
    header.direction = RDB_PIN_DIRECTION;
    header.io_standard = RDB_PIN_IO_STANDARD;
    header.voltage = RDB_PIN_VOLTAGE;
    header.io_bank = RDB_PIN_IO_BANK;
    header.user_assignment = RDB_PIN_USER_ASSIGNMENT;
    header.location_type = RDB_PIN_LOCATION_TYPE;
    header.termination = RDB_TERMINATION;
    header.bus_hold = RDB_PIN_BUS_HOLD;
    header.weak_pull_up = RDB_PIN_WEAK_PULL_UP;
    header.package_delay = RDB_PIN_PACKAGE_DELAY;
    add_row(header, m_to_file);
    if (m_to_file)
    {
        // 109 is the width of a plain line: fields of 28 + 9 + 6 + 17 + 7 + 9 + 15 = 91 and six
        // leads of 3. The package delay adds 3 + 13 = 16, which makes 125.
        const int dashes = m_has_migration ? (m_has_package_delay ? 157 : 141) : (m_has_package_delay ? 125 : 109);
        m_out.append(static_cast<size_t>(dashes), '-');
        m_out += '\n';
    }
}

void RPT_PINOUT_WRITER::add_row(const ROW &row, bool to_file)
{
    // An NC row may carry a user assignment, but otherwise none of direction, I/O standard,
    // voltage or bank; any of them sends it to the check.
    if (row.name == "NC" && row.user_assignment.empty() &&
        (!row.direction.empty() || !row.io_standard.empty() || !row.voltage.empty() || !row.io_bank.empty()))
        check_nc_row(row);
    if (to_file)
    {
        // The line shows an SDM or HPS pin's own name, no bank for "None",
        // and the name without its prefix.
        const std::string_view sdm_hps_name = rpt_pinout_sdm_hps_name(row.name);
        // Only the line is shortened this way: the table below gets the full name, its prefix and
        // a bank of "None" as they are.
        const std::string_view values[9] = {sdm_hps_name.empty() ? row.name : sdm_hps_name,
                                            row.location,
                                            row.migration_location,
                                            row.direction,
                                            row.io_standard,
                                            row.voltage,
                                            row.io_bank == RDB_NONE ? std::string_view() : row.io_bank,
                                            row.user_assignment,
                                            row.package_delay};
        append_line(values);
    }

    // Declared out here, not inside the if, so that the joined text outlives the cells made from
    // it.
    std::string prefixed_name;
    if (!row.prefix.empty())
        prefixed_name.append(row.prefix).append(row.name);
    // The vector is a member, so its storage is used again from row to row; clear drops only the
    // old cells.
    std::vector<RDB_CELL_VALUE> &cells = m_cells;
    cells.clear();
    // The table has its own column order, not that of the line: location and pad come first. An
    // optional column is left out as a whole cell, so its flag has to read the same for the header
    // and every row.
    cells.emplace_back(row.location);
    cells.emplace_back(row.pad_id);
    if (m_has_migration)
        cells.emplace_back(row.migration_location);
    cells.emplace_back(row.io_bank);
    cells.emplace_back(row.prefix.empty() ? row.name : std::string_view(prefixed_name));
    cells.emplace_back(row.direction);
    cells.emplace_back(row.io_standard);
    cells.emplace_back(row.voltage);
    if (m_has_location_type)
        cells.emplace_back(row.location_type);
    if (m_has_termination)
        cells.emplace_back(row.termination);
    cells.emplace_back(row.user_assignment);
    if (m_has_bus_hold)
        cells.emplace_back(row.bus_hold);
    if (m_has_weak_pull_up)
        cells.emplace_back(row.weak_pull_up);
    if (m_has_package_delay)
        cells.emplace_back(row.package_delay);
    m_table->add_value_row(cells);
}

void RPT_PINOUT_WRITER::check_nc_row(const ROW &row) const
{
    // The option skips the whole check, the internal error included.
    if (cfg_is_on("rpt_disable_nc_pin_checking", false))
        return;
    // "%.*s" takes its length as an int, and the length is needed because a string_view need not
    // end in a NUL.
    auto length = [](std::string_view text) { return static_cast<int>(text.size()); };
    rpt_debug_printf(2, "Pin:%.*s is %.*s and has direction:%.*s iostd:%.*s voltage:%.*s iobank:%.*s",
                     length(row.location), row.location.data(), length(row.name), row.name.data(),
                     length(row.direction), row.direction.data(), length(row.io_standard), row.io_standard.data(),
                     length(row.voltage), row.voltage.data(), length(row.io_bank), row.io_bank.data());
    rpt_debug_printf(2, "NC pins are to be left unconnected on the board so we should not report any power "
                        "information for them.");
    RPT_INTERNAL_ERROR("NC pin reporting problem found.");
}

bool RPT_PINOUT_WRITER::line_has_field(size_t field) const
{
    // The other seven fields are in every line; only these two depend on a flag, and append_line
    // leaves out their leads along with them.
    return (field != s_migration_field || m_has_migration) && (field != s_package_delay_field || m_has_package_delay);
}

void RPT_PINOUT_WRITER::append_line(const std::string_view (&values)[9])
{
    // A value wider than its field pushes the rest of the line on.
    for (size_t field = 0; field < std::size(values); ++field)
    {
        if (!line_has_field(field))
            continue;
        m_out += s_field_leads[field];
        append_field(m_out, values[field], s_field_widths[field]);
        // Added after the padding, so the closing bracket stays in one column for locations of up
        // to 8 bytes.
        if (field == s_migration_field)
            m_out += s_migration_close;
    }
    m_out += '\n';
}

int RPT_PINOUT_WRITER::current_migration_part_index() const
{
    const DEV_MIGRATION_INFO *migration = m_device->get_migration_info();
    // The null test sits in the loop's condition, so a device without migration info gives -1, the
    // same as one whose list lacks the current part.
    for (int j = 0; migration != nullptr && j < migration->get_number_of_migratable_parts(); ++j)
    {
        if (is_current_part_index(j))
            return j;
    }
    return -1;
}

bool RPT_PINOUT_WRITER::is_current_part_index(int j) const
{
    const DEV_MIGRATION_INFO *migration = m_device->get_migration_info();
    // Parts are compared by their enum. The index itself is not checked here; callers keep it
    // within get_number_of_migratable_parts.
    return migration != nullptr && migration->get_part_enum_of(j) == m_basic_info->get_part_enum();
}

// Pins of another part's transceiver supply nets that this package lacks
// read 0 V unless their side's power region gives a voltage.
void RPT_PINOUT_WRITER::fix_migration_voltages()
{
    const DEV_MIGRATION_INFO *migration = m_device->get_migration_info();
    if (migration == nullptr || migration->get_number_of_migratable_parts() < 1)
        return;
    // Gathered once as a set, since the nets of every other part are looked up in it.
    std::unordered_set<std::string> own_nets;
    for (const std::string &net : m_pkg_info->get_list_of_pkg_net_names())
        own_nets.insert(net);
    int original_mig_part_id = -1;
    for (int i = 0; i < migration->get_number_of_migratable_parts(); ++i)
    {
        // The current part is no source of missing nets; its index is only noted for the assertion
        // at the end.
        if (is_current_part_index(i))
        {
            original_mig_part_id = i;
            continue;
        }
        const DEV_PKG_INFO *other = migration->get_pkg_info_of(i);
        if (other == nullptr)
            continue;
        for (const std::string &net : other->get_list_of_pkg_net_names())
        {
            if (own_nets.count(net) != 0 || !rpt_pinout_is_transceiver_supply_net(net))
                continue;
            // The parts are matched by pin name, since a pin id belongs to one package: the same
            // name is looked up separately in this package and in the other one.
            for (const std::string &pin_name : other->get_pkg_net_vec_string_data(net, 0))
            {
                const int own_pin = m_pkg_info->get_pin_id_by_string(pin_name);
                if (own_pin == DEV_ILLEGAL_PIN_ID)
                    continue; // no pin of this package to give a voltage
                // A voltage enum, not a number of volts. It stands when the type name matches no
                // side, when that side is already powered, or when the region has no voltage.
                int voltage = 1;
                const int other_pin = other->get_pin_id_by_string(pin_name);
                // The supply is the other part's, as the net is one this package lacks, while the
                // side is judged below by this package's own type name. A pin without that name
                // gets an empty one and matches neither side.
                const int supply = other->get_pin_int_data(other_pin, s_pin_int_fixup_supply);
                const std::string type_name = m_pkg_info->is_valid_pin_string_enum(own_pin, s_pin_string_type_name)
                                                  ? m_pkg_info->get_pin_string_data(own_pin, s_pin_string_type_name)
                                                  : std::string();
                if (!m_side_powered[0] && rpt_pinout_is_left_side(type_name))
                {
                    const int mv = m_cdb_chip->get_power_region_voltage(supply, s_left_side_region, 0);
                    // -1 means the region gives no voltage, and the value set so far is kept.
                    if (mv != -1)
                        voltage = DEV_VOLTAGE_INFO::voltage_mv_to_enum(mv);
                }
                // Asked after the left side and not as an else, so for a name that matches both, a
                // voltage from the right region replaces the left one's.
                if (!m_side_powered[1] && rpt_pinout_is_right_side(type_name))
                {
                    const int mv = m_cdb_chip->get_power_region_voltage(supply, s_right_side_region, 0);
                    if (mv != -1)
                        voltage = DEV_VOLTAGE_INFO::voltage_mv_to_enum(mv);
                }
                // Several parts can name the same pin: the set holds it once, and the voltage set
                // last is the one that stays.
                m_voltage_fixed_pins.insert(own_pin);
                m_cdb_chip->set_voltage_at_pin(own_pin, voltage);
            }
        }
    }
    // original_mig_part_id still has its -1 here only if no part in the list was the current one;
    // a list with no parts has returned long before.
    RPT_ASSERT(original_mig_part_id != DEV_ILLEGAL_MIG_PART_ID);
}
