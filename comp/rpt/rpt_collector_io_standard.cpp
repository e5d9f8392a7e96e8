// The I/O standard and supply-group tables, the dedicated-input table, the
// I/O bank usage table and the default output-load table of the fitter
// report.
#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "netlistcore/netlistcore_io.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_io_standard.h"
#include "rpt_startup_sys.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

namespace
{
// Atom bits of a pin's directions.
constexpr int s_bit_input = 4;
constexpr int s_bit_output = 5;
constexpr int s_bit_bidir = 6;
// Pad-information integers: VCCIO groups, GND groups, default standard.
constexpr int s_info_vcc_groups = 1;
constexpr int s_info_gnd_groups = 2;
constexpr int s_info_default_standard = 3;
// Pad integers and booleans.
constexpr int s_pad_bank = 2;
constexpr int s_pad_vcc_group = 8;
constexpr int s_pad_gnd_group = 9;
constexpr int s_pad_vcc_max_current = 10;
constexpr int s_pad_gnd_max_current = 11;
constexpr int s_pad_dedicated_input = 66;
// Descriptor items: the VCCIO voltage, the current strength reported.
constexpr int s_desc_vccio = 0;
constexpr int s_desc_strength = 1;


// The returned wrapper holds the utility for the length of the calling collector; the pins are
// filtered through its plain pointer.
RPT_IO_UTIL make_io_util(DEV_FAMILY_ENUM base_family)
{
    return RPT_IO_UTIL(CUT_ATOM_IO::create_util(nullptr, base_family, 0));
}

std::string text_of_voltage(int voltage)
{
    return dstr_get_user_string(static_cast<DEV_VOLTAGE_ENUM>(voltage));
}

// Owned until the collector hands it over: a device-data check that fails
// half-way must not leave the table behind.
std::unique_ptr<RDB_TABLE_OBJECT> new_table(const std::string &name, const std::vector<std::string> &header)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_new_table_object(name));
    table->add_row(rpt_make_string_row(header));
    return table;
}

// The device's pad information when a walk may happen: the device has it and
// it carries every integer the collector needs; null otherwise.
const DEV_PAD_INFO *walk_pad_info(const DEV_DEVICE *device, std::initializer_list<int> items)
{
    // A null device, missing pad information and a missing item give the same null answer, so
    // callers need one test and then skip their pin walk.
    const DEV_PAD_INFO *pad_info = device != nullptr ? device->get_pad_info() : nullptr;
    if (pad_info == nullptr)
        return nullptr;
    for (int item : items)
    {
        if (!pad_info->is_valid_int_enum(item))
            return nullptr;
    }
    return pad_info;
}

// Each pin that takes part: placed and not excluded by the I/O utility. The
// parameter carries the collector's member name for the internal error.
template <class F>
void for_each_taking_part_pin(const CDB_ATOM_NETLIST *m_atom_netlist, const CUT_ATOM_IO *cut_io, F &&fn)
{
    RPT_ASSERT(m_atom_netlist != NULL);
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        // A location of -1 means unplaced. The exclusion test comes last, so the utility is asked
        // about placed pins only.
        if (atom->is_pin() && atom->get_location_index() != -1 && !rpt_is_excluded_io_atom(atom, cut_io))
            fn(atom);
    }
}

// The pin's pad; null when its location maps to no pad or the pad cannot be
// fetched.
const DEV_PAD *pad_of(const DEV_PAD_INFO *pad_info, const CDB_ATOM_NODE *atom)
{
    const int pad_id = pad_info->get_pad_id_by_global_id(atom->get_location_index());
    return pad_id == -1 ? nullptr : pad_info->get_pad(pad_id);
}

// The descriptor of the standard at the pin's pad when the pin drives (an
// output with a pad, or a bidirectional pin); null otherwise.
const DEV_IO_STANDARD_DESC *driving_pin_desc(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *dev_device,
                                             int standard)
{
    RPT_ASSERT(dev_device != NULL);
    const DEV_PAD_INFO *dev_pad_info = dev_device->get_pad_info();
    RPT_ASSERT(dev_pad_info != NULL);
    const int pad_id = dev_pad_info->get_pad_id_by_global_id(location);
    if (!((pad_id != -1 && atom->test_bit(s_bit_output)) || atom->test_bit(s_bit_bidir)))
        return nullptr;
    const DEV_PAD *dev_pad = dev_pad_info->get_pad(pad_id);
    RPT_ASSERT(dev_pad != NULL);
    return dev_pad->get_io_standard_desc_by_enum(standard);
}

// The text passed in is the fallback: it comes back unchanged when the pin does not drive or its
// standard has no VCCIO voltage. The two public variants differ only in the fallback they pass.
std::string pin_vccio_text(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard,
                           std::string text)
{
    const DEV_IO_STANDARD_DESC *desc = driving_pin_desc(atom, location, device, standard);
    if (desc != nullptr && desc->is_valid_int_enum(s_desc_vccio))
        text = text_of_voltage(desc->get_int_data(s_desc_vccio));
    return text;
}

// Shared by the VCC and GND variants. A pin that does not drive, or whose descriptor lacks the
// reported strength, adds 0, so callers can sum the result without a test.
int pin_current(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard, bool vcc)
{
    const DEV_IO_STANDARD_DESC *desc = driving_pin_desc(atom, location, device, standard);
    if (desc == nullptr || !desc->is_valid_current_enum(s_desc_strength))
        return 0;
    return vcc ? desc->get_real_vcc_current(s_desc_strength) : desc->get_real_gnd_current(s_desc_strength);
}

// The attribute lets the compiler check the arguments against the format string at each call.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring the length uses up an argument list, so it runs on a copy and the original stays
    // fresh for the real write.
    va_copy(copy, args);
    const int size = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A negative size reports a formatting error and gives an empty string. The second write
    // passes one more than the size because vsnprintf also writes a terminator, which the string
    // has room for.
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

// Frees the I/O standard rows when the collector ends.
struct IO_STANDARD_ROWS_GUARD
{
    // The rows are allocated one by one and the shared list holds plain pointers, so they must be
    // deleted before the list is cleared. A destructor does this on the early null return as well.
    ~IO_STANDARD_ROWS_GUARD()
    {
        for (RPT_IO_STANDARD_ROW *row : rpt_io_standard_row_vec())
            delete row;
        rpt_io_standard_row_vec().clear();
    }
};

// A supply-group table (VCC or GND): the pads' groups, the pins on them and
// their currents, with the internal errors of each kind.
struct GROUP_KIND
{
    // Selects the VCC behaviour where the two tables differ: bank and voltage are handled for VCC
    // only, and the current is read from the matching side of the descriptor.
    bool vcc;
    const char *table_name;
    std::vector<const char *> header;
    int info_count;  // pad-information integer: the number of groups
    int pad_group;   // pad integer: the pad's group
    int pad_maximum; // pad integer: the group's maximum current
    const char *pad_group_error;
    const char *pin_group_error;
};
const GROUP_KIND s_vcc_kind = {true,
                               RDB_IOVCC_TABLE_NAME,
                               {RDB_TBLHDR_IOVCC, RDB_TBLHDR_IO_PINS, RDB_TBLHDR_VCCIO_VOLTAGE, RDB_TBLHDR_VCCIO_CURRENT},
                               s_info_vcc_groups,
                               s_pad_vcc_group,
                               s_pad_vcc_max_current,
                               "iovcc_grp_id < s_iovcc_row_vec.size()",
                               "iovcc_grp < s_iovcc_row_vec.size()"};
// Has one column fewer than the VCC kind, since a ground group has no voltage to show. The row
// building in collect_group_usage_table leaves that cell out to match.
const GROUP_KIND s_gnd_kind = {false,
                               RDB_IOGND_TABLE_NAME,
                               {RDB_TBLHDR_IOGND, RDB_TBLHDR_IO_PINS, RDB_TBLHDR_GNDIO_CURRENT},
                               s_info_gnd_groups,
                               s_pad_gnd_group,
                               s_pad_gnd_max_current,
                               "iognd_grp_id< s_iognd_row_vec.size()",
                               "iognd_grp < s_iognd_row_vec.size()"};

// The device pass: each pad with a group counts as available there and sets
// the group's maximum current (the last pad wins) and, for VCC, its bank.
void count_group_pads(const GROUP_KIND &kind, const DEV_PAD_INFO *pad_info, std::vector<RPT_IO_GROUP_ROW> &rows)
{
    // Expects rows to be sized to the device's group count already; a group number beyond it is an
    // internal error and does not grow the list.
    for (int id = 0; id < pad_info->get_number_of_pads(); ++id)
    {
        const DEV_PAD *pad = pad_info->get_pad(id);
        RPT_ASSERT(pad != NULL);
        if (!pad->is_valid_int_enum(kind.pad_group))
            continue;
        // The conversion to unsigned turns a negative group number into a huge one, so the single
        // bound test below catches both ends.
        const size_t group_id = static_cast<size_t>(pad->get_int_data(kind.pad_group));
        if (group_id >= rows.size())
            RPT_INTERNAL_ERROR(kind.pad_group_error);
        RPT_IO_GROUP_ROW &group = rows[group_id];
        ++group.available;
        if (pad->is_valid_int_enum(kind.pad_maximum))
            group.max_current = pad->get_int_data(kind.pad_maximum);
        // The bank is kept so that the VCC table can later show the voltage of the bank its group
        // lies in.
        if (kind.vcc && pad->is_valid_int_enum(s_pad_bank))
        {
            const int bank_id = pad->get_int_data(s_pad_bank);
            RPT_ASSERT(bank_id != -1);
            group.bank = bank_id;
        }
    }
}

// Copies the names into strings, the form in which new_table takes its header.
std::vector<std::string> texts(const std::vector<const char *> &names)
{
    return std::vector<std::string>(names.begin(), names.end());
}
} // namespace

// ---- one pin ------------------------------------------------------------------

bool rpt_is_excluded_io_atom(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    return cut_io->is_excluded_from_report(atom);
}

// The bidirectional bit wins: a pin with that bit set is reported as bidirectional even when its
// input or output bit is set too. With none of the three bits the text is empty.
std::string rpt_get_pin_type_text(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    const bool bidir = atom->test_bit(s_bit_bidir);
    if (atom->test_bit(s_bit_input) && !bidir)
        return RDB_INPUT_PIN;
    if (atom->test_bit(s_bit_output) && !bidir)
        return RDB_OUTPUT_PIN;
    return bidir ? RDB_BIDIR_PIN : "";
}

std::string rpt_get_pin_io_standard_text(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return dstr_get_user_string(static_cast<DEV_IO_STANDARD_ENUM>(rpt_get_pin_io_standard(atom)));
}

std::string rpt_get_pin_vref_text(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom!= NULL);
    return rpt_vref_group_text(0);
}

// Group 0 stands for no reference and prints as a dash, 1 and 2 name the two reference groups, and
// other numbers give the text for a missing value.
std::string rpt_vref_group_text(int group)
{
    switch (group)
    {
    case 0: return "-";
    case 1: return RDB_VREFA;
    case 2: return RDB_VREFB;
    default: return RDB_NO_SLACK_VAL;
    }
}

// Falls back to the "none" text, so a plain input shows no voltage in the pin tables.
std::string rpt_get_pin_vccio_text(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard)
{
    return pin_vccio_text(atom, location, device, standard, RDB_NONE);
}

// Falls back to the voltage of the device's default standard. The VCC group collector uses this
// form to compare a pin with its bank.
std::string rpt_get_pin_vccio_text_with_default(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *dev_device,
                                                int standard)
{
    RPT_ASSERT(dev_device != NULL);
    return pin_vccio_text(atom, location, dev_device, standard, rpt_get_default_vccio_text(dev_device->get_pad_info()));
}

// Follows the default standard from the pad information to its descriptor and then to the voltage.
// A gap at one of these steps gives an empty string, not an error.
std::string rpt_get_default_vccio_text(const DEV_PAD_INFO *dev_pad_info)
{
    RPT_ASSERT(dev_pad_info != NULL);
    if (!dev_pad_info->is_valid_int_enum(s_info_default_standard))
        return std::string();
    const DEV_IO_STANDARD_DESC *desc =
        dev_pad_info->get_default_desc_for_io_standard(dev_pad_info->get_int_data(s_info_default_standard));
    if (desc == nullptr || !desc->is_valid_int_enum(s_desc_vccio))
        return std::string();
    return text_of_voltage(desc->get_int_data(s_desc_vccio));
}

int rpt_get_pin_vcc_current(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard)
{
    return pin_current(atom, location, device, standard, true);
}

int rpt_get_pin_gnd_current(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard)
{
    return pin_current(atom, location, device, standard, false);
}

// ---- texts ----------------------------------------------------------------------

std::string rpt_io_group_name(int index)
{
    // Names groups with letters, as spreadsheet columns are named: 0 is " A", 25 is " Z", 26 is
    // "AA" and 27 is "AB". The leading space keeps the names two characters wide. The check on the
    // quotient limits the index to 675, which is "YZ".
    const int quotient = index / 26;
    RPT_ASSERT(quotient < 26);
    return format("%c%c", quotient == 0 ? ' ' : static_cast<char>(64 + quotient), static_cast<char>(65 + index % 26));
}

std::string rpt_format_milliamps(int milliamps)
{
    return format("%d", milliamps) + " mA";
}

std::string rpt_format_current_usage(int current, int maximum)
{
    // A maximum of 0 means no limit is known. The current is then shown alone, which also avoids
    // dividing by zero.
    if (maximum == 0)
        return format(" %d mA ", current);
    // The percentage is worked out as a double and rounded to the nearest whole number: 31 of 200
    // mA is 15.5 and prints as 16 %.
    const double percent = static_cast<double>(current) / maximum * 100;
    // Keeps a small current from being rounded to 0 %: 1 of 200 mA is 0.5 percent and prints as "<
    // 1 %". A current of exactly 0 takes the line below and shows 0 %.
    if (current != 0 && percent < 1)
        return format(" %d mA / %d mA( < 1 %% )", current, maximum);
    return format(" %d mA / %d mA ( %d %% )", current, maximum, static_cast<int>(percent + 0.5));
}

// ---- I/O standards --------------------------------------------------------------

RPT_IO_STANDARD_ROW *rpt_find_or_add_io_standard_row(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM base_family,
                                                     const DEV_DEVICE *)
{
    // Looks for a row that matches the pin's standard; family 44 also compares the reference text,
    // family 70 the standard alone. On other families no row matches, so each call adds one. The
    // shared list owns the row that is returned.
    const std::string standard = rpt_get_pin_io_standard_text(atom);
    for (RPT_IO_STANDARD_ROW *row : rpt_io_standard_row_vec())
    {
        if (base_family == 44 && row->io_standard == standard && row->vref == rpt_get_pin_vref_text(atom))
            return row;
        if (base_family == 70 && row->io_standard == standard)
            return row;
    }
    // The new row is still blank. rpt_count_io_standard_pin must follow with the same atom to fill
    // in its name, or later pins of this standard will not find it.
    rpt_io_standard_row_vec().push_back(new RPT_IO_STANDARD_ROW());
    return rpt_io_standard_row_vec().back();
}

void rpt_count_io_standard_pin(const CDB_ATOM_NODE *atom, RPT_IO_STANDARD_ROW *row, const DEV_DEVICE *device,
                               DEV_FAMILY_ENUM base_family)
{
    const std::string standard = rpt_get_pin_io_standard_text(atom);
    // The row is named once, by the first pin that has a known standard. For family 44 the
    // reference text is stored in the same step, because the lookup compares both.
    if (standard != RDB_NO_SLACK_VAL && !row->named)
    {
        row->io_standard = standard;
        if (base_family == 44)
        {
            row->vref = rpt_get_pin_vref_text(atom);
            row->named = true;
        }
        else if (base_family == 70)
            row->named = true;
    }
    const DEV_PAD_INFO *pad_info = device->get_pad_info();
    const int pad_id = pad_info->get_pad_id_by_global_id(atom->get_location_index());
    // A pin without a pad has named the row but adds nothing to its counts.
    if (pad_id == -1)
        return;
    const DEV_PAD *dev_pad = pad_info->get_pad(pad_id);
    RPT_ASSERT(dev_pad);
    if (dev_pad->is_valid_int_enum(s_pad_bank))
    {
        const int bank = dev_pad->get_int_data(s_pad_bank);
        // Banks are numbered from 0 in the device data and from 1 in the table. A pin in a bank
        // other than these two returns here, before the total, so the total stays the sum of the
        // columns shown.
        if (bank == 0)
            ++row->bank1_pins;
        else if (bank == 1)
            ++row->bank2_pins;
        else
            return;
        ++row->total;
    }
    else if (dev_pad->is_valid_bool_enum(s_pad_dedicated_input) && dev_pad->get_bool_data(s_pad_dedicated_input))
    {
        ++row->dedicated_input_pins;
        ++row->total;
    }
}

RDB_OBJECT *RPT_COLLECTOR::collect_io_standards()
{
    RPT_IO_UTIL cut_io = make_io_util(m_base_device_family);
    // Placed before the walk so that the rows are freed on each way out of the collector. The loop
    // below also removes rows that were left in the shared list from before.
    IO_STANDARD_ROWS_GUARD rows_guard;
    for (RPT_IO_STANDARD_ROW *row : rpt_io_standard_row_vec())
        delete row;
    rpt_io_standard_row_vec().clear();
    std::unique_ptr<RDB_TABLE_OBJECT> table =
        new_table(RDB_IO_STANDARD_TABLE_NAME, {RDB_TBLHDR_IO_STANDARD, RDB_TBLHDR_VREF, RDB_TBLHDR_DEDICATED_INPUT_PINS,
                                               RDB_TBLHDR_BANK1_PINS, RDB_TBLHDR_BANK2_PINS, RDB_TBLHDR_TOTAL});
    // Without the needed pad information the walk is skipped, the total stays 0 and the result is
    // null.
    if (walk_pad_info(m_dev_device, {s_info_gnd_groups, s_info_vcc_groups}) != nullptr)
    {
        for_each_taking_part_pin(m_atom_netlist, cut_io.get(), [&](const CDB_ATOM_NODE *atom) {
            RPT_IO_STANDARD_ROW *row = rpt_find_or_add_io_standard_row(atom, m_base_device_family, m_dev_device);
            rpt_count_io_standard_pin(atom, row, m_dev_device, m_base_device_family);
        });
    }
    int total = 0;
    for (const RPT_IO_STANDARD_ROW *io_standard_row : rpt_io_standard_row_vec())
    {
        RPT_ASSERT(io_standard_row != NULL);
        table->add_row(rpt_make_string_row({io_standard_row->io_standard, io_standard_row->vref,
                                            std::to_string(io_standard_row->dedicated_input_pins),
                                            std::to_string(io_standard_row->bank1_pins),
                                            std::to_string(io_standard_row->bank2_pins),
                                            std::to_string(io_standard_row->total)}));
        total += io_standard_row->total;
    }
    rpt_sort_table_rows_by_column(table.get(), RDB_TBLHDR_IO_STANDARD);
    // Rows can exist while the total is 0, for instance when their pins lie on no pad. Such a
    // table is dropped, and the smart pointer frees it.
    if (total < 1)
        return nullptr;
    return table.release();
}

// ---- VCC and GND groups ------------------------------------------------------------

void rpt_count_vcc_group_pads(const DEV_PAD_INFO *pad_info)
{
    // Counts into the shared VCC rows, which must already hold one entry per group.
    count_group_pads(s_vcc_kind, pad_info, rpt_iovcc_row_vec());
}

void rpt_count_gnd_group_pads(const DEV_PAD_INFO *pad_info)
{
    count_group_pads(s_gnd_kind, pad_info, rpt_iognd_row_vec());
}

RDB_OBJECT *RPT_COLLECTOR::collect_io_vcc()
{
    return collect_group_usage_table(true);
}

RDB_OBJECT *RPT_COLLECTOR::collect_io_gnd()
{
    return collect_group_usage_table(false);
}

// Builds the VCC or GND table in three passes: the pads give each group its capacity and maximum
// current, the pins add use and current, and the rows are then formatted. Returns null when no pin
// lies on a group.
RDB_OBJECT *RPT_COLLECTOR::collect_group_usage_table(bool vcc)
{
    const GROUP_KIND &kind = vcc ? s_vcc_kind : s_gnd_kind;
    RPT_IO_UTIL cut_io = make_io_util(m_base_device_family);
    std::vector<RPT_IO_GROUP_ROW> &rows = vcc ? rpt_iovcc_row_vec() : rpt_iognd_row_vec();
    // Emptied first so that the resize below creates fresh rows; old entries would otherwise keep
    // their counts.
    rows.clear();
    // The rows matter only during this call: the list is empty again after.
    struct ROWS_GUARD
    {
        std::vector<RPT_IO_GROUP_ROW> &rows;
        ~ROWS_GUARD() { rows.clear(); }
    } rows_guard{rows};
    std::unique_ptr<RDB_TABLE_OBJECT> table = new_table(kind.table_name, texts(kind.header));
    int used = 0;
    if (const DEV_PAD_INFO *pad_info = walk_pad_info(m_dev_device, {kind.info_count}))
    {
        // The two banks' voltages, known on family 44 only.
        std::string bank_texts[2];
        // On other families, or without a chip, both texts stay empty, and the voltage cell of a
        // group in bank 0 or 1 is then blank.
        if (vcc && m_cdb_chip != nullptr && m_user_device_family == 44)
        {
            const int vccio_in_b1 = m_cdb_chip->get_dev_voltage_at_iobank(0);
            RPT_ASSERT(vccio_in_b1 != DEV_VOLTAGE_INVALID);
            const int vccio_in_b2 = m_cdb_chip->get_dev_voltage_at_iobank(1);
            RPT_ASSERT(vccio_in_b2 != DEV_VOLTAGE_INVALID);
            bank_texts[0] = text_of_voltage(vccio_in_b1);
            bank_texts[1] = text_of_voltage(vccio_in_b2);
        }
        // A negative group count is treated as 0, since its conversion to a size would ask for an
        // enormous list.
        rows.resize(std::max(0, pad_info->get_int_data(kind.info_count)));
        count_group_pads(kind, pad_info, rows);
        for_each_taking_part_pin(m_atom_netlist, cut_io.get(), [&](const CDB_ATOM_NODE *atom) {
            const int pad_id = pad_info->get_pad_id_by_global_id(atom->get_location_index());
            if (pad_id == -1)
                return;
            const DEV_PAD *dev_pad = pad_info->get_pad(pad_id);
            RPT_ASSERT(dev_pad != NULL);
            if (!dev_pad->is_valid_int_enum(kind.pad_group))
                return;
            const size_t group_id = static_cast<size_t>(dev_pad->get_int_data(kind.pad_group));
            if (group_id >= rows.size())
                RPT_INTERNAL_ERROR(kind.pin_group_error);
            RPT_IO_GROUP_ROW &group = rows[group_id];
            ++group.used;
            const int location = atom->get_location_index();
            const int standard = rpt_get_pin_io_standard(atom);
            const int bank = dev_pad->is_valid_int_enum(s_pad_bank) ? dev_pad->get_int_data(s_pad_bank) : -1;
            // Only pins that drive are compared, and only in the two banks whose texts are held. A
            // difference writes a debug line and changes nothing in the table.
            if (vcc && (atom->test_bit(s_bit_output) || atom->test_bit(s_bit_bidir)) && (bank == 0 || bank == 1))
            {
                const std::string pin_text =
                    rpt_get_pin_vccio_text_with_default(atom, location, m_dev_device, standard);
                if (pin_text != bank_texts[bank])
                    rpt_debug_printf(2, " ~~~ Pin %s with VCCIO voltage %s is placed in IO Bank with VCCIO voltage %s ~~~ ",
                                     CUT_RPT_UTILITY::get_atom_name(atom).c_str(), pin_text.c_str(),
                                     bank_texts[bank].c_str());
            }
            // A pin that does not drive adds 0 here, yet it has already been counted as used
            // above.
            group.current += vcc ? rpt_get_pin_vcc_current(atom, location, m_dev_device, standard)
                                 : rpt_get_pin_gnd_current(atom, location, m_dev_device, standard);
        });
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const RPT_IO_GROUP_ROW &group = rows[i];
            // The position in the list is the group number, so the name must be taken from it
            // before the table is sorted.
            std::vector<std::string> row = {rpt_io_group_name(static_cast<int>(i)),
                                            rpt_format_usage_with_percent(group.used, group.available)};
            // A group whose pads gave it neither bank 0 nor bank 1 shows "Invalid".
            if (vcc)
                row.push_back(group.bank == 0 ? bank_texts[0] : group.bank == 1 ? bank_texts[1] : "Invalid");
            row.push_back(rpt_format_current_usage(group.current, group.max_current));
            table->add_row(rpt_make_string_row(row));
            used += group.used;
        }
    }
    rpt_sort_table_rows_by_column(table.get(), kind.header.front());
    // Unlike the per-pin tables, which are returned even when empty, this one is left out when no
    // pin uses a group.
    if (used < 1)
        return nullptr;
    return table.release();
}

// One row per pin of the group and dedicated-input tables: the group column
// (group tables only), then the pin's name, id, migration pin id (when the
// migration tests hold), kind, VCCIO, standard, VREF and current.
RDB_OBJECT *RPT_COLLECTOR::collect_pin_group_table(const char *table_name, int group_item, bool vcc)
{
    RPT_IO_UTIL cut_io = make_io_util(m_base_device_family);
    // A negative group item selects the dedicated-input table, which has no group column and
    // filters pins by the pad's boolean instead.
    const bool dedicated = group_item < 0;
    const bool migration = is_migration_pin_id_reported() && migration_targets_share_pin_frame();
    std::vector<std::string> header;
    if (!dedicated)
        header.push_back(vcc ? RDB_TBLHDR_IOVCC : RDB_TBLHDR_IOGND);
    header.insert(header.end(), {RDB_TBLHDR_PIN_NAME, RDB_TBLHDR_PIN_ID});
    // The header and the rows test the same two conditions, so the migration column is present in
    // both or in neither.
    if (migration)
        header.push_back(RDB_TBLHDR_MIGRATION_PIN_ID);
    header.insert(header.end(),
                  {RDB_TBLHDR_PIN_TYPE, RDB_TBLHDR_VCCIO, RDB_TBLHDR_IO_STANDARD, RDB_TBLHDR_VREF, RDB_TBLHDR_CURRENT});
    std::unique_ptr<RDB_TABLE_OBJECT> table = new_table(table_name, header);
    const DEV_PAD_INFO *pad_info =
        dedicated ? walk_pad_info(m_dev_device, {s_info_gnd_groups, s_info_vcc_groups})
                  : walk_pad_info(m_dev_device, {vcc ? s_info_vcc_groups : s_info_gnd_groups});
    if (pad_info != nullptr)
    {
        for_each_taking_part_pin(m_atom_netlist, cut_io.get(), [&](const CDB_ATOM_NODE *atom) {
            const DEV_PAD *pad = pad_of(pad_info, atom);
            if (pad == nullptr)
                return;
            // The group tables take a pad that has a group number; the dedicated table takes a pad
            // whose flag exists and is set. The validity test comes first because the value may be
            // read only when the item is present.
            if (dedicated ? !(pad->is_valid_bool_enum(s_pad_dedicated_input) && pad->get_bool_data(s_pad_dedicated_input))
                          : !pad->is_valid_int_enum(group_item))
                return;
            const int location = atom->get_location_index();
            const int standard = rpt_get_pin_io_standard(atom);
            std::vector<std::string> row;
            if (!dedicated)
                row.push_back(rpt_io_group_name(pad->get_int_data(group_item)));
            row.push_back(CUT_RPT_UTILITY::get_atom_name(atom));
            row.push_back(CUT_RPT_UTILITY::get_atom_location_name(atom, false, false));
            if (is_migration_pin_id_reported() && migration_targets_share_pin_frame())
                row.push_back(get_migration_pin_id(atom));
            // The dedicated-input table passes false for vcc, so its current column takes the
            // ground side.
            const int current = vcc ? rpt_get_pin_vcc_current(atom, location, m_dev_device, standard)
                                    : rpt_get_pin_gnd_current(atom, location, m_dev_device, standard);
            row.insert(row.end(), {rpt_get_pin_type_text(atom),
                                   rpt_get_pin_vccio_text(atom, location, m_dev_device, standard),
                                   rpt_get_pin_io_standard_text(atom), rpt_get_pin_vref_text(atom),
                                   rpt_format_milliamps(current)});
            table->add_row(rpt_make_string_row(row));
        });
    }
    // The first header is the group column in the group tables and the pin name in the
    // dedicated-input table, so that is what the rows are sorted by.
    rpt_sort_table_rows_by_column(table.get(), header.front());
    return table.release();
}

RDB_OBJECT *RPT_COLLECTOR::collect_io_vcc_groups()
{
    return collect_pin_group_table(RDB_IOVCC_GROUP_TABLE_NAME, s_pad_vcc_group, true);
}

RDB_OBJECT *RPT_COLLECTOR::collect_io_gnd_groups()
{
    return collect_pin_group_table(RDB_IOGND_GROUP_TABLE_NAME, s_pad_gnd_group, false);
}

RDB_OBJECT *RPT_COLLECTOR::collect_dedicated_inputs_io()
{
    return collect_pin_group_table(RDB_DEDICATED_INPUTS_TABLE_NAME, -1, false);
}

// ---- I/O bank usage ----------------------------------------------------------------

namespace
{
// Pad-information items: the bank count, the VREF flag.
constexpr int s_info_banks = 4;
constexpr int s_info_vref_pins = 2;
// Package-pin items.
constexpr int s_pin_bonded = 0;
constexpr int s_pin_vccpd = 11;
constexpr int s_pin_vref = 16;
constexpr int s_pin_config_only = 30;
constexpr int s_pin_bank = 2;
constexpr int s_pin_supply_type = 11;
constexpr int s_pin_banks = 3;
constexpr int s_pin_name = 0;
constexpr int s_supply_clock_input = 17;
// Pad booleans: bonded, VREF pads usable as I/O, user VREF parts, VREF pad.
constexpr int s_pad_bonded = 0;
constexpr int s_pad_vref_as_io = 6;
constexpr int s_pad_user_io = 7;
constexpr int s_pad_not_user_vref = 8;
constexpr int s_pad_vref = 18;
constexpr int s_pad_special_a = 159;
constexpr int s_pad_special_b = 161;
// The atom bit of a VREF pad's atom that keeps the pad a reference.
constexpr int s_bit_keeps_vref = 23;

// Treats a missing item as off. It takes the common base of pads and pad information, so both can
// be asked the same way.
bool is_on(const DEV_ITEM_SET &items, int item)
{
    return items.is_valid_bool_enum(item) && items.get_bool_data(item);
}

// A pad counts toward a bank when it is bonded and at least one of the listed I/O items is on.
bool is_counted_pad(const DEV_PAD &pad)
{
    if (!is_on(pad, s_pad_bonded))
        return false;
    for (int item : {s_pad_user_io, 74, 75, s_pad_special_a, s_pad_special_b})
    {
        if (is_on(pad, item))
            return true;
    }
    return false;
}

bool rpt_use_gid(DEV_FAMILY_ENUM family)
{
    return DEV_FAMILY_MANAGER::get().has_new_ddb_support(family);
}

// A configuration-only pin never counts as available; the switch only adds
// a debug line.
bool is_config_only_pin(const DEV_PKG_INFO *pkg_info, int pin_id, const std::string &bank_name)
{
    // Read once, on the first call; a later change of the setting has no effect in the same run.
    static const bool s_report = cfg_is_on("rpt_config_only_restrictions_for_iobank", false);
    RPT_ASSERT(pkg_info != NULL);
    RPT_ASSERT(pin_id != DEV_ILLEGAL_PIN_ID);
    if (!pkg_info->get_pin_bool_data(pin_id, s_pin_config_only))
        return false;
    if (s_report)
    {
        const std::string name = pkg_info->is_valid_pin_string_enum(pin_id, s_pin_name)
                                     ? pkg_info->get_pin_string_data(pin_id, s_pin_name)
                                     : std::string("<unknown>");
        rpt_debug_printf(2, "Excluding %s from bank %s count as CONFIG_ONLY", name.c_str(), bank_name.c_str());
    }
    return true;
}

// The banks a pin serves: its bank, else its bank list; empty for neither.
std::vector<int> banks_of_pin(const DEV_PKG_INFO *pkg_info, int pin)
{
    // The single bank is preferred, and the list is read only without it. Callers that need a bank
    // check beforehand that one of the two items is valid.
    if (pkg_info->is_valid_pin_int_enum(pin, s_pin_bank))
        return {pkg_info->get_pin_int_data(pin, s_pin_bank)};
    return pkg_info->get_pin_int_list_data(pin, s_pin_banks);
}

// What the bank collector gathers before it writes rows. The vectors are indexed by bank number.
// The voltage maps hold only banks for which a pin was found, and an empty map leaves its column
// out of the table.
struct BANK_STATE
{
    explicit BANK_STATE(int banks) : used(banks), available(banks), special(banks), vref(banks, DEV_VOLTAGE_0V) {}
    std::vector<int> used;
    std::vector<int> available;
    std::vector<bool> special;
    std::vector<int> vref;
    std::map<int, int> vccpd;
    std::map<int, int> clock_input;
    // Placed and unplaced pins alike are entered here by pad id; those whose location maps to no
    // pad share the key -1.
    std::map<int, const CDB_ATOM_NODE *> atom_by_pad;
    int unplaced = 0;
    // The value 1 means that no level shifter standard was found, and the special voltage text for
    // bank 3C is then not considered.
    int level_shifter_standard = 1;
    bool vref_pads_as_io = false;
};

std::string bank_name_or_none(int bank)
{
    const std::string name = CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(bank);
    return name.empty() ? std::string(RDB_NONE) : name;
}
} // namespace

// Works in three stages: it indexes pin atoms by pad, walks the package pins to gather use and
// voltages per bank, and then writes one row per bank shown. The first stage must be complete
// before the second, which looks up the atom on each pad.
RDB_OBJECT *RPT_COLLECTOR::collect_io_bank_usage()
{
    // Without a current device there is nothing to count.
    if (m_dev_device == nullptr)
        return nullptr;
    const DEV_PAD_INFO *pad_info = m_dev_device->get_pad_info();
    RPT_ASSERT(pad_info != 0);
    // A missing or negative bank count becomes 0, so the per-bank vectors can be created without a
    // further test.
    const int num_banks = pad_info->is_valid_int_enum(s_info_banks) ? std::max(0, pad_info->get_int_data(s_info_banks)) : 0;
    if (m_base_device_family == 48 && num_banks == 0)
    {
        MSG_HACK_WARNING_ONCE("The device lists no I/O banks: the I/O bank usage table is left out");
        return nullptr;
    }
    const bool voltage_columns = DEV_FAMILY_MANAGER::get().has_new_ddb_support(m_facade->get_internal_family());
    const bool vref_pins = is_on(*pad_info, s_info_vref_pins);
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(RDB_IO_BANK_USAGE_TABLE_NAME));
    RPT_ASSERT(table_object != NULL);
    RPT_IO_UTIL cut_io = make_io_util(m_base_device_family);
    BANK_STATE s(num_banks);

    if (m_atom_netlist != nullptr)
    {
        const bool new_ddb = rpt_use_gid(m_base_device_family);
        for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
                  end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
             it != end; ++it)
        {
            const CDB_ATOM_NODE *atom = *it;
            if (atom->is_pin() && new_ddb)
            {
                // emplace keeps the first atom found for a pad and ignores later ones.
                s.atom_by_pad.emplace(pad_info->get_pad_id_by_global_id(atom->get_location_index()), atom);
                if (atom->get_location_index() == -1)
                    ++s.unplaced;
            }
            if (CDB_ATOM_NETLIST::is_io_atom(atom) && cut_io->is_levelshifter_data(atom))
                s.level_shifter_standard = cut_io->get_atom_io_std_using_cga(atom);
        }
    }

    // The rest relies on package pin data that needs this kind of family, so others stop here.
    RPT_ASSERT(rpt_use_gid(m_base_device_family));
    const DEV_PKG_INFO *pkg_info = m_dev_device->get_pkg_info();
    RPT_ASSERT(pkg_info != 0);
    auto voltage_at_pin = [this](int pin) {
        RPT_ASSERT(m_cdb_chip!=0);
        return m_cdb_chip->get_voltage_at_pin(pin);
    };
    // Stores the reference voltage of the given banks. 0 V means nothing to record, and bank
    // numbers outside the device are skipped. The first voltage is kept; an equal one is accepted
    // and a different one for the same bank is an internal error.
    auto record_vref = [&s, num_banks](const std::vector<int> &banks, int u) {
        if (u == DEV_VOLTAGE_0V)
            return;
        for (int bank : banks)
        {
            if (bank < 0 || bank >= num_banks)
                continue;
            if (s.vref[bank] == DEV_VOLTAGE_0V)
                s.vref[bank] = u;
            else if (s.vref[bank] != u)
                RPT_INTERNAL_ERROR("Inconsistent VREF voltage for IO bank");
        }
    };
    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
    {
        const bool bonded_pin = pkg_info->get_pin_bool_data(pin, s_pin_bonded);
        if (bonded_pin)
        {
            for (int pad_id : pkg_info->get_pin_pad_ids(pin))
            {
                const DEV_PAD *pad = pad_info->get_pad(pad_id);
                RPT_ASSERT(pad != NULL);
                if (!is_counted_pad(*pad))
                    continue;
                if (pad->is_valid_int_enum(s_pad_bank))
                {
                    const int pin_bank_num = pad->get_int_data(s_pad_bank);
                    RPT_ASSERT(pin_bank_num < num_banks);
                    RPT_ASSERT(pin_bank_num >= 0);
                    // One special pad is enough to mark the whole bank. The mark keeps the bank in
                    // the table even when it is not bonded, and blanks its VCCIO and VREF cells in
                    // the usual case.
                    if (!s.special[pin_bank_num] && (is_on(*pad, s_pad_special_a) || is_on(*pad, s_pad_special_b)))
                        s.special[pin_bank_num] = true;
                    // The pad must be a real one, because atoms without a pad are filed under -1
                    // and would otherwise count as use.
                    if (pad_id != -1 && s.atom_by_pad.count(pad_id) != 0)
                        ++s.used[pin_bank_num];
                    // A pad that is both user I/O and a reference, and is not marked as an
                    // exception, is kept out of the available count. With the exception item on,
                    // the same pad counts as available.
                    const bool user_vref =
                        is_on(*pad, s_pad_user_io) && is_on(*pad, s_pad_vref) && !is_on(*pad, s_pad_not_user_vref);
                    if (!user_vref && !is_config_only_pin(pkg_info, pin, bank_name_or_none(pin_bank_num)))
                        ++s.available[pin_bank_num];
                }
                // Once found true, the answer is kept for the remaining pins. It is set before the
                // reference part of the same pin below, which reads it.
                if (!s.vref_pads_as_io && is_on(*pad, s_pad_vref) && pad->is_valid_bool_enum(s_pad_vref_as_io))
                    s.vref_pads_as_io = pad->get_bool_data(s_pad_vref_as_io);
            }
        }
        if (pkg_info->get_pin_bool_data(pin, s_pin_vccpd))
        {
            const int v = voltage_at_pin(pin);
            if (!pkg_info->is_valid_pin_int_enum(pin, s_pin_bank) && !pkg_info->is_valid_pin_int_list_enum(pin, s_pin_banks))
                RPT_INTERNAL_ERROR("Missing bank information for VCCPD");
            // A pin can serve several banks and gives each the same voltage. When more than one
            // such pin serves a bank, the last one read wins.
            for (int bank : banks_of_pin(pkg_info, pin))
                s.vccpd[bank] = v;
        }
        if (pkg_info->is_valid_pin_int_enum(pin, s_pin_supply_type) &&
            pkg_info->get_pin_int_data(pin, s_pin_supply_type) == s_supply_clock_input &&
            pkg_info->is_valid_pin_int_enum(pin, s_pin_bank))
            s.clock_input[pkg_info->get_pin_int_data(pin, s_pin_bank)] = voltage_at_pin(pin);
        // When the device describes reference pins directly, the package pin supplies the voltage
        // and its banks. Other bonded pins fall to the branch below, which works from their pads.
        if (vref_pins && pkg_info->get_pin_bool_data(pin, s_pin_vref))
        {
            if (!pkg_info->is_valid_pin_int_enum(pin, s_pin_bank) && !pkg_info->is_valid_pin_int_list_enum(pin, s_pin_banks))
                RPT_INTERNAL_ERROR("Incomplete Bank ID info at vref pin");
            record_vref(banks_of_pin(pkg_info, pin), voltage_at_pin(pin));
        }
        else if (bonded_pin)
        {
            int u = DEV_VOLTAGE_0V;
            std::vector<int> banks;
            for (int pad_id : pkg_info->get_pin_pad_ids(pin))
            {
                const DEV_PAD *pad = pad_info->get_pad(pad_id);
                RPT_ASSERT(pad != NULL);
                if (!is_on(*pad, s_pad_vref))
                    continue;
                u = voltage_at_pin(pin);
                const auto atom = s.atom_by_pad.find(pad_id);
                // When reference pads may serve as I/O, an atom without the keeping bit has taken
                // the pad as an ordinary pin. Its voltage is then no reference and is dropped.
                if (s.vref_pads_as_io && atom != s.atom_by_pad.end() && !atom->second->test_bit(s_bit_keeps_vref))
                    u = DEV_VOLTAGE_0V;
                // Cleared for each reference pad so that the bank belongs to the same pad as the
                // voltage recorded after the loop.
                banks.clear();
                if (pad->is_valid_int_enum(s_pad_bank))
                    banks.push_back(pad->get_int_data(s_pad_bank));
                // The first pad with a voltage settles the pin; later pads would overwrite the
                // voltage and bank together.
                if (u != DEV_VOLTAGE_0V)
                    break;
            }
            record_vref(banks, u);
        }
    }

    std::vector<std::string> header = {RDB_BANK_ID, RDB_USAGE};
    if (voltage_columns)
    {
        header.insert(header.end(), {RDB_TBLHDR_VCCIO_VOLTAGE, RDB_TBLHDR_VREF_VOLTAGE});
        // The optional columns depend on the pins found above. The row code below repeats these
        // tests in the same order, which keeps cells under their headings.
        if (!s.vccpd.empty())
            header.push_back(RDB_TBLHDR_VCCPD_VOLTAGE);
        if (!s.clock_input.empty())
            header.push_back(RDB_TBLHDR_VCCCLKIN_VOLTAGE);
    }
    table_object->add_row(rpt_make_string_row(header));

    std::vector<bool> bonded;
    cut_io->find_io_banks_bonded(bonded, num_banks);
    static const bool s_debug_unbonded = cfg_is_on("rpt_debug_unbonded_banks", false);
    for (int b = 0; b < num_banks; ++b)
    {
        const std::string name = bank_name_or_none(b);
        const int vccio = cut_io->get_vccio_voltage_at_io_bank(b, pkg_info);
        // A bank that is neither bonded nor special gets no row. With the debug switch on, some of
        // its figures go to the debug output before it is skipped.
        if (!bonded[b] && !s.special[b])
        {
            if (!s_debug_unbonded)
                continue;
            if (s.used[b] != 0)
                rpt_debug_printf(2, "Unbonded bank %s has %d user I/O", name.c_str(), s.used[b]);
            if (s.available[b] != 0)
                rpt_debug_printf(2, "Unbonded bank %s has %d user I/O available", name.c_str(), s.available[b]);
            if (vccio == DEV_VOLTAGE_0V)
                rpt_debug_printf(2, "Unbonded bank %s has VCCIO %s", name.c_str(), text_of_voltage(vccio).c_str());
            else if (vccio == DEV_VOLTAGE_INVALID)
                rpt_debug_printf(2, "Invalid voltage value for UNBONDED bank %s from "
                                    "CUT_ATOM_IO::get_vccio_voltage_at_io_bank.",
                                 name.c_str());
            if (s.vref[b] == DEV_VOLTAGE_0V)
                rpt_debug_printf(2, "Unbonded bank %s has VREF %s", name.c_str(), text_of_voltage(s.vref[b]).c_str());
            continue;
        }
        RPT_ASSERT(m_cdb_chip!=0);
        std::vector<std::string> row = {name, rpt_format_usage_with_percent(s.used[b], s.available[b])};
        if (voltage_columns)
        {
            // Transceiver and special banks show "none" for VCCIO, VREF and VCCPD, except in the
            // bank 3C case below. The clock input column does not depend on this.
            const bool shown = !cut_io->is_transceiver_bank(b) && !s.special[b];
            std::string vccio_text = RDB_NONE;
            if (vccio != DEV_VOLTAGE_INVALID && shown)
                vccio_text = text_of_voltage(vccio);
            else if (vccio == DEV_VOLTAGE_0V && !shown && s.level_shifter_standard != 1 && name == "3C")
            {
                // Standards 4 and 6 show 3.3V, and 5 and 7 show 3.0V; another standard leaves the
                // "none" text in place. This is reached only for bank 3C when it reports 0 V and
                // is not normally shown.
                if (s.level_shifter_standard == 4 || s.level_shifter_standard == 6)
                    vccio_text = "3.3V";
                else if (s.level_shifter_standard == 5 || s.level_shifter_standard == 7)
                    vccio_text = "3.0V";
            }
            row.push_back(vccio_text);
            row.push_back(s.vref[b] > DEV_VOLTAGE_0V && shown ? text_of_voltage(s.vref[b]) : std::string(RDB_NONE));
            if (!s.vccpd.empty())
            {
                // The map is searched with find, since indexing it would insert an entry for a
                // bank that has none.
                const auto v = s.vccpd.find(b);
                row.push_back(shown && v != s.vccpd.end() && v->second != 0 ? text_of_voltage(v->second)
                                                                             : std::string(RDB_NONE));
            }
            if (!s.clock_input.empty())
            {
                const auto v = s.clock_input.find(b);
                row.push_back(v != s.clock_input.end() && v->second != 0 ? text_of_voltage(v->second)
                                                                         : std::string(RDB_NONE));
            }
        }
        table_object->add_row(rpt_make_string_row(row));
    }
    // Pins without a location belong to no bank, so they are reported together in a closing row
    // that gives a plain count and no percentage.
    if (voltage_columns && s.unplaced > 0)
        table_object->add_row(rpt_make_string_row({RDB_UNKNOWN_IOBANK, std::to_string(s.unplaced), RDB_NONE}));
    return table_object.release();
}

// ---- output loads ----------------------------------------------------------------

namespace
{
// A set of standards that share one default load, in pF.
struct LOAD_ROW
{
    std::vector<int> standards;
    int load_pf;
};
// No standard appears in two rows, so the order of the rows does not affect the result. Keep it so
// when adding one, because the lookup stops at the first match.
const LOAD_ROW s_default_loads[] = {
    {{4, 5, 6, 7, 11, 12, 13, 16, 17, 21, 24, 25}, 10},
    {{19, 20}, 8},
    {{22, 23, 26, 27, 28, 29, 30, 31, 44, 78}, 30},
    {{45, 46, 49, 50}, 20},
    {{55, 63, 67, 69}, 4},
};

// A termination text: up to two resistances joined by RDB_RAM_COMMA_SPACE.
struct TERMINATION_ROW
{
    std::vector<int> standards;
    std::vector<const char *> pieces;
};
// Here too a standard appears in one row at most. The entries in brackets hold no resistance and
// point the reader to another standard.
const TERMINATION_ROW s_terminations[] = {
    {{16, 17, 19, 20, 21, 22, 23, 46, 50}, {"25 Ohm (Parallel)"}},
    {{26, 28, 30}, {"50 Ohm (Parallel)", "25 Ohm (Serial)"}},
    {{27, 29, 31}, {"25 Ohm (Parallel)", "25 Ohm (Serial)"}},
    {{44, 45, 49, 67}, {"50 Ohm (Parallel)"}},
    {{55, 58, 63, 69, 95}, {"100 Ohm (Differential)"}},
    {{70}, {"(See 1.5-V HSTL Class I)"}},
    {{71}, {"(See 1.5-V HSTL Class II)"}},
    {{72}, {"(See 1.8-V HSTL Class I)"}},
    {{73}, {"(See 1.8-V HSTL Class II)"}},
    {{78, 79}, {"(See SSTL-2)"}},
    {{80}, {"(See SSTL-2 Class II)"}},
    {{81}, {"(See 1.8-V SSTL Class I)"}},
    {{82}, {"(See 1.8-V SSTL Class II)"}},
};

bool lists(const std::vector<int> &standards, int standard)
{
    return std::find(standards.begin(), standards.end(), standard) != standards.end();
}

constexpr int s_desc_output_load = 23;
} // namespace

// Standard 19 gives 8 and standard 45 gives 20. A standard that is not listed gives 0, which the
// table prints as a load of 0 pF.
int rpt_default_output_load_pf(int standard)
{
    for (const LOAD_ROW &row : s_default_loads)
    {
        if (lists(row.standards, standard))
            return row.load_pf;
    }
    return 0;
}

// Overwrites the text passed in. It starts as "not available", which remains when no row lists the
// standard. Standard 26 gives its parallel and its serial resistance with the separator between
// them.
void rpt_get_termination_text(int standard, std::string &text, DEV_FAMILY_ENUM)
{
    text = RDB_TCO_NOT_AVAILABLE;
    for (const TERMINATION_ROW &row : s_terminations)
    {
        if (!lists(row.standards, standard))
            continue;
        text.clear();
        // The separator is added only when text is already there, so a single piece stands alone.
        for (const char *piece : row.pieces)
            text += (text.empty() ? "" : RDB_RAM_COMMA_SPACE) + std::string(piece);
        return;
    }
}

RDB_OBJECT *RPT_COLLECTOR::collect_tco_load()
{
    // Without a current device there are no standards to list.
    if (m_dev_device == nullptr)
        return nullptr;
    const DEV_PAD_INFO *pad_info = m_dev_device->get_pad_info();
    RPT_ASSERT(pad_info != 0);
    const std::vector<int> standards = pad_info->get_io_standard_enums();
    RDB_TABLE_OBJECT *table = rpt_new_table_object(RDB_TCO_LOAD_TABLE_NAME);
    RDB_TABLE_ROW *table_row =
        rpt_make_string_row({RDB_TBLHDR_IO_STANDARD, RDB_TBLE_HDR_LOAD, RDB_TBLE_HDR_TERMINATION_RESISTANCE});
    RPT_ASSERT(table_row != 0);
    table->add_row(table_row);
    // Decides the source of the loads for the whole table, which is why a full pass over the
    // standards comes first. One descriptor with a load item is enough to switch.
    bool descriptor_loads = false;
    for (int standard : standards)
    {
        const DEV_IO_STANDARD_DESC *std_desc = pad_info->get_default_desc_for_io_standard(standard);
        RPT_ASSERT(std_desc!=0);
        descriptor_loads = descriptor_loads || std_desc->is_valid_int_enum(s_desc_output_load);
    }
    for (int standard : standards)
    {
        const DEV_IO_STANDARD_DESC *std_desc = pad_info->get_default_desc_for_io_standard(standard);
        int load = rpt_default_output_load_pf(standard);
        // Once the device supplies loads, the built-in figures are not mixed in: a standard whose
        // descriptor lacks the item shows 0, even if the built-in list has a value for it.
        if (descriptor_loads)
            load = std_desc->is_valid_int_enum(s_desc_output_load) ? std_desc->get_int_data(s_desc_output_load) : 0;
        std::string termination;
        rpt_get_termination_text(standard, termination, m_user_device_family);
        table->add_row(rpt_make_string_row({dstr_get_user_string(static_cast<DEV_IO_STANDARD_ENUM>(standard)),
                                            std::to_string(load) + " " + "pF", termination}));
    }
    table->set_footer("Note: User assignments will override these defaults. The user specified values are listed in "
                      "the Output Pins and Bidir Pins tables.");
    return table;
}
