// The input, output and bidirectional pin tables, their location columns,
// and the delay-chain and pad-to-core fan-out tables.
#include <algorithm>
#include <cstdarg>
#include <memory>
#include <unordered_map>

#include "atomutils/atomutils_checks.h"
#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "celltext/celltext.h"
#include "instancetree/instancetree.h"
#include "ioloading/ioloading.h"
#include "netlistcore/netlistcore_io.h"
#include "partloader/partloader.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_pin_tables.h"
#include "rpt_startup_sys.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"

namespace
{

// Each reportable atom of the netlist, walked across partition boundaries.
template <class F> void for_each_reportable_atom(const CDB_ATOM_NETLIST *netlist, F &&fn)
{
    // fn is called with every atom of the flattened netlist, pins or not. Callers must test each
    // atom themselves before using it.
    for (auto it = netlist->begin_node_list(CDB_TRAVERSE::FLATTEN), end = netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
        fn(*it);
}

// The two device tests below share this lookup, which needs a non-null device and asserts when the
// device describes no I/O element.
const DEV_ELEMENT_DESC *io_element_desc(const DEV_DEVICE *device)
{
    const DEV_ELEMENT_DESC *io_elem_desc = device->get_basic_info()->get_element_by_enum(DEV_ELEMENT_IO);
    RPT_ASSERT(io_elem_desc != 0);
    return io_elem_desc;
}

std::string short_hpath(const CDB_ATOM_NODE *atom)
{
    // The short path is preferred because it comes from the name object; an atom without one still
    // gets a printable path.
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    return iname != nullptr ? iname->get_short_hpath() : atom->get_hpath();
}

// ---- the pin tables' columns: one list per table, read by the header and
// by every row, so that each row is as wide as its header.

enum class COND
{
    // A condition added here also needs its case in the holds test of collect_pin_table; without
    // it the test falls through to false and the column silently disappears.
    ALWAYS,
    MIGRATION,           // the migration pin id is reported
    SLEW,                // the slew rate is programmable
    PAD_FEATURE_15,      // input on-chip termination
    PAD_FEATURE_16,      // output on-chip termination
    TCB,                 // a termination control block
    NO_TCB,
    // The two combined conditions serve the bidirectional table, which shows input and output
    // termination in separate columns when a control block exists.
    TCB_AND_FEATURE_15,
    TCB_AND_FEATURE_16,
    IO_STANDARD_DATA_17, // pre-emphasis
    IO_STANDARD_DATA_18, // differential output voltage
    DUTY_CYCLE_DELAY,
    DUTY_CYCLE_CONTROL,
    LOAD,                // no advanced I/O analysis
};

enum class CELL
{
    // A cell added here needs a case in the row switch of collect_pin_table. Without one the
    // header would have a title for which rows push no text, and the later cells would shift left.
    NAME,
    PIN_ID,
    BANK,
    MIGRATION_PIN_ID,
    // The one cell that stands for a varying number of columns, possibly none; the number is fixed
    // while the header is built.
    LOCATIONS, // C columns
    COMBINATIONAL_FANOUT,
    REGISTERED_FANOUT,
    GLOBAL,
    INPUT_REG,
    OUTPUT_REG,
    OE_REG,
    POWERS_UP,
    SLEW,
    PCI_IO,
    OPEN_DRAIN,
    TRI_PRIMITIVE,
    BUS_HOLD,
    WEAK_PULL_UP,
    TURBO,
    IO_STANDARD,
    CURRENT_STRENGTH,
    INPUT_TERMINATION_MAP, // the input table's termination cell
    INPUT_SIDE_OCT,
    OUTPUT_SIDE_OCT,
    TERMINATION_CONTROL_BLOCK,
    IO_BYPASS_OUT,
    PRE_EMPHASIS,
    DIFFERENTIAL_VOLTAGE,
    DUTY_CYCLE_DELAY,
    DUTY_CYCLE_CONTROL,
    LOCATION_ASSIGNED_BY,
    LOAD,
    OE_SOURCE,
    OE_GROUP,
};

struct COLUMN
{
    // A column with a null title must be handled by its cell kind when the header is built, since
    // a null cannot be turned into a text.
    const char *header; // null: the cell's own header (slew, locations)
    // Both this flag and cond must hold for the column to appear, in the header as well as in the
    // rows.
    int flag;           // a basic-info flag the column needs; 0 for none
    COND cond;
    CELL cell;
};

// The leading columns are written once so that the three tables start alike. The list ends without
// a comma, which the using array supplies.
#define LEADING_COLUMNS                                                                                               \
    {RDB_TBLHDR_PIN_NAME, 0, COND::ALWAYS, CELL::NAME}, {RDB_TBLHDR_PIN_ID, 0, COND::ALWAYS, CELL::PIN_ID},            \
        {RDB_BANK_ID, 0, COND::ALWAYS, CELL::BANK},                                                                    \
        {RDB_TBLHDR_MIGRATION_PIN_ID, 0, COND::MIGRATION, CELL::MIGRATION_PIN_ID},                                     \
        {nullptr, 0, COND::ALWAYS, CELL::LOCATIONS}

// The order of the entries is the order of the columns. Here the slew rate comes last, while the
// other two tables show it right after the power-up column.
const COLUMN s_input_columns[] = {
    LEADING_COLUMNS,
    {RDB_TBLHDR_COMBINATIONAL_FANOUT, 0, COND::ALWAYS, CELL::COMBINATIONAL_FANOUT},
    {RDB_TBLHDR_REGISTERED_FANOUT, 0, COND::ALWAYS, CELL::REGISTERED_FANOUT},
    {RDB_TBLHDR_GLOBAL, 0, COND::ALWAYS, CELL::GLOBAL},
    {RDB_TBLHDR_INPUT_REG, 11, COND::ALWAYS, CELL::INPUT_REG},
    {RDB_TBLHDR_POWERS_UP, 12, COND::ALWAYS, CELL::POWERS_UP},
    {RDB_TBLHDR_PCI_IO, 14, COND::ALWAYS, CELL::PCI_IO},
    {RDB_BUS_HOLD, 15, COND::ALWAYS, CELL::BUS_HOLD},
    {RDB_WEAK_PULL_UP, 16, COND::ALWAYS, CELL::WEAK_PULL_UP},
    {RDB_TBLHDR_TURBO_BIT, 10, COND::ALWAYS, CELL::TURBO},
    {RDB_IO_STANDARD, 0, COND::ALWAYS, CELL::IO_STANDARD},
    {RDB_TBLHDR_OCT_IMPEDANCE_MATCHING, 17, COND::PAD_FEATURE_15, CELL::INPUT_TERMINATION_MAP},
    {RDB_TERMINATION_CONTROL_BLOCK, 17, COND::TCB, CELL::TERMINATION_CONTROL_BLOCK},
    {RDB_TBLHDR_LOCATION_ASSIGNED_BY, 0, COND::ALWAYS, CELL::LOCATION_ASSIGNED_BY},
    {nullptr, 0, COND::SLEW, CELL::SLEW},
};

// Pre-emphasis and differential voltage cells assert on an atom that is not an I/O pad, so their
// conditions must hold just for devices whose output pins are pads.
const COLUMN s_output_columns[] = {
    LEADING_COLUMNS,
    {RDB_TBLHDR_OUTPUT_REG, 0, COND::ALWAYS, CELL::OUTPUT_REG},
    {RDB_TBLHDR_OE_REG, 18, COND::ALWAYS, CELL::OE_REG},
    {RDB_TBLHDR_POWERS_UP, 12, COND::ALWAYS, CELL::POWERS_UP},
    {nullptr, 0, COND::SLEW, CELL::SLEW},
    {RDB_TBLHDR_PCI_IO, 14, COND::ALWAYS, CELL::PCI_IO},
    {RDB_OPEN_DRAIN, 0, COND::ALWAYS, CELL::OPEN_DRAIN},
    {"TRI Primitive", 0, COND::ALWAYS, CELL::TRI_PRIMITIVE},
    {RDB_BUS_HOLD, 15, COND::ALWAYS, CELL::BUS_HOLD},
    {RDB_WEAK_PULL_UP, 16, COND::ALWAYS, CELL::WEAK_PULL_UP},
    {RDB_TBLHDR_TURBO_BIT, 10, COND::ALWAYS, CELL::TURBO},
    {RDB_IO_STANDARD, 0, COND::ALWAYS, CELL::IO_STANDARD},
    {RDB_CURRENT_STRENGTH, 20, COND::ALWAYS, CELL::CURRENT_STRENGTH},
    {RDB_TBLHDR_OCT_IMPEDANCE_MATCHING, 17, COND::PAD_FEATURE_16, CELL::OUTPUT_SIDE_OCT},
    {RDB_TERMINATION_CONTROL_BLOCK, 17, COND::TCB, CELL::TERMINATION_CONTROL_BLOCK},
    {RDB_TBLHDR_IO_BYPASS_OUT, 21, COND::ALWAYS, CELL::IO_BYPASS_OUT},
    {RDB_TBLE_HDR_OUTPUT_BUFFER_PRE_EMPHASIS, 0, COND::IO_STANDARD_DATA_17, CELL::PRE_EMPHASIS},
    {RDB_TBLE_HDR_OUTPUT_BUFFER_DIFFERENTIAL_VOLTAGE, 0, COND::IO_STANDARD_DATA_18, CELL::DIFFERENTIAL_VOLTAGE},
    {RDB_OUTPUT_BUFFER_DUTY_CYCLE_DELAY, 0, COND::DUTY_CYCLE_DELAY, CELL::DUTY_CYCLE_DELAY},
    {RDB_OUTPUT_BUFFER_DUTY_CYCLE_CONTROL, 0, COND::DUTY_CYCLE_CONTROL, CELL::DUTY_CYCLE_CONTROL},
    {RDB_TBLHDR_LOCATION_ASSIGNED_BY, 0, COND::ALWAYS, CELL::LOCATION_ASSIGNED_BY},
    {RDB_TBLE_HDR_LOAD, 0, COND::LOAD, CELL::LOAD},
    {RDB_TBLHDR_OUTPUT_ENABLE_SOURCE, 0, COND::ALWAYS, CELL::OE_SOURCE},
    {RDB_TBLHDR_OUTPUT_ENABLE_GROUP, 0, COND::ALWAYS, CELL::OE_GROUP},
};

// The termination columns have two exclusive layouts. With a control block the table can show an
// input, an output and a control block column; without one it shows a single termination column,
// filled from the output side.
const COLUMN s_bidir_columns[] = {
    LEADING_COLUMNS,
    {RDB_TBLHDR_COMBINATIONAL_FANOUT, 0, COND::ALWAYS, CELL::COMBINATIONAL_FANOUT},
    {RDB_TBLHDR_REGISTERED_FANOUT, 0, COND::ALWAYS, CELL::REGISTERED_FANOUT},
    {RDB_TBLHDR_GLOBAL, 0, COND::ALWAYS, CELL::GLOBAL},
    {RDB_TBLHDR_INPUT_REG, 11, COND::ALWAYS, CELL::INPUT_REG},
    {RDB_TBLHDR_OUTPUT_REG, 0, COND::ALWAYS, CELL::OUTPUT_REG},
    {RDB_TBLHDR_OE_REG, 18, COND::ALWAYS, CELL::OE_REG},
    {RDB_TBLHDR_POWERS_UP, 12, COND::ALWAYS, CELL::POWERS_UP},
    {nullptr, 0, COND::SLEW, CELL::SLEW},
    {RDB_TBLHDR_PCI_IO, 14, COND::ALWAYS, CELL::PCI_IO},
    {RDB_OPEN_DRAIN, 0, COND::ALWAYS, CELL::OPEN_DRAIN},
    {RDB_BUS_HOLD, 15, COND::ALWAYS, CELL::BUS_HOLD},
    {RDB_WEAK_PULL_UP, 16, COND::ALWAYS, CELL::WEAK_PULL_UP},
    {RDB_TBLHDR_TURBO_BIT, 10, COND::ALWAYS, CELL::TURBO},
    {RDB_IO_STANDARD, 0, COND::ALWAYS, CELL::IO_STANDARD},
    {RDB_CURRENT_STRENGTH, 20, COND::ALWAYS, CELL::CURRENT_STRENGTH},
    {RDB_INPUT_TERMINATION, 17, COND::TCB_AND_FEATURE_15, CELL::INPUT_SIDE_OCT},
    {RDB_OUTPUT_TERMINATION, 17, COND::TCB_AND_FEATURE_16, CELL::OUTPUT_SIDE_OCT},
    {RDB_TERMINATION_CONTROL_BLOCK, 17, COND::TCB, CELL::TERMINATION_CONTROL_BLOCK},
    {RDB_TBLHDR_OCT_IMPEDANCE_MATCHING, 17, COND::NO_TCB, CELL::OUTPUT_SIDE_OCT},
    {RDB_TBLHDR_IO_BYPASS_OUT, 21, COND::ALWAYS, CELL::IO_BYPASS_OUT},
    {RDB_TBLE_HDR_OUTPUT_BUFFER_PRE_EMPHASIS, 0, COND::IO_STANDARD_DATA_17, CELL::PRE_EMPHASIS},
    {RDB_OUTPUT_BUFFER_DUTY_CYCLE_DELAY, 0, COND::DUTY_CYCLE_DELAY, CELL::DUTY_CYCLE_DELAY},
    {RDB_OUTPUT_BUFFER_DUTY_CYCLE_CONTROL, 0, COND::DUTY_CYCLE_CONTROL, CELL::DUTY_CYCLE_CONTROL},
    {RDB_TBLHDR_LOCATION_ASSIGNED_BY, 0, COND::ALWAYS, CELL::LOCATION_ASSIGNED_BY},
    {RDB_TBLE_HDR_LOAD, 0, COND::LOAD, CELL::LOAD},
    {RDB_TBLHDR_OUTPUT_ENABLE_SOURCE, 0, COND::ALWAYS, CELL::OE_SOURCE},
    {RDB_TBLHDR_OUTPUT_ENABLE_GROUP, 0, COND::ALWAYS, CELL::OE_GROUP},
};
#undef LEADING_COLUMNS

struct TABLE_KIND
{
    // The direction bit both selects the table and filters its rows.
    int bit;
    const char *name;
    const COLUMN *columns;
    size_t count;
};

// Every bit passed to collect_pin_table needs an entry here, as the result of the search is used
// without a test for the end.
const TABLE_KIND s_table_kinds[] = {
    {CDB_ATOM_BIT_INPUT_PIN, RDB_INPUT_PIN_TABLE_NAME, s_input_columns, std::size(s_input_columns)},
    {CDB_ATOM_BIT_OUTPUT_PIN, RDB_OUTPUT_PIN_TABLE_NAME, s_output_columns, std::size(s_output_columns)},
    {CDB_ATOM_BIT_BIDIR_PIN, RDB_BIDIR_PIN_TABLE_NAME, s_bidir_columns, std::size(s_bidir_columns)},
};

// "User" when a location assignment holds for the pin's name or for the
// name of its output terminal.
std::string location_assigned_by(const CDB_ATOM_NODE *pin)
{
    // The assignment may be stored under either name, so both are asked. Both must exist, and a
    // missing one asserts instead of passing for a Fitter placement.
    const HDB_INSTANCE_NAME *atom_iname = pin->get_instance_name();
    RPT_ASSERT(atom_iname != 0);
    const CDB_ATOM_OTERM *prf_oterm = pin->get_preferred_oterm();
    RPT_ASSERT(prf_oterm != 0);
    const HDB_INSTANCE_NAME *prf_oterm_iname = prf_oterm->get_instance_name();
    RPT_ASSERT(prf_oterm_iname != 0);
    const bool user = HDB_LOCATION_OPTION::get_option(atom_iname, true) != nullptr ||
                      HDB_LOCATION_OPTION::get_option(prf_oterm_iname, true) != nullptr;
    return user ? RDB_USER : RDB_FITTER;
}

std::string global_cell(const RPT_COLLECTOR *collector, const CDB_ATOM_NODE *pin)
{
    if (!pin->is_io_pad())
        return rpt_atom_drives_global_text(collector, pin);
    // On an I/O pad the signal enters the core at the input buffer, so that atom is asked for the
    // global use. The buffer is required, which suits the input and bidirectional tables that hold
    // this column.
    const CDB_ATOM_NODE *io_ibuf_atom = CUT_ATOM_IO::get_input_buffer(pin);
    RPT_ASSERT(io_ibuf_atom != NULL);
    return rpt_atom_drives_global_text(collector, io_ibuf_atom);
}
} // namespace

// ---- row tests and device tests

bool rpt_pin_is_reportable_pin(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    // Both parts are needed: the walk delivers atoms of every kind, and the utility can exclude
    // some pins from the report.
    return atom->is_pin() && !cut_io->is_excluded_from_report(atom);
}

bool rpt_pad_info_has_io_standard_data(const DEV_PAD_INFO *pad_info, int item)
{
    // Missing pad information counts as not having the data, so the columns that depend on it are
    // left out.
    if (pad_info == nullptr)
        return false;
    const std::vector<DEV_IO_STANDARD_DESC> &descs = pad_info->get_io_standard_descs();
    // One I/O standard with valid data is enough, since the column then has something to show for
    // pins that use it.
    return std::any_of(descs.begin(), descs.end(),
                       [item](const DEV_IO_STANDARD_DESC &d) { return d.is_valid_2d_int_enum(item); });
}

bool rpt_device_supports_pad_feature(const DEV_DEVICE *device, int pad_bool_item)
{
    // The answer is yes unless the device explicitly refuses. A device without a control block
    // supports everything asked here, and so does one that does not define the item; only an item
    // that is defined and false gives no.
    if (!io_element_desc(device)->get_bool_data(5))
        return true;
    const DEV_PAD_INFO *pads = device->get_pad_info();
    return !(pads->is_valid_bool_enum(pad_bool_item) && !pads->get_bool_data(pad_bool_item));
}

bool rpt_device_has_termination_control_block(const DEV_DEVICE *device)
{
    // This is the same bool that rpt_device_supports_pad_feature tests first, so without a control
    // block that function answers true for any item.
    return io_element_desc(device)->get_bool_data(5);
}

int rpt_debug_printf_level2(const char *format, ...)
{
    va_list args;
    // The argument list must be closed on the way out, so the result is kept in a variable until
    // va_end has run.
    va_start(args, format);
    const int result = msg_local_vdebug("RPT", MSG_D_LEVEL_2, format, args);
    va_end(args);
    return result;
}

// ---- location columns

namespace
{
std::vector<int> location_enums_of(const DEV_DEVICE *device, int32_t gid)
{
    // The enums depend on the kind of element at the location, so two pins may need different
    // numbers of columns. An element without a description gives an empty list. gid must be a
    // placed location; callers sort out -1 first.
    const DEV_ELEMENT_DESC *desc =
        device->get_basic_info()->get_element_by_enum(device->get_die_info()->get_location_element(gid));
    return desc != nullptr ? desc->get_location_enums() : std::vector<int>();
}
} // namespace

// The columns follow the placed pin whose element has the most location
// enums (the first of them on ties): a later pin that needs more columns than
// the first replaces the columns instead of ending the run.
int rpt_pin_add_location_headers(const CDB_ATOM_NETLIST *atom_netlist, std::vector<std::string> &header,
                                 const CUT_ATOM_IO *cut_io)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Without device data no title is added and 0 is returned, which makes
    // rpt_pin_add_location_cells add nothing either, so header and rows still agree.
    if (device == nullptr || device->get_die_info() == nullptr || device->get_basic_info() == nullptr)
        return 0;
    RPT_ASSERT(atom_netlist != NULL);
    std::vector<int> columns;
    for_each_reportable_atom(atom_netlist, [&](const CDB_ATOM_NODE *atom) {
        // The direction of the pin is not considered, so the three tables get the same location
        // columns even if one of them has fewer needs.
        if (atom->get_location_index() == -1 || !rpt_pin_is_reportable_pin(atom, cut_io))
            return;
        const std::vector<int> loc_enums = location_enums_of(device, atom->get_location_index());
        // The comparison keeps the first of several equals. Pins with 3, 3 and 4 enums leave the
        // columns of the third; a pin with an empty list changes nothing.
        if (loc_enums.size() <= columns.size())
            return;
        if (!columns.empty())
        {
            const CDB_ATOM_OTERM *oterm = atom->get_preferred_oterm();
            RPT_ASSERT(oterm != NULL);
            const HDB_INSTANCE_NAME *oterm_name = oterm->get_instance_name();
            rpt_debug_printf_level2("Created: (%d) columns, Found atom(%s) with requiring (%d) columns",
                                    static_cast<int>(columns.size()),
                                    (oterm_name != nullptr ? oterm_name->get_short_hpath() : atom->get_hpath()).c_str(),
                                    static_cast<int>(loc_enums.size()));
        }
        // Checked before the list is adopted, so that an invalid enum is not looked up later as a
        // column title.
        for (int loc_enum : loc_enums)
            RPT_ASSERT(loc_enum != DEV_LOCATION_INVALID);
        columns = loc_enums;
    });
    for (int loc_enum : columns)
    {
        const DEV_DATA_ITEMS *desc = device->get_basic_info()->get_location_desc(loc_enum);
        // An enum without a description still gets a title built from its number, because leaving
        // it out would make the returned count wrong.
        header.push_back(desc != nullptr && desc->is_valid_string_enum(2)
                             ? desc->get_string_data(2)
                             : "DEV_LOCATION_ENUM(" + std::to_string(loc_enum) + ")");
    }
    int count = static_cast<int>(columns.size());
    // The debug column is added only beside real location columns. The count includes it, and the
    // cell function relies on that when it pads.
    if (count != 0 && rpt_pin_table_display_debug_location())
    {
        header.push_back(RDB_DEBUG_PIN_LOCATION);
        ++count;
    }
    return count;
}

// Adds the cells for one pin and returns how many, which the caller compares with count. count
// must be the value returned by rpt_pin_add_location_headers, and the debug setting must not
// change in between.
int rpt_pin_add_location_cells(const CDB_ATOM_NODE *atom, std::vector<std::string> &row, int count)
{
    if (count == 0)
        return 0;
    // An unplaced pin has no location to take apart, so all its cells, the debug one included, get
    // the placeholder.
    if (atom->get_location_index() == -1)
    {
        row.insert(row.end(), count, RDB_NONE);
        return count;
    }
    const DEV_DEVICE *dev_device = DMGR_UTILITY::get_current_device();
    RPT_ASSERT(dev_device != NULL);
    const DEV_DIE_INFO *die_info = dev_device->get_die_info();
    RPT_ASSERT(die_info != NULL);
    const DEV_BASIC_INFO *basic_info = dev_device->get_basic_info();
    RPT_ASSERT(basic_info != NULL);
    const int32_t gid = atom->get_location_index();
    const std::string name = die_info->get_location_name(gid);
    const DEV_LOCATION location = die_info->get_location(name, true);
    const std::vector<int> loc_enums = location_enums_of(dev_device, gid);
    int added = 0;
    for (int loc_enum : loc_enums)
    {
        RPT_ASSERT(loc_enum != DEV_LOCATION_INVALID);
        // The element may list an enum for which this location has no value; the placeholder then
        // holds the place so that later values stay in their columns.
        row.push_back(location.has(loc_enum) ? std::to_string(location.get(loc_enum)) : std::string(RDB_NONE));
        ++added;
    }
    const bool debug = rpt_pin_table_display_debug_location();
    // Pads a pin whose element has fewer enums than the header has columns, keeping the last place
    // free for the debug cell. With count 5, debug on and 3 enums, one placeholder is added and
    // the debug text is the fifth cell.
    for (const int target = debug ? count - 1 : count; added < target; ++added)
        row.push_back(RDB_NONE);
    if (debug)
    {
        if (loc_enums.empty())
        {
            row.push_back(RDB_NONE);
        }
        else
        {
            // The debug cell reads the location in its other form, with the flag off, so its
            // numbers may differ from those in the columns.
            const DEV_LOCATION raw = die_info->get_location(name, false);
            std::string cell = "GID(" + std::to_string(gid) + ") = ";
            for (size_t i = 0; i < loc_enums.size(); ++i)
            {
                // The parts are joined by underscores, and an enum without a value shows its name
                // alone. The text starts with the global id, such as "GID(17) = ".
                cell += (i == 0 ? "" : "_") + dstr_get_debug_string(static_cast<DEV_LOCATION_ENUM>(loc_enums[i]));
                if (raw.has(loc_enums[i]))
                    cell += std::to_string(raw.get(loc_enums[i]));
            }
            row.push_back(cell);
        }
        ++added;
    }
    return added;
}

// ---- the three tables

RDB_OBJECT *RPT_COLLECTOR::collect_input_pins() { return collect_pin_table(CDB_ATOM_BIT_INPUT_PIN); }
RDB_OBJECT *RPT_COLLECTOR::collect_output_pins() { return collect_pin_table(CDB_ATOM_BIT_OUTPUT_PIN); }
RDB_OBJECT *RPT_COLLECTOR::collect_bidir_pins() { return collect_pin_table(CDB_ATOM_BIT_BIDIR_PIN); }

// Works in three steps: choose the columns the device needs, write the header from them, then
// write one row for each matching pin from the same list. As header and rows share that list, a
// column can be added or dropped in one place.
RDB_OBJECT *RPT_COLLECTOR::collect_pin_table(int direction_bit)
{
    const TABLE_KIND &kind = *std::find_if(std::begin(s_table_kinds), std::end(s_table_kinds),
                                           [direction_bit](const TABLE_KIND &k) { return k.bit == direction_bit; });
    const bool input_table = direction_bit == CDB_ATOM_BIT_INPUT_PIN;
    // The input table may be built without pad information, while the other two insist on it.
    const DEV_PAD_INFO *pad_info = m_dev_device != nullptr ? m_dev_device->get_pad_info() : nullptr;
    if (!input_table)
        RPT_ASSERT(pad_info!=0);
    RPT_IO_UTIL util(CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 0));
    std::unordered_map<std::string, std::string> terminations;
    // Built once and only for the input table, because the cell that reads it is in no other
    // column list.
    if (input_table)
        build_termination_map(terminations, util.get());

    // Held by a unique_ptr until the end, so that the table is freed if an exception leaves the
    // method on the way.
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(kind.name));
    RPT_ASSERT(table_object != NULL);

    // Asked once for each column while the header is built, not for each pin, so a device test
    // costs the same however many pins there are.
    auto holds = [&](COND cond) {
        switch (cond)
        {
        case COND::ALWAYS:
            return true;
        case COND::MIGRATION:
            return is_migration_pin_id_reported() && migration_targets_share_pin_frame();
        case COND::SLEW:
            // The column is hidden only when the pad information defines the item and says false;
            // missing information or a missing item keeps it.
            return pad_info == nullptr || !pad_info->is_valid_bool_enum(5) || pad_info->get_bool_data(5);
        case COND::PAD_FEATURE_15:
            return rpt_device_supports_pad_feature(m_dev_device, 15);
        case COND::PAD_FEATURE_16:
            return rpt_device_supports_pad_feature(m_dev_device, 16);
        case COND::TCB:
            return rpt_device_has_termination_control_block(m_dev_device);
        case COND::NO_TCB:
            return !rpt_device_has_termination_control_block(m_dev_device);
        case COND::TCB_AND_FEATURE_15:
            return rpt_device_has_termination_control_block(m_dev_device) &&
                   rpt_device_supports_pad_feature(m_dev_device, 15);
        case COND::TCB_AND_FEATURE_16:
            return rpt_device_has_termination_control_block(m_dev_device) &&
                   rpt_device_supports_pad_feature(m_dev_device, 16);
        case COND::IO_STANDARD_DATA_17:
            return rpt_pad_info_has_io_standard_data(pad_info, 17);
        case COND::IO_STANDARD_DATA_18:
            return rpt_pad_info_has_io_standard_data(pad_info, 18);
        case COND::DUTY_CYCLE_DELAY:
            return acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(1089), m_user_device_family);
        case COND::DUTY_CYCLE_CONTROL:
            // The configuration switch can force the column on for a family that the setting does
            // not cover; it is off by default.
            return acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(988), m_user_device_family) ||
                   cfg_is_on("enable_output_duty_cycle_control_report", false);
        case COND::LOAD:
            return !SIN_VALUE_UTILS::is_advanced_io_analysis_enabled(0, 0, 0, 0);
        }
        return false;
    };
    std::vector<const COLUMN *> columns;
    std::vector<std::string> header;
    int location_count = 0;
    for (size_t i = 0; i < kind.count; ++i)
    {
        const COLUMN &c = kind.columns[i];
        // A flag of 0 means that none is required. The flag is tested first, so the condition of a
        // column ruled out by its flag is not evaluated.
        if ((c.flag != 0 && !device_has_basic_info_flag(c.flag)) || !holds(c.cond))
            continue;
        // The pointers stay valid because they refer to the static column arrays.
        columns.push_back(&c);
        // The location entry stays in the column list even when it yields no titles; with a count
        // of 0 its cell adds nothing, so the widths still match.
        if (c.cell == CELL::LOCATIONS)
            location_count = rpt_pin_add_location_headers(m_atom_netlist, header, util.get());
        else if (c.cell == CELL::SLEW)
            header.push_back(rpt_pad_info_has_io_standard_data(pad_info, 11) ? RDB_TBLHDR_SLEW_RATE
                                                                             : RDB_TBLHDR_SLOW_SLEW_RATE);
        else
            header.push_back(c.header);
    }
    table_object->add_row(rpt_make_string_row(header));

    RPT_ASSERT(m_atom_netlist != NULL);
    const CUT_ATOM_IO *cut_io = util.get();
    for_each_reportable_atom(m_atom_netlist, [&](const CDB_ATOM_NODE *atom) {
        RPT_ASSERT(atom != NULL);
        // Pins of kind 1 get a row even when the utility excludes them from the report.
        // get_output_enable_source_and_group uses the same test, so a pin accepted here is not
        // turned away there.
        if (!atom->is_pin() || !(rpt_pin_is_reportable_pin(atom, cut_io) || cut_io->is_pin_kind(atom, 1)) ||
            !atom->test_bit(direction_bit))
            return;
        std::vector<std::string> row;
        std::string oe_source, oe_group;
        bool oe_known = false;
        // The source and the group come out of one netlist trace, so it is run at the first of the
        // two cells and its results are kept for the second. The variables are local to the row,
        // which keeps one pin's results from reaching the next.
        auto oe = [&](bool source) {
            if (!oe_known)
                get_output_enable_source_and_group(atom, oe_source, oe_group);
            oe_known = true;
            return source ? oe_source : oe_group;
        };
        for (const COLUMN *c : columns)
        {
            switch (c->cell)
            {
            case CELL::NAME: row.push_back(CUT_RPT_UTILITY::get_atom_name(atom)); break;
            case CELL::PIN_ID: row.push_back(CUT_RPT_UTILITY::get_atom_location_name(atom, false, false)); break;
            case CELL::BANK: row.push_back(rpt_pin_io_bank_name(pad_info, atom)); break;
            case CELL::MIGRATION_PIN_ID: row.push_back(get_migration_pin_id(atom)); break;
            case CELL::LOCATIONS:
            {
                const int col_created = location_count;
                const int col_added = rpt_pin_add_location_cells(atom, row, location_count);
                // A mismatch would shift every later cell of this row under the wrong title, so it
                // is caught here and not left to be seen in the report.
                if (col_created != 0)
                    RPT_ASSERT(col_created == col_added);
                break;
            }
            case CELL::COMBINATIONAL_FANOUT: row.push_back(rpt_pin_combinational_fanout(atom)); break;
            case CELL::REGISTERED_FANOUT: row.push_back(rpt_pin_registered_fanout(atom)); break;
            case CELL::GLOBAL: row.push_back(global_cell(this, atom)); break;
            case CELL::INPUT_REG: row.push_back(rpt_pin_input_register(atom, m_base_device_family, cut_io)); break;
            case CELL::OUTPUT_REG: row.push_back(rpt_pin_output_register(atom, cut_io)); break;
            case CELL::OE_REG: row.push_back(rpt_pin_oe_register(atom, cut_io)); break;
            case CELL::POWERS_UP: row.push_back(rpt_pin_powers_up(atom, cut_io)); break;
            case CELL::SLEW: row.push_back(rpt_pin_slew_rate(atom)); break;
            case CELL::PCI_IO: row.push_back(rpt_pin_pci_io(atom)); break;
            case CELL::OPEN_DRAIN: row.push_back(rpt_pin_open_drain(atom)); break;
            case CELL::TRI_PRIMITIVE: row.push_back(rpt_pin_tri_primitive(atom)); break;
            case CELL::BUS_HOLD: row.push_back(rpt_pin_bus_hold(atom, cut_io)); break;
            case CELL::WEAK_PULL_UP: row.push_back(rpt_pin_weak_pull_up(atom, cut_io)); break;
            case CELL::TURBO: row.push_back(rpt_pin_turbo_bit(atom)); break;
            case CELL::IO_STANDARD: row.push_back(rpt_get_pin_io_standard_name(atom)); break;
            case CELL::CURRENT_STRENGTH: row.push_back(rpt_pin_current_strength(atom, cut_io)); break;
            case CELL::INPUT_TERMINATION_MAP: row.push_back(input_termination_cell(atom, terminations, cut_io)); break;
            case CELL::INPUT_SIDE_OCT: row.push_back(rpt_pin_oct_termination(atom, cut_io, true)); break;
            case CELL::OUTPUT_SIDE_OCT: row.push_back(rpt_pin_oct_termination(atom, cut_io, false)); break;
            case CELL::TERMINATION_CONTROL_BLOCK:
                row.push_back(rpt_pin_termination_control_block(atom, m_base_device_family == 50));
                break;
            case CELL::IO_BYPASS_OUT: row.push_back(rpt_pin_io_bypass_out(atom)); break;
            case CELL::PRE_EMPHASIS: row.push_back(rpt_pin_pre_emphasis(atom)); break;
            case CELL::DIFFERENTIAL_VOLTAGE: row.push_back(rpt_pin_differential_voltage(atom)); break;
            case CELL::DUTY_CYCLE_DELAY: row.push_back(rpt_pin_duty_cycle_delay(atom, cut_io)); break;
            case CELL::DUTY_CYCLE_CONTROL: row.push_back(rpt_pin_duty_cycle_control(atom, cut_io)); break;
            case CELL::LOCATION_ASSIGNED_BY: row.push_back(location_assigned_by(atom)); break;
            case CELL::LOAD: row.push_back(rpt_pin_output_load(atom)); break;
            case CELL::OE_SOURCE: row.push_back(oe(true)); break;
            case CELL::OE_GROUP: row.push_back(oe(false)); break;
            }
        }
        table_object->add_row(rpt_make_string_row(row));
    });
    // cut_io points into util, so it may be released only after the walk; sorting needs the
    // finished rows alone.
    util.reset();
    // The netlist order is not meaningful to a reader, so the rows are ordered by pin name once
    // all of them are present.
    rpt_sort_table_rows_by_column(table_object.get(), RDB_TBLHDR_PIN_NAME);
    // Ownership passes to the caller here.
    return table_object.release();
}

// ---- delay chains

namespace
{
// A device's basic-info bool item names the delay chains it offers.
struct CHAIN_IDS
{
    int item;
    // A row with a single id leaves the second at 0 through aggregate initialisation, and 0 is
    // skipped when the ids are read.
    int ids[2];
};

// The order of the rows is the order of the report's columns, because header and cells both take
// their ids from get_delay_chain_data_ids. For items 28, 29 and 158 that method decides which ids
// apply, so changing them here alone has no effect.
const CHAIN_IDS s_delay_chain_ids[] = {
    {28, {12, 13}},  {29, {294, 296}}, {34, {14}},   {35, {16}},   {37, {17}},   {38, {18}},   {39, {19}},
    {80, {144}},     {133, {300}},     {81, {145}},  {82, {146, 147}}, {158, {446, 447}}, {159, {430}},
    {160, {431}},    {161, {448}},     {162, {449}}, {83, {148}},  {84, {149}},  {134, {304}}, {85, {150}},
    {86, {151}},     {87, {152}},      {135, {305}}, {88, {153}},  {136, {301}}, {131, {298}}, {132, {299}},
    {137, {303}},    {89, {154}},      {90, {155}},  {91, {156}},  {138, {302}}, {92, {157}},  {93, {158}},
};

struct NAMED_ID
{
    int id;
    const char *header;
};

// Not every id listed above has a title here; 294 and 446, for example, do not. Such ids are shown
// by their enum name.
const NAMED_ID s_data_headers[] = {
    {12, RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_CORE_0},  {13, RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_CORE_1},
    {14, RDB_TBLE_HDR_DELAY_CHAIN_TCO},            {15, RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_INPUT_REG},
    {16, RDB_TBLE_HDR_DELAY_CHAIN_TCOE},           {17, RDB_TBLE_HDR_DELAY_CHAIN_DQS_LOCAL_CLOCK},
    {18, RDB_TBLE_HDR_DELAY_CHAIN_NDQS_LOCAL_CLOCK}, {19, RDB_TBLE_HDR_DELAY_CHAIN_DQSOUT},
    {144, RDB_TBLE_HDR_DELAY_CHAIN_T1},            {145, RDB_TBLE_HDR_DELAY_CHAIN_T2},
    {146, RDB_TBLE_HDR_DELAY_CHAIN_T3_0},          {147, RDB_TBLE_HDR_DELAY_CHAIN_T3_1},
    {148, RDB_TBLE_HDR_DELAY_CHAIN_T4},            {149, RDB_TBLE_HDR_DELAY_CHAIN_T7},
    {150, RDB_TBLE_HDR_DELAY_CHAIN_T8_0},          {151, RDB_TBLE_HDR_DELAY_CHAIN_T8_1},
    {152, RDB_TBLE_HDR_DELAY_CHAIN_T9},            {153, RDB_TBLE_HDR_DELAY_CHAIN_T10},
    {154, RDB_TBLE_HDR_DELAY_CHAIN_T9_OCT},        {155, RDB_TBLE_HDR_DELAY_CHAIN_T10_OCT},
    {156, RDB_TBLE_HDR_DELAY_CHAIN_T11},           {157, RDB_TBLE_HDR_DELAY_CHAIN_T11_0},
    {158, RDB_TBLE_HDR_DELAY_CHAIN_T11_1},         {298, RDB_TBLE_HDR_DELAY_CHAIN_T9_OE},
    {299, RDB_TBLE_HDR_DELAY_CHAIN_T10_OE},
};

// Legacy chain types by basic-info bool item, with their column titles.
const NAMED_ID s_legacy_types[] = {
    {8, RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_CORE_0},     {6, RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_INPUT_REG},
    {7, RDB_TBLE_HDR_DELAY_CHAIN_CORE_TO_OUTPUT_REG}, {4, RDB_TBLE_HDR_DELAY_CHAIN_CE_TO_OE_REG},
    {3, RDB_TBLE_HDR_DELAY_CHAIN_CE_TO_OUTPUT_REG},  {2, RDB_TBLE_HDR_DELAY_CHAIN_CE_TO_INPUT_REG},
    {5, RDB_TBLE_HDR_DELAY_CHAIN_TCO},               {9, RDB_TBLE_HDR_DELAY_CHAIN_TCOE},
    {10, RDB_TBLE_HDR_DELAY_CHAIN_FALLINGEDGE_OE},
};
// The position in the list above is tied to the item number: entry i belongs to item 28 + i, so
// type 8 belongs to item 28, type 6 to item 29 and type 10, at index 8, to item 36. Reordering or
// inserting entries would attach types to the wrong items.
constexpr int s_first_legacy_item = 28;

const DEV_BASIC_INFO *current_basic_info()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    RPT_ASSERT(device != 0);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    RPT_ASSERT(basic_info != 0);
    return basic_info;
}

// The item must be known to the device before its value is read; an unknown item counts as off.
bool item_on(const DEV_BASIC_INFO *info, int item) { return info->is_valid_bool_enum(item) && info->get_bool_data(item); }

std::string pin_type_text(const CDB_ATOM_NODE *pin)
{
    // Tested first, so that a pin which also answers to one of the other directions is still
    // reported as bidirectional.
    if (pin->is_bidir_pin())
        return RDB_BIDIR_PIN;
    if (pin->is_input_pin())
        return RDB_INPUT_PIN;
    if (pin->is_output_pin())
        return RDB_OUTPUT_PIN;
    return "Unknown";
}
} // namespace

// Appends to ids without clearing it, so callers start with an empty list. The result depends on
// the device and configuration and not on a pin, which lets the header and all rows use it alike.
void RPT_COLLECTOR::get_delay_chain_data_ids(std::vector<int> &ids) const
{
    const DEV_BASIC_INFO *basic_info = current_basic_info();
    for (const CHAIN_IDS &chain : s_delay_chain_ids)
    {
        if (!item_on(basic_info, chain.item))
            continue;
        switch (chain.item)
        {
        case 28:
            ids.push_back(12);
            // The second pad-to-core chain gets a column only on devices that ask for the extra
            // pin column.
            if (m_device_info->pin_extra_column)
                ids.push_back(13);
            break;
        case 29:
            // Item 119 tells whether the input register delay is split in two: if so ids 294 and
            // 296 replace the single id 15.
            if (item_on(basic_info, 119))
                ids.insert(ids.end(), {294, 296});
            else
                ids.push_back(15);
            break;
        case 158:
            ids.push_back(446);
            // The second chain is reported only when the configuration switch is set; it is off by
            // default.
            if (cfg_is_on("ENABLE_DUAL_PAD_TO_CORE_DELAY_CHAIN", false))
                ids.push_back(447);
            break;
        default:
            for (int id : chain.ids)
            {
                // Zero is the filler of rows with one id and must not become a column.
                if (id != 0)
                    ids.push_back(id);
            }
        }
    }
}

void rpt_get_legacy_delay_chain_types(std::vector<int> &types)
{
    const DEV_BASIC_INFO *basic_info = current_basic_info();
    for (size_t i = 0; i < std::size(s_legacy_types); ++i)
    {
        // Turns the position in the list into the item number. With items 28 and 30 on, the types
        // 8 and 7 are appended, in that order.
        if (item_on(basic_info, s_first_legacy_item + static_cast<int>(i)))
            types.push_back(s_legacy_types[i].id);
    }
}

bool rpt_device_reports_delay_chain_data()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // This one item chooses between the two ways of storing delay chains, by data id or by legacy
    // type. Header, rows and the fan-out table all ask here, so they agree on the way.
    return device != nullptr && device->get_basic_info() != nullptr && item_on(device->get_basic_info(), 51);
}

// Maps a pad-to-core chain to the data id that holds its setting. Index 1 gives 13 without the
// flag, and with it 447 on a device that defines item 158 or 147 on one that does not.
uint32_t rpt_pad_to_core_data_id(int chain_index, bool flag)
{
    // Two chains have data ids. Any other index gets the "no value" marker, which must not be used
    // to read a setting.
    if (chain_index != 0 && chain_index != 1)
        return CGA_UINT_NONE;
    if (!flag)
        return chain_index == 0 ? 12 : 13;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const bool dual = device != nullptr && device->get_basic_info()->is_valid_bool_enum(158);
    return static_cast<uint32_t>(chain_index + (dual ? 446 : 146));
}

uint32_t rpt_get_atom_uint_data(const CDB_ATOM_NODE *atom, uint32_t data_id, DEV_FAMILY_ENUM family)
{
    // The interface is fetched only after it has been initialised for the family, since the read
    // goes through whichever interface is current.
    cga_init_for(family);
    return cga_current_interface()->get_uint_data(atom, static_cast<int>(data_id));
}

std::string rpt_delay_chain_setting_text(int setting)
{
    static const char *const s_texts[] = {"OFF", "ON", "SMALL", "MEDIUM", "Default"};
    // The setting is the position in the list: 0 gives OFF and 4 gives Default, while -1 or 5 is
    // outside the range and gives "Illegal" instead of reading past the array.
    return setting >= 0 && setting < static_cast<int>(std::size(s_texts)) ? s_texts[setting] : "Illegal";
}

std::string rpt_delay_chain_data_header_name(int data_id)
{
    for (const NAMED_ID &n : s_data_headers)
    {
        if (n.id == data_id)
            return n.header;
    }
    // An id without a title keeps its column, labelled with the name of its enum value.
    return KTL_ENUM_TRANSLATOR<CGA_UINT_DATA_ENUM>::to_string(static_cast<CGA_UINT_DATA_ENUM>(data_id));
}

std::string rpt_legacy_delay_chain_header_name(int chain_type)
{
    for (const NAMED_ID &n : s_legacy_types)
    {
        if (n.id == chain_type)
            return n.header;
    }
    return RDB_NONE;
}

// Must produce its columns in the same order and number as add_delay_chain_row. The family is used
// only to check that the device data needed here is supported.
void RPT_COLLECTOR::add_delay_chain_header(std::vector<std::string> &header, DEV_FAMILY_ENUM family) const
{
    const bool have_dev_support = DEV_FAMILY_MANAGER::get().has_new_ddb_support(family);
    RPT_ASSERT(have_dev_support);
    if (rpt_device_reports_delay_chain_data())
    {
        std::vector<int> ids;
        get_delay_chain_data_ids(ids);
        // With nothing to report, even the name and type titles are left out and the header stays
        // empty.
        if (ids.empty())
            return;
        header.insert(header.end(), {RDB_TBLE_HDR_NAME, RDB_TBLE_HDR_PIN_TYPE});
        for (int id : ids)
            header.push_back(rpt_delay_chain_data_header_name(id));
        return;
    }
    std::vector<int> types;
    rpt_get_legacy_delay_chain_types(types);
    if (types.empty())
        return;
    header.insert(header.end(), {RDB_TBLE_HDR_NAME, RDB_TBLE_HDR_PIN_TYPE});
    for (int type : types)
    {
        header.push_back(rpt_legacy_delay_chain_header_name(type));
        // This legacy type describes two chains and so takes two columns; the row adds two cells
        // for it in each of its cases.
        if (type == RPT_LEGACY_CHAIN_PAD_TO_CORE)
            header.push_back(RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_CORE_1);
    }
}

void rpt_add_legacy_delay_chain_header(std::vector<std::string> &header, DEV_FAMILY_ENUM family)
{
    header.insert(header.end(), {RDB_TBLE_HDR_NAME, RDB_TBLE_HDR_PIN_TYPE});
    // The legacy layout has the name and the pin type, plus one delay column for these two
    // families. rpt_add_legacy_delay_chain_row makes the same family test.
    if (family == 42 || family == 44)
        header.push_back(RDB_TBLE_HDR_DELAY_CHAIN_PAD_TO_INPUT_REG);
}

void RPT_COLLECTOR::add_delay_chain_row(const CUT_ATOM_IO *cut_io, const CDB_ATOM_NODE *pin,
                                        std::vector<std::string> &row, DEV_FAMILY_ENUM) const
{
    RPT_ASSERT(cut_io != NULL);
    std::vector<int> ids, types;
    get_delay_chain_data_ids(ids);
    rpt_get_legacy_delay_chain_types(types);
    // Leaves the row empty, which collect_delay_chain takes as a sign to add no row.
    if (ids.empty() && types.empty())
        return;
    row.push_back(CUT_RPT_UTILITY::get_atom_name(pin));
    row.push_back(pin_type_text(pin));
    if (rpt_device_reports_delay_chain_data())
    {
        // The ids come in the header's order. A pin without a setting for one of them still gets a
        // placeholder, so the later cells stay under their titles.
        for (int id : ids)
            row.push_back(cut_io->has_delay_chain_data_setting(pin, id) ? cut_io->get_delay_chain_setting_text(pin, id)
                                                                        : std::string(RDB_NONE));
        return;
    }
    for (int type : types)
    {
        if (!cut_io->has_legacy_delay_chain_setting(pin, type))
        {
            row.push_back(RDB_NONE);
            // The placeholder is doubled because the pad-to-core type has two columns.
            if (type == RPT_LEGACY_CHAIN_PAD_TO_CORE)
                row.push_back(RDB_NONE);
        }
        else if (type == RPT_LEGACY_CHAIN_PAD_TO_CORE)
        {
            // The pad-to-core setting belongs to an output terminal of the pin, so that terminal
            // is required here; the other legacy types are read with a null terminal.
            const CDB_ATOM_OTERM *oterm = pin->get_output_term_by_type(CDB_PORT_PAD_OUT, 0);
            RPT_ASSERT(oterm != 0);
            row.push_back(rpt_delay_chain_setting_text(pin->get_delay_chain_setting(type, oterm, 0)));
            // With exactly one chain in use, the second column gets the placeholder, not the
            // setting stored for an unused chain.
            row.push_back(cut_io->get_number_of_delay_chains_in_use(pin, type) == 1
                              ? std::string(RDB_NONE)
                              : rpt_delay_chain_setting_text(pin->get_delay_chain_setting(type, oterm, 1)));
        }
        else
        {
            row.push_back(rpt_delay_chain_setting_text(pin->get_delay_chain_setting(type, nullptr, 0)));
        }
    }
}

void rpt_add_legacy_delay_chain_row(const CDB_ATOM_NODE *pin, std::vector<std::string> &row, DEV_FAMILY_ENUM family)
{
    row.push_back(CUT_RPT_UTILITY::get_atom_name(pin));
    row.push_back(pin_type_text(pin));
    if (family != 42 && family != 44)
        return;
    const CDB_ATOM_OTERM *oterm = pin->get_output_term_by_type(CDB_PORT_BUFFER_OUT, 0);
    // A pin of these families without a buffer output has no setting to read and is shown as "ON".
    row.push_back(oterm != nullptr ? rpt_delay_chain_setting_text(pin->get_delay_chain_setting(6, oterm, 0)) : "ON");
}

RDB_OBJECT *RPT_COLLECTOR::collect_delay_chain()
{
    const DEV_FAMILY_ENUM family = m_user_device_family;
    const bool new_ddb = DEV_FAMILY_MANAGER::get().has_new_ddb_support(family);
    // util stays null when the library offers no pin utility for the base family, so the walk has
    // to test it before each use.
    RPT_IO_UTIL util(CUT_ATOM_IO::is_available(m_base_device_family)
                     ? CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 1)
                     : nullptr);
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(RDB_DELAY_CHAIN_TABLE_NAME));
    RPT_ASSERT(table_object != NULL);
    std::vector<std::string> header;
    if (new_ddb)
        add_delay_chain_header(header, family);
    else
        rpt_add_legacy_delay_chain_header(header, family);
    table_object->add_row(rpt_make_string_row(header));
    // For these families the table consists of its header alone.
    if (family == 41 || family == 43 || family == 45)
        return table_object.release();
    RPT_ASSERT(m_atom_netlist != NULL);
    for_each_reportable_atom(m_atom_netlist, [&](const CDB_ATOM_NODE *cur_atom) {
        RPT_ASSERT(cur_atom != 0);
        if (!cur_atom->is_pin())
            return;
        std::vector<std::string> row;
        if (!new_ddb || !util)
            rpt_add_legacy_delay_chain_row(cur_atom, row, family);
        else if (rpt_pin_is_reportable_pin(cur_atom, util.get()) && !util->is_pin_kind(cur_atom, 2))
            add_delay_chain_row(util.get(), cur_atom, row, family);
        // Without this test, each pin skipped above would show up as a blank line.
        if (!row.empty())
            table_object->add_row(rpt_make_string_row(row));
    });
    return table_object.release();
}

// Writes one heading row for each input or bidirectional pin that has a source terminal, followed
// by an indented row for each of its loads that uses a pad-to-core delay chain.
RDB_OBJECT *RPT_COLLECTOR::collect_pad_to_core_fanout()
{
    RPT_ASSERT(m_dev_device != 0);
    const DEV_FAMILY_ENUM family = m_user_device_family;
    const DEV_BASIC_INFO *basic_info = m_dev_device->get_basic_info();
    // Null, not an empty table, tells the caller that there is nothing to report. With a single
    // chain all loads would share one setting, so the table needs more than one.
    if (!item_on(basic_info, 53) || CUT_ATOM_IO::get_max_pad_to_core_delay_chains(family) <= 1)
        return nullptr;
    RPT_IO_UTIL util(CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 0));
    const CUT_ATOM_IO *cut_io = util.get();
    RPT_ASSERT(cut_io != 0);
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(RDB_PAD_TO_CORE_FANOUT_TABLE_NAME));
    RPT_ASSERT(table_object != NULL);
    table_object->add_row(rpt_make_string_row({RDB_SOURCE_NAME_SLASH_FANOUT, RDB_PAD_TO_CORE_INDEX, RDB_SETTING}));
    const bool dual_ids = item_on(basic_info, 114);
    const bool reports_data = rpt_device_reports_delay_chain_data();
    RPT_ASSERT(m_atom_netlist != NULL);
    for_each_reportable_atom(m_atom_netlist, [&](const CDB_ATOM_NODE *cur_atom) {
        RPT_ASSERT(cur_atom != 0);
        if (!cur_atom->is_pin() || !(cur_atom->is_bidir_pin() || cur_atom->is_input_pin()) ||
            !rpt_pin_is_reportable_pin(cur_atom, cut_io))
            return;
        const CDB_ATOM_NODE *source = cur_atom;
        int port = CDB_PORT_PAD_OUT;
        // The loads hang on a different terminal depending on the atom: on the input buffer's
        // output for an I/O pad, on the DQS output for a DQS pin of family 70, and on the pad
        // output otherwise.
        if (cur_atom->is_io_pad())
        {
            source = CUT_ATOM_IO::get_input_buffer(cur_atom);
            port = CDB_PORT_IBUF_OUT;
        }
        else if (family == 70 && cur_atom->type_has_output_port(RPT_PORT_DQS_OUT) && CUT_UTIL::is_dqs(cur_atom))
        {
            port = RPT_PORT_DQS_OUT;
        }
        const CDB_ATOM_OTERM *oterm = source != nullptr ? source->get_output_term_by_type(port, 0) : nullptr;
        // A pad without an input buffer, or an atom without the chosen terminal, is left out
        // completely, heading included.
        if (oterm == nullptr)
            return;
        // The heading is written before the loads are examined, so a pin whose loads use no delay
        // chain still appears, by itself. Blanks fill its other two cells to keep the row three
        // columns wide.
        table_object->add_row(rpt_make_string_row({short_hpath(cur_atom), " ", " "}));
        for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
        {
            if (!iterm->use_delay_chain(RPT_LEGACY_CHAIN_PAD_TO_CORE))
                continue;
            const int index = iterm->get_delay_chain_index(RPT_LEGACY_CHAIN_PAD_TO_CORE);
            std::string setting;
            // Legacy devices keep the setting on the load's terminal and show it as a word.
            // Devices with data ids keep it on the pin and show it as a number, so two loads with
            // the same index show the same value.
            if (!reports_data)
                setting = rpt_delay_chain_setting_text(iterm->get_delay_chain(RPT_LEGACY_CHAIN_PAD_TO_CORE));
            else if (index == 0 || index == 1)
                setting = std::to_string(
                    rpt_get_atom_uint_data(cur_atom, rpt_pad_to_core_data_id(index, dual_ids), family));
            else
                setting = RDB_NONE; // only the first two pad-to-core chains have a data id
            table_object->add_row(rpt_make_string_row(
                {"     - " + short_hpath(iterm->get_atom()), std::to_string(index), setting}));
        }
    });
    return table_object.release();
}
