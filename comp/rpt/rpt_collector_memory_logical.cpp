// The logical-memories panel: one row per logical RAM, merged from the RAM
// atoms that implement it, in byte order of the logical RAM names.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_names.h"
#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "cmp_facade.h"
#include "fieldstore/fieldstore.h"
#include "fieldstore/idb_instance_data.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "netlistcore/netlistcore_regs.h"
#include "partcatalog/dev_device.h"
#include "ramestimator/ramestimator.h"
#include "reportstore/rdb_table.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "siteplaces/siteplaces.h"
#include "switchreader/switchreader.h"
#include "templatekit/ktl_bool_vector.h"
#include "trialharness/trialharness.h"

namespace
{
// The values here come from separate code lists: RAM mode flags, output roles, input port types
// and one atom type. Equal numbers are therefore unrelated. 11 appears three times, once passed to
// ram_mode_is, once to is_used_as and once compared with get_atom_type. Pass each constant only to
// the kind of query it was made for.
enum : int
{
    RPT_RAM_FLAG_OUTPUT_REGISTERED = 9,
    RPT_RAM_FLAG_INPUT_REGISTERED = 11,
    RPT_RAM_FLAG_RDW_OLD_DATA = 56,
    RPT_RAM_FLAG_RDW_NEW_DATA = 77,
    RPT_RAM_FLAG_RDW_NEW_DATA_NBE_READ = 78,
    RPT_RAM_FLAG_ECC = 82,
    RPT_RAM_OUTPUT_EXTRA = 11,
    RPT_RAM_OUTPUT_EXTRA2 = 513,
    RPT_RAM_CLOCK0_PORT = 35,
    RPT_RAM_CLOCK1_PORT = 36,
    RPT_RAM_ATOM_TYPE_CODE_11 = 11,
};

// The element codes are used in two ways. Some are looked up in the device to decide whether a
// column exists, and some are matched against an atom's location element to decide which block
// counter goes up. For the "other" blocks these are two different codes: 259 is used for the
// column and 202 for the placed atom.
constexpr int s_ram_element_type0 = 261;
constexpr int s_ram_element_type1 = 262;
constexpr int s_ram_element_type1_alt = 25;
constexpr int s_ram_element_type2 = 263;
constexpr int s_ram_element_other = 202;
constexpr int s_ram_element_other_column = 259;
constexpr int s_ram_element_lutram = 648;

// One logical RAM as the table shows it. The first atom output that names the RAM creates the row
// and fixes its text settings. Later outputs and atoms only add locations and block counts, fill
// in port shapes still missing, and widen the implementation ranges. A zero depth and width mean
// that the port has not been seen yet, and the cells then print RDB_NONE for it.
struct RPT_RAM_ROW
{
    // Repeats the key of the row in RPT_RAM_ROW_MAP. The two must stay equal, because
    // rpt_add_hram_rows compares this field with a slice's name to decide whether it may keep
    // using its current row.
    std::string name;
    std::string type;
    std::string mode;
    std::string clock_mode;
    std::string mif;
    std::string dcd_mode;
    std::string mixed_port_rdw;
    std::string porta_rdw;
    std::string portb_rdw;
    std::string ecc_mode;
    std::string ecc_pipeline_reg;
    std::string lutram_conversion;
    // Distinct placements in the order they were found; they are joined into the Location cell at
    // the end. An unplaced RAM has RDB_UNASSIGNED as its entry here, so that text takes part in
    // the duplicate check like a real location.
    std::vector<std::string> locations;
    // The subset of placements that came from LUTRAM atoms. It is kept apart so that
    // n_lutram_locations can be its size, and so that a placement is recognised even when the text
    // in locations differs from the atom's general location.
    std::vector<std::string> lutram_locations;
    int32_t n_type0_blocks = 0;
    int32_t n_type1_blocks = 0;
    int32_t n_type2_blocks = 0;
    int32_t n_other_blocks = 0;
    int32_t n_lutram_locations = 0;
    int32_t n_porta_width = 0;
    int32_t n_porta_depth = 0;
    int32_t n_portb_width = 0;
    int32_t n_portb_depth = 0;
    // First and last are inclusive addresses, so the depth shown is last - first + 1. A range of 0
    // to 1023 gives 1024. Merging slices only widens the range.
    int32_t n_implementation_porta_first = 0;
    int32_t n_implementation_porta_last = 0;
    int32_t n_implementation_portb_first = 0;
    int32_t n_implementation_portb_last = 0;
    // Logical bits, set when the row is created or, on the HRAM path, while still 0. The merge
    // functions leave it alone, so it reflects the port shapes known at that moment.
    int32_t n_size = 0;
    int32_t n_implementation_bits = 0;
    // One flag per implementation bit position, not a number. The width shown is the count of set
    // flags, so two slices that cover the same bit at different addresses add to the width once.
    KTL_BOOL_VECTOR n_implementation_porta_width;
    KTL_BOOL_VECTOR n_implementation_portb_width;
    unsigned registered = 0; // bits: A in, A out, B in, B out
};

// The rows of one collection, by logical RAM name in byte order.
using RPT_RAM_ROW_MAP = std::map<std::string, RPT_RAM_ROW>;

// The longest int, -2147483648, takes 11 characters plus the terminator, so 16 bytes are enough
// and snprintf does not cut the text.
std::string rpt_int_text(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

// A missing device or missing basic information counts as not having the element. The header can
// therefore be built before the collector has checked for a device: the block count columns drop
// out and the Type column, which asks for the absence of an element, stays.
bool rpt_device_has_element(const DEV_DEVICE *device, int element)
{
    const DEV_BASIC_INFO *info = device != nullptr ? device->get_basic_info() : nullptr;
    return info != nullptr && info->get_element_by_enum(element) != nullptr;
}

bool rpt_device_bool(const DEV_DEVICE *device, int item)
{
    const DEV_BASIC_INFO *info = device != nullptr ? device->get_basic_info() : nullptr;
    // Validity is tested before the value is read, and && stops at the first false, so
    // get_bool_data is not reached for an item the device does not define.
    return info != nullptr && info->is_valid_bool_enum(item) && info->get_bool_data(item);
}

// One column of the table: its header, whether the table has it, and the
// cell of a row.
struct RPT_RAM_COLUMN_CONTEXT
{
    int base_family;
    const DEV_DEVICE *device;
    bool uses_ram_util;
};
// Header and cell are kept in one entry so that they cannot drift apart: one shown test governs
// both. The header is a function and not a constant because some titles are built at run time from
// the device's element names. Lambdas used here must capture nothing, or they would not convert to
// these function pointers.
struct RPT_RAM_COLUMN
{
    std::string (*header)();
    bool (*shown)(const RPT_RAM_COLUMN_CONTEXT &);
    // The location text is passed in separately because the row holds a list; the caller joins it
    // once for the row and hands the result to each cell function.
    std::string (*cell)(const RPT_RAM_ROW &, const std::string &location);
};

// Turns a value that does not apply into RDB_NONE rather than a misleading 0. Callers pass the
// port's logical width as the condition, so a row with port B width 0 shows no port B depth, width
// or implementation figures.
std::string rpt_none_unless(bool shown, int value)
{
    return shown ? rpt_int_text(value) : std::string(RDB_NONE);
}

std::string rpt_yes_no(bool on)
{
    return on ? RDB_YES : RDB_NO;
}

bool rpt_always(const RPT_RAM_COLUMN_CONTEXT &)
{
    return true;
}
bool rpt_with_ram_util(const RPT_RAM_COLUMN_CONTEXT &c)
{
    return c.uses_ram_util;
}

// The order of the entries is the order of the columns. To add a column, add one entry; header and
// rows both walk this array and pick it up. The cell functions only format: they rely on the row
// being complete by the time they run.
const RPT_RAM_COLUMN s_ram_columns[] = {
    {[] { return std::string(RDB_TBLE_HDR_NAME); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.name; }},
    {[] { return std::string(RDB_TBLE_HDR_TYPE); },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return !rpt_device_has_element(c.device, s_ram_element_other_column); },
     [](const RPT_RAM_ROW &r, const std::string &) { return r.type; }},
    {[] { return std::string(RDB_TBLE_HDR_MODE); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.mode; }},
    {[] { return std::string(RDB_TBLE_HDR_CLOCK_MODE); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.clock_mode; }},
    {[] { return std::string(RDB_TBLE_HDR_PORTA_DEPTH); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_none_unless(r.n_porta_width != 0, r.n_porta_depth); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTA_WIDTH); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_none_unless(r.n_porta_width != 0, r.n_porta_width); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTB_DEPTH); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_none_unless(r.n_portb_width != 0, r.n_portb_depth); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTB_WIDTH); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_none_unless(r.n_portb_width != 0, r.n_portb_width); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTA_IS_REG_INPUT); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_yes_no((r.registered & 1u) != 0); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTA_IS_REG_OUTPUT); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_yes_no((r.registered & 2u) != 0); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTB_IS_REG_INPUT); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &)
     { return r.n_portb_width != 0 ? rpt_yes_no((r.registered & 4u) != 0) : std::string(RDB_NONE); }},
    {[] { return std::string(RDB_TBLE_HDR_PORTB_IS_REG_OUTPUT); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &)
     { return r.n_portb_width != 0 ? rpt_yes_no((r.registered & 8u) != 0) : std::string(RDB_NONE); }},
    {[] { return std::string(RDB_TBLE_HDR_SIZE); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_size); }},
    {[] { return std::string(RDB_TBLE_HDR_IMPL_PORTA_DEPTH); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) {
         // The range is inclusive at both ends, hence the + 1: addresses 512 to 1023 are 512
         // words.
         return rpt_none_unless(r.n_porta_width != 0,
                                r.n_implementation_porta_last - r.n_implementation_porta_first + 1);
     }},
    {[] { return std::string(RDB_TBLE_HDR_IMPL_PORTA_WIDTH); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) {
         // Counts the set positions, not the vector's length. The vector is sized to the logical
         // width, so its length would hide bits that no slice implements.
         return rpt_none_unless(r.n_porta_width != 0, static_cast<int>(r.n_implementation_porta_width.count()));
     }},
    {[] { return std::string(RDB_TBLE_HDR_IMPL_PORTB_DEPTH); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) {
         return rpt_none_unless(r.n_portb_width != 0,
                                r.n_implementation_portb_last - r.n_implementation_portb_first + 1);
     }},
    {[] { return std::string(RDB_TBLE_HDR_IMPL_PORTB_WIDTH); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) {
         return rpt_none_unless(r.n_portb_width != 0, static_cast<int>(r.n_implementation_portb_width.count()));
     }},
    {[] { return std::string(RDB_TBLE_HDR_IMPLEMENTATION_BITS); },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return c.uses_ram_util || c.base_family == 5; },
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_implementation_bits); }},
    {[] { return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_type0)) + "s"; },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return rpt_device_has_element(c.device, s_ram_element_type0); },
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_type0_blocks); }},
    {[] { return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_type1)) + "s"; },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return rpt_device_has_element(c.device, s_ram_element_type1); },
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_type1_blocks); }},
    {[] { return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_type2)) + "s"; },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return rpt_device_has_element(c.device, s_ram_element_type2); },
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_type2_blocks); }},
    {[] { return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_other_column)) + "s"; },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return rpt_device_has_element(c.device, s_ram_element_other_column); },
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_other_blocks); }},
    {[] { return std::string(RDB_RAM_LUTRAM_NAME) + "s"; },
     [](const RPT_RAM_COLUMN_CONTEXT &c) { return rpt_device_has_element(c.device, s_ram_element_lutram); },
     [](const RPT_RAM_ROW &r, const std::string &) { return rpt_int_text(r.n_lutram_locations); }},
    {[] { return std::string(RDB_TBLE_HDR_MIF); }, rpt_always,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.mif; }},
    {[] { return std::string(RDB_TBLE_HDR_LOCATION); }, rpt_always,
     [](const RPT_RAM_ROW &, const std::string &location) { return location; }},
    {[] { return std::string(RDB_TBLE_HDR_DCD_MODE); },
     [](const RPT_RAM_COLUMN_CONTEXT &c)
     { return rpt_device_bool(c.device, 122) || (tst_is_regtest_mode() && rpt_device_bool(c.device, 123)); },
     [](const RPT_RAM_ROW &r, const std::string &) { return r.dcd_mode; }},
    {[] { return std::string(RDB_TBLE_HDR_MIXED_RDW_MODE); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.mixed_port_rdw; }},
    {[] { return std::string(RDB_TBLE_HDR_PORTA_RDW_MODE); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.porta_rdw; }},
    {[] { return std::string(RDB_TBLE_HDR_PORTB_RDW_MODE); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.portb_rdw; }},
    {[] { return std::string(RDB_TBLE_HDR_ECC_MODE); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.ecc_mode; }},
    {[] { return std::string(RDB_TBLE_HDR_ECC_PIPELINE_REG); }, rpt_with_ram_util,
     [](const RPT_RAM_ROW &r, const std::string &) { return r.ecc_pipeline_reg; }},
    {[] { return std::string(RDB_TBLE_HDR_LUTRAM_CONVERSION_FAILURE_REASON); },
     [](const RPT_RAM_COLUMN_CONTEXT &) { return cfg_is_on("rpt_include_lutram_conversion_failure_reason", true); },
     [](const RPT_RAM_ROW &r, const std::string &) { return r.lutram_conversion; }},
};

// The columns depend on the base family and the device, while the collector builds the block RAM
// rows with the user family. Header and cells both get their context from here, so given the same
// arguments they choose the same columns.
RPT_RAM_COLUMN_CONTEXT rpt_ram_column_context(int base_family, const DEV_DEVICE *device)
{
    return {base_family, device, CUT_RAM_UTIL::family_uses_cut_ram_util(base_family)};
}

// Applies the same shown tests in the same order as rpt_ram_row_cells, which keeps each title
// above its own cells. Both must be called with the same family and device for one table.
std::vector<std::string> rpt_ram_table_header(int base_family, const DEV_DEVICE *device)
{
    const RPT_RAM_COLUMN_CONTEXT context = rpt_ram_column_context(base_family, device);
    std::vector<std::string> header;
    for (const RPT_RAM_COLUMN &column : s_ram_columns)
    {
        if (column.shown(context))
            header.push_back(column.header());
    }
    return header;
}

std::vector<std::string> rpt_ram_row_cells(const RPT_RAM_ROW &row, const std::string &location, int base_family,
                                           const DEV_DEVICE *device)
{
    const RPT_RAM_COLUMN_CONTEXT context = rpt_ram_column_context(base_family, device);
    std::vector<std::string> cells;
    for (const RPT_RAM_COLUMN &column : s_ram_columns)
    {
        if (column.shown(context))
            cells.push_back(column.cell(row, location));
    }
    return cells;
}

// Indexed by the failure code stored in the instance database, so the position of each text
// matters. Inserting or reordering entries would attach the wrong reason to a code.
const char *const s_lutram_failure_reasons[] = {
    "ACF Disabled",
    "Unsupported Depth",
    "Unsupported Port Usage",
    "Grounded Input Enables",
    "Read Enable Used",
    "Power Up Condition Mismatches",
    "Latch Type Behaviour",
    "Unsupported Mode",
    "Mixed Width",
    "Address Too Wide",
    "Byte Enable Too Wide",
    "Unregistered Data Out With Clear",
    "Clock Enable Usage on Port B",
    "Unsupported Mixed Feed Through Setting in Auto RLAB Conversion",
    "Single Port Clear on Unregistered Data Out",
    "Single Port Clock Enable Usage",
    "Single Port Feed Through Old Data",
    "Single Port Feed Through New Data with Unregistered Data Out",
    "Single Port Feed Through New Data with Clock 1",
    "Block Type Set to Block RAM",
    "Write Address with Clear",
    "Write Address Stall Used",
    "Read Address Using Clock 1 on Port B",
    "Clock 0 Not Global",
    "Port A Data In Tied Off",
    "ECC Used",
    "Size Too Big",
    "Clock Enable 0 is connected",
};

std::string rpt_lutram_failure_reason_text(int code)
{
    constexpr int count = static_cast<int>(sizeof s_lutram_failure_reasons / sizeof s_lutram_failure_reasons[0]);
    // With 28 texts the valid codes are 0 to 27. Code 8 gives "Mixed Width", while 28 or -1 gives
    // "Unknown" instead of reading outside the array.
    return code >= 0 && code < count ? s_lutram_failure_reasons[code] : "Unknown";
}

// Reports the block type set on the atom, not the one it was placed in; the block counters are
// filled from the target type, the placement or the estimator.
std::string rpt_ram_type_text(const CDB_ATOM_NODE *atom)
{
    switch (CUT_RAM_UTIL::get_block_type(atom))
    {
    case 0:
        return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_type0));
    case 1:
        return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_type1));
    case 2:
        return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_ram_element_type2));
    default:
        // Anything besides the three known types has to be AUTO. The assertion catches a new block
        // type that has been given no text here.
        RPT_ASSERT(CUT_RAM_UTIL::get_block_type(atom) == CDB_RAM_BLOCK_TYPE_AUTO);
        return RDB_RAM_BLKTYPE_AUTO;
    }
}

std::string rpt_ram_mode_text(const CDB_ATOM_NODE *atom)
{
    static const struct
    {
        CDB_RAM_FLAG_ENUM flag;
        const char *text;
    } modes[] = {{CDB_RAM_FLAG_SIMPLE_DUAL_PORT, RDB_RAM_MODE_SIMPLE_DUAL_PORT},
                 {CDB_RAM_FLAG_TRUE_DUAL_PORT, RDB_RAM_MODE_TRUE_DUAL_PORT},
                 {CDB_RAM_FLAG_ROM, RDB_RAM_MODE_ROM},
                 {CDB_RAM_FLAG_SINGLE_PORT, RDB_RAM_MODE_SINGLE_PORT},
                 {CDB_RAM_FLAG_QUAD_PORT, RDB_RAM_MODE_QUAD_PORT}};
    // The modes are tried in table order and the first match wins, so the order matters if an atom
    // answers to more than one flag. Only port A is asked; the mode is taken to hold for the whole
    // atom.
    for (const auto &m : modes)
    {
        if (CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, m.flag))
            return m.text;
    }
    return "I don't know";
}

// Counts distinct clock sources, not connected clock ports. If clock 0 and clock 1 are both driven
// by the same output, the list keeps one source and the RAM is reported as single clock; two
// different drivers make it dual clock.
std::string rpt_ram_clock_mode_text(const CDB_ATOM_NODE *atom)
{
    std::vector<const CDB_ATOM_OTERM *> sources;
    for (int port : {RPT_RAM_CLOCK0_PORT, RPT_RAM_CLOCK1_PORT})
    {
        const CDB_ATOM_ITERM *clock = atom->get_input_term_by_type(port, 0);
        if (clock == nullptr || !clock->is_connected())
            continue;
        // The source is found through the flattened netlist, so two clock pins reached through
        // different hierarchy ports still compare equal when one output drives both.
        const CDB_ATOM_OTERM *source = clock->get_source(CDB_TRAVERSE::FLATTEN);
        // Comparing with the front entry is enough to avoid duplicates, because only two ports are
        // looked at and the list holds at most one source when the second is checked.
        if (source != nullptr && (sources.empty() || sources.front() != source))
            sources.push_back(source);
    }
    if (sources.empty())
        return "No clocks.";
    return sources.size() == 1 ? RDB_RAM_CLOCK_MODE_SINGLE_CLOCK : RDB_RAM_CLOCK_MODE_DUAL_CLOCK;
}

// Modes 2 and 3 share one text. An unknown mode gives an empty cell and not an assertion, so the
// row is still reported.
std::string rpt_mixed_port_rdw_text(const CDB_ATOM_NODE *atom)
{
    switch (CUT_RAM_UTIL::get_mixed_port_feed_through_mode(atom))
    {
    case 0:
        return "Old data";
    case 1:
        return "New data";
    case 2:
    case 3:
        return "Don't care";
    default:
        return std::string();
    }
}

std::string rpt_port_rdw_text(const CDB_ATOM_NODE *atom, int port)
{
    const auto is = [&](int flag) { return CUT_RAM_UTIL::ram_mode_is(atom, port, static_cast<CDB_RAM_FLAG_ENUM>(flag)); };
    if (is(RPT_RAM_FLAG_RDW_OLD_DATA))
        return "Old data";
    // Tested before plain new data so that the more specific text wins when a port answers to both
    // flags.
    if (is(RPT_RAM_FLAG_RDW_NEW_DATA_NBE_READ))
        return "New data with NBE Read";
    if (is(RPT_RAM_FLAG_RDW_NEW_DATA))
        return "New data";
    return "Don't care";
}

// Gives the bits one output adds to its row's implementation bits. For each mode only one port's
// outputs count: port A for ROM and single port, port B for simple and true dual port. A dual-port
// RAM read on both sides therefore adds its storage once and not twice. Modes not named here, such
// as quad port, add 0.
int rpt_ram_bits_used(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm)
{
    const bool port_a = oterm->is_used_as(CDB_RAM_PORT_A_DATAOUT);
    const bool port_b = oterm->is_used_as(CDB_RAM_PORT_B_DATAOUT);
    if (!port_a && !port_b)
        return 0;
    if (atom->is_lutram())
    {
        RPT_ASSERT(oterm->is_used_as(DB_PORT_B_DATA_OUT));
        return CUT_RAM_UTIL::get_ram_bits_used_in_atom(atom, oterm);
    }
    if (CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_ROM) ||
        CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_SINGLE_PORT))
        return port_a ? CUT_RAM_UTIL::get_ram_bits_used_in_atom(atom, oterm) : 0;
    if (CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_SIMPLE_DUAL_PORT) ||
        CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_TRUE_DUAL_PORT))
        return port_b ? CUT_RAM_UTIL::get_ram_bits_used_in_atom(atom, oterm) : 0;
    return 0;
}

// The divisors of the implementation bit positions: a port narrower in its
// data than in its logical word maps several logical bits onto one. A
// divisor that comes out 0 counts as 1.
void rpt_ram_port_divisors(const CDB_ATOM_NODE *atom, const CDB_RAM_SLICE_INFO &, int &divisor_a, int &divisor_b)
{
    divisor_a = 1;
    divisor_b = 1;
    // For this atom type both divisors stay 1, so bit numbers are used as they are.
    if (atom->get_atom_type() == RPT_RAM_ATOM_TYPE_CODE_11)
        return;
    const int64_t da = CUT_RAM_UTIL::get_data_width(atom, CDB_RAM_PORT_A);
    const int64_t db = CUT_RAM_UTIL::get_data_width(atom, CDB_RAM_PORT_B);
    const int64_t la = CUT_RAM_UTIL::get_logical_width(atom, CDB_RAM_PORT_A);
    const int64_t lb = CUT_RAM_UTIL::get_logical_width(atom, CDB_RAM_PORT_B);
    const bool rom = CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_ROM);
    // Division by zero yields 0 here. With da = 0 and db = 8, the inner ratio is 0, the outer one
    // divides by 0 and gives 0 again, and the checks at the end turn that into 1. Callers can then
    // divide by the result without a test of their own.
    const auto ratio = [](int64_t n, int64_t d) { return d == 0 ? int64_t{0} : n / d; };
    // Only the port with the narrower data gets a divisor, and ROMs get none. With logical widths
    // la = 8 and lb = 32 and data widths da = 1 and db = 2, the logical ratio is 4 and the data
    // ratio 2, so divisor_a is 2 and bit number 5 lands on position 5 / 2 = 2.
    if (da < db && !rom)
        divisor_a = static_cast<int>(ratio(ratio(lb, la), ratio(db, da)));
    if (db < da && !rom)
        divisor_b = static_cast<int>(ratio(ratio(la, lb), ratio(da, db)));
    if (divisor_a <= 0)
        divisor_a = 1;
    if (divisor_b <= 0)
        divisor_b = 1;
}

// Grows the vector to the logical width but never shrinks it, so bits marked by earlier slices
// survive. It does not size the vector by the bit itself: the caller has to pass a bit below the
// width already held or now requested.
void rpt_grow_and_set(KTL_BOOL_VECTOR &bits, uint32_t width, uint32_t bit)
{
    if (bits.size() < width)
        bits.resize(width);
    bits.set_bit(bit);
}

// What one block RAM atom says about itself, gathered before its outputs are walked and copied
// into a row only if that atom creates one. When several atoms implement a RAM, the text columns
// therefore come from the first of them. The defaults are what appears for families that do not
// use the RAM utility.
struct RPT_BLOCK_RAM_SETTINGS
{
    std::string mif = RDB_NONE;
    std::string type;
    std::string mode;
    std::string clock_mode;
    std::string dcd_mode = "n/a";
    std::string mixed_port_rdw = "n/a";
    std::string porta_rdw = "n/a";
    std::string portb_rdw = "n/a";
    std::string ecc_mode = "Off";
    std::string ecc_pipeline_reg = "No";
    std::string lutram_conversion = "Yes";
    unsigned registered = 0;
};

// The part of a new row that comes from a single output. The caller fills the depth and width of
// that output's port and leaves the other port at 0, which a later merge can recognise as still
// unknown.
struct RPT_NEW_RAM_ROW
{
    std::string name;
    std::string location;
    int32_t porta_depth = 0, porta_width = 0, portb_depth = 0, portb_width = 0;
    // Points at the caller's local slice and is borrowed for the duration of the call. Do not keep
    // it in the row.
    const CDB_RAM_SLICE_INFO *slice = nullptr; // the implementation data when the RAM utility is used
    int port = CDB_RAM_PORT_A;
};

// Builds the row completely, then moves it into the map under its name. An existing row of that
// name would be overwritten, so callers first try rpt_merge_into_ram_row and come here only when
// it returns false. The returned reference stays valid while other rows are inserted, because
// std::map does not move its elements.
RPT_RAM_ROW &rpt_make_ram_row(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom, const RPT_BLOCK_RAM_SETTINGS &s,
                              const RPT_NEW_RAM_ROW &n)
{
    RPT_RAM_ROW row;
    row.name = n.name;
    row.mif = s.mif;
    row.type = s.type;
    row.mode = s.mode;
    row.clock_mode = s.clock_mode;
    row.locations.push_back(n.location);
    row.dcd_mode = s.dcd_mode;
    row.mixed_port_rdw = s.mixed_port_rdw;
    row.porta_rdw = s.porta_rdw;
    row.portb_rdw = s.portb_rdw;
    row.ecc_mode = s.ecc_mode;
    row.ecc_pipeline_reg = s.ecc_pipeline_reg;
    row.lutram_conversion = s.lutram_conversion;
    row.n_porta_depth = n.porta_depth;
    row.n_porta_width = n.porta_width;
    row.n_portb_depth = n.portb_depth;
    row.n_portb_width = n.portb_width;
    // A port that is still unknown contributes 0. A row created from a port A output of 1024 words
    // by 8 bits gets 8192; filling in port B afterwards does not change it.
    row.n_size = n.porta_width * n.porta_depth + n.portb_width * n.portb_depth;
    row.registered = s.registered;
    if (n.slice != nullptr)
    {
        int divisor_a = 1;
        int divisor_b = 1;
        rpt_ram_port_divisors(atom, *n.slice, divisor_a, divisor_b);
        // Binds to the range of the port whose output created the row. The other port's range
        // keeps its defaults until one of its own outputs is merged.
        int32_t &first = n.port == CDB_RAM_PORT_A ? row.n_implementation_porta_first : row.n_implementation_portb_first;
        int32_t &last = n.port == CDB_RAM_PORT_A ? row.n_implementation_porta_last : row.n_implementation_portb_last;
        first = n.slice->get_first_address();
        last = n.slice->get_last_address();
        if (n.porta_width > 0)
            rpt_grow_and_set(row.n_implementation_porta_width, static_cast<uint32_t>(n.porta_width),
                             n.slice->get_bit_number() / static_cast<uint32_t>(divisor_a));
        if (n.portb_width > 0)
            rpt_grow_and_set(row.n_implementation_portb_width, static_cast<uint32_t>(n.portb_width),
                             n.slice->get_bit_number() / static_cast<uint32_t>(divisor_b));
    }
    return rows[n.name] = std::move(row);
}

// Used for a placed RAM, for families the estimator does not handle and for the extra outputs. The
// creating atom stands for one block; further blocks are counted by the merge when it meets a new
// location. A type other than 0, 1 or 2 counts as an other block.
RPT_RAM_ROW &rpt_new_ram_row(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom, const RPT_BLOCK_RAM_SETTINGS &s,
                             const RPT_NEW_RAM_ROW &n, int block_type)
{
    RPT_RAM_ROW &row = rpt_make_ram_row(rows, atom, s, n);
    switch (block_type)
    {
    case 0:
        row.n_type0_blocks = 1;
        break;
    case 1:
        row.n_type1_blocks = 1;
        break;
    case 2:
        row.n_type2_blocks = 1;
        break;
    default:
        row.n_other_blocks = 1;
        break;
    }
    return row;
}

// Used for an unplaced RAM on a family the estimator handles: with no location to count, the three
// block counts are estimates. They are all 0 if the estimator was absent or not initialized.
RPT_RAM_ROW &rpt_new_estimated_ram_row(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom,
                                       const RPT_BLOCK_RAM_SETTINGS &s, const RPT_NEW_RAM_ROW &n, int c0, int c1, int c2)
{
    RPT_RAM_ROW &row = rpt_make_ram_row(rows, atom, s, n);
    row.n_type0_blocks = c0;
    row.n_type1_blocks = c1;
    row.n_type2_blocks = c2;
    return row;
}

// Adds one output to an existing row and returns false, changing nothing, when the name has no row
// yet. The caller then creates the row, except for unconnected outputs, where it ignores the
// result.
bool rpt_merge_into_ram_row(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom, const std::string &name,
                            const std::string &location, int kind, int32_t depth, int32_t width,
                            const CDB_RAM_SLICE_INFO &slice, bool uses_ram_util)
{
    const auto it = rows.find(name);
    if (it == rows.end())
        return false;
    RPT_RAM_ROW &row = it->second;
    // Blocks are counted by location, not by atom. Eight one-bit atoms packed into the same block
    // share one location and count once; a ninth atom elsewhere adds a second location and a
    // second block. Further unplaced atoms all share RDB_UNASSIGNED and so leave the first atom's
    // estimate as it is.
    if (std::find(row.locations.begin(), row.locations.end(), location) == row.locations.end())
    {
        row.locations.push_back(location);
        switch (atom->get_location_element())
        {
        case s_ram_element_type0:
            ++row.n_type0_blocks;
            break;
        case s_ram_element_type1:
        case s_ram_element_type1_alt:
            ++row.n_type1_blocks;
            break;
        case s_ram_element_type2:
            ++row.n_type2_blocks;
            break;
        case s_ram_element_other:
            ++row.n_other_blocks;
            break;
        default:
            break;
        }
    }
    // The first output seen for a port fixes its depth and width; later slices of the same RAM do
    // not overwrite them. Both fields must be 0 for the port to count as unseen.
    if (kind == CDB_RAM_PORT_B_DATAOUT && row.n_portb_depth == 0 && row.n_portb_width == 0)
    {
        row.n_portb_depth = depth;
        row.n_portb_width = width;
    }
    else if (kind == CDB_RAM_PORT_A_DATAOUT && row.n_porta_depth == 0 && row.n_porta_width == 0)
    {
        row.n_porta_depth = depth;
        row.n_porta_width = width;
    }
    else if (kind == RPT_RAM_OUTPUT_EXTRA && location == RDB_UNASSIGNED)
    {
        // Unplaced extra outputs cannot be counted by location, since they share one text, so each
        // of them adds a block here.
        ++row.n_other_blocks;
    }
    // The slice is read only for data outputs. Extra outputs arrive with a default slice that
    // describes nothing, so they must not reach this part.
    if (uses_ram_util && (kind == CDB_RAM_PORT_A_DATAOUT || kind == CDB_RAM_PORT_B_DATAOUT))
    {
        int divisor_a = 1;
        int divisor_b = 1;
        rpt_ram_port_divisors(atom, slice, divisor_a, divisor_b);
        const bool a = kind == CDB_RAM_PORT_A_DATAOUT;
        int32_t &first = a ? row.n_implementation_porta_first : row.n_implementation_portb_first;
        int32_t &last = a ? row.n_implementation_porta_last : row.n_implementation_portb_last;
        // The range only grows: first moves down and last moves up. With a row at 0 to 511, a
        // slice of 512 to 1023 leaves first at 0 and raises last to 1023, which the table shows as
        // a depth of 1024.
        if (slice.get_first_address() < first)
            first = slice.get_first_address();
        if (slice.get_last_address() > last)
            last = slice.get_last_address();
        // A negative width is turned into 0 before the conversion to unsigned, since it would
        // otherwise become a huge size and the vector would be grown to it.
        rpt_grow_and_set(a ? row.n_implementation_porta_width : row.n_implementation_portb_width,
                         static_cast<uint32_t>(width > 0 ? width : 0),
                         slice.get_bit_number() / static_cast<uint32_t>(a ? divisor_a : divisor_b));
    }
    return true;
}

// Walks the outputs of one RAM atom. A connected data output finds its logical RAM through its
// slice, then merges into that row or creates it. An extra output goes to the RAM named by the
// output before it. An unconnected data output can only complete an existing row. One atom can
// thus feed several rows if its outputs belong to different logical RAMs.
void rpt_add_block_ram_rows(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom, const std::string &location, int family,
                            const RUTIL_RAM_ESTIMATOR *estimator)
{
    RPT_BLOCK_RAM_SETTINGS s;
    // Carried from one output to the next on purpose: extra outputs bring no slice and so no name
    // of their own, and they use the name set by the last data output.
    std::string name;
    int block_type = CDB_RAM_BLOCK_TYPE_AUTO;
    const bool uses_ram_util = CUT_RAM_UTIL::family_uses_cut_ram_util(family);
    // Each flag is true until the port has been dealt with once. They stop the branches for
    // unconnected outputs from fetching and merging a slice for every unused bit of the port.
    bool porta_pending = true;
    bool portb_pending = true;
    const auto mode_is = [&](int port, int flag)
    { return CUT_RAM_UTIL::ram_mode_is(atom, port, static_cast<CDB_RAM_FLAG_ENUM>(flag)); };
    if (uses_ram_util)
    {
        // The bit order must match the column cells: 1 is port A input, 2 port A output, 4 port B
        // input and 8 port B output. Registered inputs on both ports and no registered output give
        // 1 + 4 = 5.
        s.registered = (mode_is(CDB_RAM_PORT_A, RPT_RAM_FLAG_INPUT_REGISTERED) ? 1u : 0u) |
                       (mode_is(CDB_RAM_PORT_A, RPT_RAM_FLAG_OUTPUT_REGISTERED) ? 2u : 0u) |
                       (mode_is(CDB_RAM_PORT_B, RPT_RAM_FLAG_INPUT_REGISTERED) ? 4u : 0u) |
                       (mode_is(CDB_RAM_PORT_B, RPT_RAM_FLAG_OUTPUT_REGISTERED) ? 8u : 0u);
        s.mixed_port_rdw = rpt_mixed_port_rdw_text(atom);
        s.porta_rdw = rpt_port_rdw_text(atom, CDB_RAM_PORT_A);
        s.portb_rdw = rpt_port_rdw_text(atom, CDB_RAM_PORT_B);
        if (mode_is(CDB_RAM_PORT_A, RPT_RAM_FLAG_ECC) || mode_is(CDB_RAM_PORT_B, RPT_RAM_FLAG_ECC))
            s.ecc_mode = "On";
        if (CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(atom) == 0)
            s.ecc_pipeline_reg = "Yes";
        // The reason is looked up by instance name. Without a database, or without a stored value
        // for this RAM, the default "Yes" stays.
        int reason = 0;
        if (const IDB_DATABASE *idb = IDB_DATABASE::get_instance();
            idb != nullptr &&
            idb_get_int_data(idb, IDB_FIELD_LUTRAM_CONVERSION_FAILURE_REASON, atom->get_instance_name(), reason))
            s.lutram_conversion = "No - " + rpt_lutram_failure_reason_text(reason);
    }

    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        const bool port_a = oterm->is_used_as(CDB_RAM_PORT_A_DATAOUT);
        const bool port_b = oterm->is_used_as(CDB_RAM_PORT_B_DATAOUT);
        CDB_RAM_SLICE_INFO slice;
        if (cdb_is_connected(oterm, CDB_TRAVERSE::FLATTEN))
        {
            if (port_a || port_b)
            {
                // Families without the RAM utility have no slice data to describe a second port,
                // so a port B output there is treated as an internal error.
                if (port_b && !uses_ram_util)
                    RPT_INTERNAL_ERROR("Unrecognized ram");
                const int port = port_a ? CDB_RAM_PORT_A : CDB_RAM_PORT_B;
                int32_t depth = 0;
                int32_t width = 0;
                if (uses_ram_util)
                {
                    slice = CUT_RAM_UTIL::get_slice_info(atom, oterm);
                    // The file name is taken only if the port is marked as initialized; otherwise
                    // the column keeps RDB_NONE. The setting lives as long as the atom's walk, so
                    // a later output that creates a row inherits a name found earlier.
                    if (mode_is(port, CDB_RAM_FLAG_INITIALIZED))
                        s.mif = slice.get_mif_filename();
                    name = slice.get_logical_name_str();
                    depth = static_cast<int32_t>(slice.get_logical_depth());
                    width = static_cast<int32_t>(slice.get_logical_width());
                }
                const int kind = port_a ? CDB_RAM_PORT_A_DATAOUT : CDB_RAM_PORT_B_DATAOUT;
                // Type, mode and clock mode are worked out only inside this branch, because a
                // merge does not use them.
                if (!rpt_merge_into_ram_row(rows, atom, name, location, kind, depth, width, slice, uses_ram_util))
                {
                    if (uses_ram_util)
                    {
                        s.type = rpt_ram_type_text(atom);
                        s.mode = rpt_ram_mode_text(atom);
                        s.clock_mode = rpt_ram_clock_mode_text(atom);
                    }
                    RPT_NEW_RAM_ROW n;
                    n.name = name;
                    n.location = location;
                    (port_a ? n.porta_depth : n.portb_depth) = depth;
                    (port_a ? n.porta_width : n.portb_width) = width;
                    n.slice = uses_ram_util ? &slice : nullptr;
                    n.port = port;
                    const bool placed = location != RDB_UNASSIGNED;
                    // Only a placed RAM has its target type asked for. Otherwise block_type stays
                    // AUTO, which rpt_new_ram_row files under other blocks.
                    if (placed && uses_ram_util)
                        block_type = CUT_RAM_UTIL::get_target_block_type(atom);
                    int c0 = 0, c1 = 0, c2 = 0;
                    const bool estimating = RUTIL_RAM_ESTIMATOR::works_on_this_family(static_cast<DEV_FAMILY_ENUM>(family));
                    if (!placed && estimating && estimator != nullptr && estimator->is_initialized())
                        estimator->get_eab_count(atom, c0, c1, c2);
                    // Placed RAMs count one real block on every family. Unplaced ones use the
                    // estimate where the estimator works on the family, and count as one other
                    // block where it does not.
                    if (!estimating || placed)
                        rpt_new_ram_row(rows, atom, s, n, block_type);
                    else
                        rpt_new_estimated_ram_row(rows, atom, s, n, c0, c1, c2);
                }
                (port_a ? porta_pending : portb_pending) = false;
            }
            else if (oterm->is_used_as(RPT_RAM_OUTPUT_EXTRA) || oterm->is_used_as(RPT_RAM_OUTPUT_EXTRA2))
            {
                // The zero depth and width cannot spoil the port shapes, since the merge stores a
                // shape only for the two data output kinds.
                if (!rpt_merge_into_ram_row(rows, atom, name, location, oterm->get_port_type(), 0, 0, slice,
                                            uses_ram_util))
                {
                    RPT_NEW_RAM_ROW n;
                    n.name = name;
                    n.location = location;
                    rpt_new_ram_row(rows, atom, s, n, CDB_RAM_BLOCK_TYPE_AUTO);
                }
            }
            // Looked up again because the row may just have been created or may not exist. Each
            // connected output adds its own bits here, after the merge, which does not touch this
            // total.
            if (const auto it = rows.find(name); it != rows.end())
            {
                it->second.n_implementation_bits += rpt_ram_bits_used(atom, oterm);
                if (it->second.dcd_mode != "n/a")
                    it->second.dcd_mode = "Mixed";
            }
        }
        else if (port_a && porta_pending && mode_is(CDB_RAM_PORT_B, CDB_RAM_FLAG_SIMPLE_DUAL_PORT))
        {
            // Port A of a simple dual-port RAM can have no connected output and still have a depth
            // and width worth reporting. They are read from the slice of its first unconnected
            // output.
            slice = CUT_RAM_UTIL::get_slice_info(atom, oterm);
            name = slice.get_logical_name_str();
            // The result is ignored on purpose of the flow: an unconnected output may complete a
            // row but does not create one, so a RAM with no connected output at all gets no row
            // from here.
            rpt_merge_into_ram_row(rows, atom, name, location, CDB_RAM_PORT_A_DATAOUT,
                                   static_cast<int32_t>(slice.get_logical_depth()),
                                   static_cast<int32_t>(slice.get_logical_width()), slice, uses_ram_util);
            porta_pending = false;
        }
        else if (port_b && portb_pending &&
                 (mode_is(CDB_RAM_PORT_A, CDB_RAM_FLAG_TRUE_DUAL_PORT) || mode_is(CDB_RAM_PORT_A, CDB_RAM_FLAG_QUAD_PORT)))
        {
            // The same for port B of true dual-port and quad-port RAMs whose port B outputs are
            // unused: the shape still comes from the slice, and one output is enough.
            slice = CUT_RAM_UTIL::get_slice_info(atom, oterm);
            name = slice.get_logical_name_str();
            rpt_merge_into_ram_row(rows, atom, name, location, CDB_RAM_PORT_B_DATAOUT,
                                   static_cast<int32_t>(slice.get_logical_depth()),
                                   static_cast<int32_t>(slice.get_logical_width()), slice, uses_ram_util);
            portb_pending = false;
        }
    }
}

// ---- LUTRAM and HRAM rows

enum : int
{
    RPT_LUTRAM_DATA_OUT = 3,
    RPT_WIRE_LUT_DATA_OUT = 9,
    RPT_REGISTER_OUT = 10,
    RPT_LUTRAM_FLAG_ROM = 1,
    RPT_LUTRAM_FLAG_INITIALIZED = 2,
    RPT_LUTRAM_FLAG_SIMPLE_DUAL_PORT = 3,
    RPT_LUTRAM_FLAG_SINGLE_PORT = 4,
    RPT_LUTRAM_FLAG_PORTB_OUTPUT_REGISTERED = 9,
    RPT_LUTRAM_FLAG_PORTB_INPUT_REGISTERED = 11,
    RPT_LUTRAM_SITE_LEVEL = 5,
};
constexpr int s_lutram_site_element = 645;
constexpr int s_lutram_site_element_alt = 226;
constexpr int s_lutram_place_block_type = 393;
constexpr int s_lutram_place_block_type_alt = 54;
// Synthesis marks the instance name of a RAM left to the fitter's choice of
// block type.
constexpr uint32_t s_iname_flag_auto_block_type = 0x4000;

// The LUTRAM names one collection has seen.
using RPT_LUTRAM_NAMES = std::set<std::string>;

// Returns only the first word of the flag set. The result can answer for positions 0 to 31, which
// covers the flags named above.
uint32_t rpt_lutram_flags(const CDB_ATOM_NODE *atom)
{
    CGA_FLAG_SET flags;
    cga_current_interface()->get_flag_set_param(atom, CGA_PARAM_LUTRAM_FLAGS, flags);
    return flags.words[0];
}

bool rpt_flag_bit(uint32_t flags, int bit)
{
    // The shift binds tighter than the &, so this is (flags >> bit) & 1. For flags 0x8 and bit 3
    // the shift gives 1 and the test is true. The bit must be below 32, as larger shifts of a
    // 32-bit value are undefined.
    return (flags >> bit & 1u) != 0;
}

// Simple dual port is tested first and is also the fallback, so a LUTRAM with none of the three
// flags is reported as simple dual port.
std::string rpt_lutram_mode_text(uint32_t flags)
{
    if (rpt_flag_bit(flags, RPT_LUTRAM_FLAG_SIMPLE_DUAL_PORT))
        return RDB_RAM_MODE_SIMPLE_DUAL_PORT;
    if (rpt_flag_bit(flags, RPT_LUTRAM_FLAG_ROM))
        return RDB_RAM_MODE_ROM;
    if (rpt_flag_bit(flags, RPT_LUTRAM_FLAG_SINGLE_PORT))
        return RDB_RAM_MODE_SINGLE_PORT;
    return RDB_RAM_MODE_SIMPLE_DUAL_PORT;
}

std::string rpt_lutram_type_text(const CDB_ATOM_NODE *atom)
{
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    // An atom without an instance name cannot carry the mark and is reported as LUTRAM.
    return iname != nullptr && iname->test_flag(s_iname_flag_auto_block_type) ? RDB_RAM_BLKTYPE_AUTO
                                                                              : RDB_RAM_LUTRAM_NAME;
}

// Used for the debug messages. It falls back to the atom's own name when there is no instance
// name, so the message still identifies the RAM.
std::string rpt_atom_hpath_to_root(const CDB_ATOM_NODE *atom)
{
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    return iname != nullptr ? iname->get_short_hpath() : std::string(atom->get_name());
}

int32_t rpt_uint_param(const CDB_ATOM_NODE *atom, int datum)
{
    return static_cast<int32_t>(cut_cga_get_uint_data(atom, datum, false));
}

bool rpt_contains(const std::vector<std::string> &list, const std::string &text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Whether the path from one fan-out of a LUTRAM output reaches a consumer.
// Registers end it (consumed when their output drives something), wire LUTs
// pass it on through their first fan-out, anything else consumes it. A loop
// of wire LUTs reaches nothing: the walk keeps the wires it passed.
bool rpt_lutram_path_is_consumed(const CDB_ATOM_ITERM *fanout)
{
    std::set<const CDB_ATOM_NODE *> passed;
    const CDB_ATOM_NODE *atom = fanout != nullptr ? fanout->get_atom() : nullptr;
    while (atom != nullptr)
    {
        // Registers are checked before wire LUTs because they end the walk either way: the answer
        // depends only on whether the register's own output drives something.
        if (cdb_is_register(atom))
        {
            const CDB_ATOM_OTERM *q = atom->get_output_term_by_type(RPT_REGISTER_OUT);
            return q != nullptr && q->has_fanout(CDB_TRAVERSE::FLATTEN);
        }
        if (!CUT_LCELL_UTIL::atom_is_wire_lut(atom))
            return true;
        // insert reports false in .second when the atom was already in the set, which means the
        // walk has come back to a wire LUT it passed. Without this test a ring of wire LUTs would
        // keep the loop running forever.
        if (!passed.insert(atom).second)
            return false;
        const CDB_ATOM_OTERM *out = atom->get_output_term_by_type(RPT_WIRE_LUT_DATA_OUT);
        const CDB_ATOM_ITERM *next = out != nullptr ? out->get_first_fanout(CDB_TRAVERSE::FLATTEN) : nullptr;
        atom = next != nullptr ? next->get_atom() : nullptr;
    }
    return false;
}

// Names the LUTRAM's site in three steps. An atom without a location index is unassigned. If the
// index belongs to a site group, the group's name is used, so that all LUTRAM cells of one site
// give the same text and count as one location. Otherwise the plain location is kept for the two
// known place block types. In all remaining cases the result is RDB_UNASSIGNED.
std::string rpt_lutram_location_name(const CDB_ATOM_NODE *atom, const std::string &location,
                                     const DEV_DEVICE *dev_device)
{
    RPT_ASSERT(atom!= 0 && atom->is_lutram());
    RPT_ASSERT(dev_device != 0);
    const DEV_DIE_INFO *die_info = dev_device->get_die_info();
    RPT_ASSERT(die_info != 0);
    const DEV_BASIC_INFO *basic_info = dev_device->get_basic_info();
    RPT_ASSERT(basic_info != 0);
    const DYGR_PLACE_INFO *place_info = die_info->get_dygr_die_info()->get_place_info();
    RPT_ASSERT(place_info != 0);
    const DLOC_TRANSLATOR *translator = dloc_get_translator(basic_info->get_part_enum());

    std::string result = RDB_UNASSIGNED;
    const int32_t index = atom->get_location_index();
    if (index == -1)
        return result;
    const int site = dygr_get_location_group(place_info, index, RPT_LUTRAM_SITE_LEVEL);
    if (site != -1)
    {
        // With no translator for the part the site cannot be named, and the result stays
        // RDB_UNASSIGNED even though the atom is placed.
        if (translator != nullptr)
            result = translator->get_location_name(static_cast<uint32_t>(site));
        return result;
    }
    const DYGR_PLACE_BLOCK *place_block = place_info->get_place_block(static_cast<uint32_t>(index));
    RPT_ASSERT(place_block != 0);
    if (place_block->get_element_enum() == s_lutram_place_block_type ||
        place_block->get_element_enum() == s_lutram_place_block_type_alt)
        result = location;
    return result;
}

// Updates both lists and the count together, so that n_lutram_locations remains the size of
// lutram_locations. It does not look for duplicates; callers check before they call.
void rpt_add_lutram_location(RPT_RAM_ROW &row, const std::string &lutram_location)
{
    row.lutram_locations.push_back(lutram_location);
    row.n_lutram_locations = static_cast<int32_t>(row.lutram_locations.size());
    row.locations.push_back(lutram_location);
}

// Widens an inclusive range to cover a second one. 0 to 31 joined with 32 to 63 becomes 0 to 63; a
// range already inside changes nothing.
void rpt_lower_and_raise(int32_t &first, int32_t &last, int32_t new_first, int32_t new_last)
{
    if (new_first < first)
        first = new_first;
    if (new_last > last)
        last = new_last;
}

// The LUTRAM counterpart of rpt_merge_into_ram_row, with the same contract: false means no row of
// that name exists and nothing was changed. Port A and port B receive identical shapes, ranges and
// bits, since a LUTRAM slice has a single depth, width and address range.
bool rpt_merge_into_lutram_row(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom, const std::string &name,
                               const std::string &location, const std::string &lutram_location, int kind,
                               int32_t depth, int32_t width)
{
    const auto it = rows.find(name);
    if (it == rows.end())
        return false;
    RPT_RAM_ROW &row = it->second;
    if (!rpt_contains(row.locations, location))
    {
        const int element = atom->get_location_element();
        if ((element == s_lutram_site_element || element == s_lutram_site_element_alt) &&
            atom->get_element_code() == s_ram_element_lutram)
        {
            // The outer test compares the atom's own location, but the list stores the site name,
            // so the two can differ and the outer test can pass again for a site already recorded.
            // This second test keeps the site from being counted once per cell.
            if (!rpt_contains(row.lutram_locations, lutram_location))
                rpt_add_lutram_location(row, lutram_location);
        }
        else
        {
            row.locations.push_back(location);
        }
    }
    // Runs even when the location was already known: another cell in the same site still brings a
    // new bit or address range.
    if (kind == RPT_LUTRAM_DATA_OUT && atom->is_lutram())
    {
        if (row.n_porta_depth == 0 && row.n_porta_width == 0)
        {
            row.n_porta_depth = depth;
            row.n_porta_width = width;
        }
        if (row.n_portb_depth == 0 && row.n_portb_width == 0)
        {
            row.n_portb_depth = depth;
            row.n_portb_width = width;
        }
        const int32_t first = rpt_uint_param(atom, CUT_LUTRAM_PARAM_FIRST_ADDRESS);
        const int32_t last = rpt_uint_param(atom, CUT_LUTRAM_PARAM_LAST_ADDRESS);
        const uint32_t bit = cut_cga_get_uint_data(atom, CUT_LUTRAM_PARAM_BIT_NUMBER, false);
        rpt_lower_and_raise(row.n_implementation_porta_first, row.n_implementation_porta_last, first, last);
        rpt_lower_and_raise(row.n_implementation_portb_first, row.n_implementation_portb_last, first, last);
        const uint32_t w = static_cast<uint32_t>(width > 0 ? width : 0);
        rpt_grow_and_set(row.n_implementation_porta_width, w, bit);
        rpt_grow_and_set(row.n_implementation_portb_width, w, bit);
    }
    return true;
}

// Handles the LUTRAM atoms of devices that do not use HRAM rows. Each data output is judged by its
// first fan-out: an output without fan-out is passed over silently, one whose path dies out is
// logged, and one that is consumed is merged into the logical RAM's row or starts it.
void rpt_add_lutram_rows(RPT_RAM_ROW_MAP &rows, RPT_LUTRAM_NAMES &seen, const CDB_ATOM_NODE *atom,
                         const std::string &location, const DEV_DEVICE *device)
{
    RPT_ASSERT(atom != 0 && atom->is_lutram());
    std::string name;
    std::string mif = RDB_NONE;
    const std::string lutram_location = rpt_lutram_location_name(atom, location, device);
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        const CDB_ATOM_ITERM *fanout =
            oterm->is_used_as(RPT_LUTRAM_DATA_OUT) ? oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (fanout != nullptr && !rpt_lutram_path_is_consumed(fanout))
        {
            rpt_debug_printf(2, "Lutram %s not counted due to dangling output.", rpt_atom_hpath_to_root(atom).c_str());
        }
        else if (fanout != nullptr)
        {
            const uint32_t flags = rpt_lutram_flags(atom);
            if (rpt_flag_bit(flags, RPT_LUTRAM_FLAG_INITIALIZED))
                cga_current_interface()->get_text_param(atom, CGA_PARAM_LUTRAM_MIF, mif);
            // The name comes from an id stored on the atom, which ties together all cells of one
            // logical RAM. If the id resolves to no instance name, the name keeps its previous
            // value.
            if (const HDB_INSTANCE_NAME *logical =
                    HDB_NAME_MGR::get_iname(cut_cga_get_uint_data(atom, CUT_LUTRAM_PARAM_NAME_ID, false)))
                name = logical->get_short_hpath();
            // insert returns false in .second for a name already in the set, so this is true from
            // the second slice of a RAM onwards. The set is shared by all atoms of one collection.
            const bool lutram_slice_seen = !seen.insert(name).second;
            const int32_t depth = rpt_uint_param(atom, CUT_LUTRAM_PARAM_DEPTH);
            const int32_t width = rpt_uint_param(atom, CUT_LUTRAM_PARAM_WIDTH);
            if (!rpt_merge_into_lutram_row(rows, atom, name, location, lutram_location, RPT_LUTRAM_DATA_OUT, depth,
                                           width))
            {
                // A name enters the set only just before its row is found or created, so a name
                // seen earlier must have a row. Getting here with a known name would mean the set
                // and the map disagree.
                RPT_ASSERT(lutram_slice_seen == false);
                RPT_RAM_ROW row;
                row.name = name;
                row.mif = mif;
                row.mode = rpt_lutram_mode_text(flags);
                row.clock_mode = RDB_NONE;
                row.type = rpt_lutram_type_text(atom);
                row.n_porta_depth = depth;
                row.n_porta_width = width;
                row.n_portb_depth = depth;
                row.n_portb_width = width;
                // Both ports address the same storage, so the size is counted once, unlike in
                // rpt_make_ram_row, where the ports are added. A LUTRAM of 32 words by 20 bits
                // gives 640.
                row.n_size = depth * width;
                row.mixed_port_rdw = rpt_mixed_port_rdw_text(atom);
                row.locations.push_back(lutram_location);
                row.lutram_locations.push_back(lutram_location);
                row.n_lutram_locations = 1;
                row.registered = 1u | 4u; // port A and port B inputs
                row.n_implementation_porta_first = row.n_implementation_portb_first =
                    rpt_uint_param(atom, CUT_LUTRAM_PARAM_FIRST_ADDRESS);
                row.n_implementation_porta_last = row.n_implementation_portb_last =
                    rpt_uint_param(atom, CUT_LUTRAM_PARAM_LAST_ADDRESS);
                // With no width there is no bit position to mark, so the vectors stay empty and
                // the implementation width shows as 0 set bits.
                if (width > 0)
                {
                    const uint32_t bit = cut_cga_get_uint_data(atom, CUT_LUTRAM_PARAM_BIT_NUMBER, false);
                    rpt_grow_and_set(row.n_implementation_porta_width, static_cast<uint32_t>(width), bit);
                    rpt_grow_and_set(row.n_implementation_portb_width, static_cast<uint32_t>(width), bit);
                }
                rows[name] = std::move(row);
            }
        }
        // Outside the fan-out test, so it runs for each output once a name with a row is known.
        // Outputs that are not used as a data output add 0 through rpt_ram_bits_used.
        if (const auto it = rows.find(name); it != rows.end())
            it->second.n_implementation_bits += rpt_ram_bits_used(atom, oterm);
    }
}

bool rpt_equals_ignoring_case(const std::string &a, const char *b)
{
    const size_t n = std::char_traits<char>::length(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        // tolower is only defined for values of unsigned char and EOF. Without the casts a
        // character above 127 could arrive as a negative number.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Handles the LUTRAM atoms of devices with HRAM rows, where one atom can have many port B outputs,
// each with its own slice. Type, mode, location and clock mode hold for the whole atom and are
// worked out once; the name, shape, range and bit come from each output's slice.
void rpt_add_hram_rows(RPT_RAM_ROW_MAP &rows, const CDB_ATOM_NODE *atom, const std::string &location,
                       const DEV_DEVICE *device)
{
    RPT_ASSERT(atom != 0 && atom->is_lutram());
    const uint32_t flags = rpt_lutram_flags(atom);
    const std::string type = rpt_lutram_type_text(atom);
    const std::string mode = rpt_lutram_mode_text(flags);
    const std::string lutram_location = rpt_lutram_location_name(atom, location, device);
    const std::string clock_mode = rpt_ram_clock_mode_text(atom);
    // Remembers the row of the previous output, since neighbouring outputs often belong to the
    // same logical RAM and need no new lookup. Inserting other rows does not invalidate the
    // pointer, as std::map keeps its elements in place.
    RPT_RAM_ROW *curr_ram_row = nullptr;
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (!oterm->is_used_as(CDB_RAM_PORT_B_DATAOUT) || !oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            continue;
        // A registered port B output counts at once. Otherwise all fan-outs are tried until one
        // path is consumed, unlike rpt_add_lutram_rows, which follows only the first fan-out.
        bool counted = rpt_flag_bit(flags, RPT_LUTRAM_FLAG_PORTB_OUTPUT_REGISTERED);
        if (!counted)
        {
            for (const CDB_ATOM_ITERM *fanout : oterm->fanout(CDB_TRAVERSE::FLATTEN))
            {
                if (rpt_lutram_path_is_consumed(fanout))
                {
                    counted = true;
                    break;
                }
                rpt_debug_printf(2, "HRAM %s oterm not counted due to dangling output.",
                                 rpt_atom_hpath_to_root(atom).c_str());
            }
        }
        if (!counted)
            continue;

        const CDB_RAM_SLICE_INFO slice = CUT_LUTRAM_UTIL::get_slice_info(atom, oterm);
        const std::string &name = slice.get_logical_name_str();
        bool is_new = false;
        if (curr_ram_row == nullptr || curr_ram_row->name != name)
        {
            const auto it = rows.find(name);
            if (it != rows.end())
            {
                curr_ram_row = &it->second;
            }
            else
            {
                RPT_RAM_ROW row;
                row.name = name;
                row.mode = mode;
                row.clock_mode = clock_mode;
                row.type = type;
                row.locations.push_back(lutram_location);
                row.lutram_locations.push_back(lutram_location);
                row.registered = 1u | (rpt_flag_bit(flags, RPT_LUTRAM_FLAG_PORTB_INPUT_REGISTERED) ? 4u : 0u) |
                                 (rpt_flag_bit(flags, RPT_LUTRAM_FLAG_PORTB_OUTPUT_REGISTERED) ? 8u : 0u);
                row.mif = RDB_NONE;
                row.n_lutram_locations = 1;
                row.mixed_port_rdw = rpt_mixed_port_rdw_text(atom);
                // Points at the row inside the map, not at the local one, which has been moved
                // from and ends with this block.
                curr_ram_row = &(rows[name] = std::move(row));
                is_new = true;
            }
        }
        RPT_ASSERT(curr_ram_row!=NULL);
        const int32_t depth = static_cast<int32_t>(slice.get_logical_depth());
        const int32_t width = static_cast<int32_t>(slice.get_logical_width());
        const int32_t first = slice.get_first_address();
        const int32_t last = slice.get_last_address();
        // True for a row just made, and for a row that a block RAM atom created and that has no
        // LUTRAM placement yet. In the second case the values below only fill gaps and leave what
        // the block RAM reported.
        if (is_new || curr_ram_row->lutram_locations.empty())
        {
            const auto take = [](int32_t &member, int32_t value)
            {
                if (member == 0)
                    member = value;
            };
            take(curr_ram_row->n_porta_depth, depth);
            take(curr_ram_row->n_porta_width, width);
            take(curr_ram_row->n_portb_depth, depth);
            take(curr_ram_row->n_portb_width, width);
            take(curr_ram_row->n_size, depth * width);
            // A last address of 0 stands for a range not set yet. First and last are then taken
            // together, because the widening further down can lower first but could not raise it
            // from its default of 0.
            if (curr_ram_row->n_implementation_porta_last == 0)
            {
                curr_ram_row->n_implementation_porta_first = first;
                curr_ram_row->n_implementation_porta_last = last;
            }
            if (curr_ram_row->n_implementation_portb_last == 0)
            {
                curr_ram_row->n_implementation_portb_first = first;
                curr_ram_row->n_implementation_portb_last = last;
            }
            const std::string &slice_mif = slice.get_mif_filename();
            // The slice's file name replaces RDB_NONE only if it names a file: empty text and the
            // words "unused" and "none" in any case are ignored. Rows that existed before keep the
            // name they have.
            if (is_new && !slice_mif.empty() && !rpt_equals_ignoring_case(slice_mif, "unused") &&
                !rpt_equals_ignoring_case(slice_mif, "none"))
                curr_ram_row->mif = slice_mif;
        }
        // Both lists are checked, so a site already recorded under either text is not added again.
        // The row's first site was entered when the row was created and is caught here.
        if (!rpt_contains(curr_ram_row->locations, location) &&
            !rpt_contains(curr_ram_row->lutram_locations, lutram_location))
            rpt_add_lutram_location(*curr_ram_row, lutram_location);
        rpt_lower_and_raise(curr_ram_row->n_implementation_porta_first, curr_ram_row->n_implementation_porta_last,
                            first, last);
        rpt_lower_and_raise(curr_ram_row->n_implementation_portb_first, curr_ram_row->n_implementation_portb_last,
                            first, last);
        const uint32_t w = static_cast<uint32_t>(width > 0 ? width : 0);
        // Grown separately from the marking below so that the assertions can first check the bit
        // number against the vector. A bit of 20 in a RAM 20 bits wide would fail there, as valid
        // positions run from 0 to 19.
        if (curr_ram_row->n_implementation_porta_width.size() < w)
            curr_ram_row->n_implementation_porta_width.resize(w);
        if (curr_ram_row->n_implementation_portb_width.size() < w)
            curr_ram_row->n_implementation_portb_width.resize(w);
        const uint32_t bit_number = slice.get_bit_number();
        RPT_ASSERT(bit_number < curr_ram_row->n_implementation_porta_width.size());
        RPT_ASSERT(bit_number < curr_ram_row->n_implementation_portb_width.size());
        curr_ram_row->n_implementation_porta_width.set_bit(bit_number);
        curr_ram_row->n_implementation_portb_width.set_bit(bit_number);
        // Each counted output stores one bit per address of its slice. Twenty outputs over
        // addresses 0 to 31 add 20 * 32 = 640 bits.
        curr_ram_row->n_implementation_bits += last - first + 1;
    }
}

} // namespace

// Works in three passes: prepare the estimator, walk all atoms to build the rows, then write the
// rows in map order. The order is fixed, because rows can be completed by any later atom and block
// RAM rows need the estimator ready. The caller receives ownership of the table, or a null pointer
// when there is no device information.
RDB_OBJECT *RPT_COLLECTOR::collect_logical_memories()
{
    rpt_debug_printf(2, "Begin Logical RAM info collection");
    // Owned until handed over: a failed check on the way must not leave it behind.
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(
        rpt_new_table_object(std::string("Fitter") + " " + RDB_MEMORY_TABLE_NAME));
    RPT_ASSERT(table_object != NULL);
    // The header has to be the first row. It is built from the same family and device as the cells
    // below, which keeps the columns aligned.
    table_object->add_row(rpt_make_string_row(rpt_ram_table_header(m_base_device_family, m_dev_device)));
    RPT_ASSERT(this->m_atom_netlist != NULL);

    // The estimator is made once, for the first unplaced RAM on a family it
    // works on.
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        // Setting up the estimator is skipped unless it is needed: a design whose RAMs are all
        // placed, or a family it does not work on, passes through this loop without creating one.
        if (!cdb_is_ram_atom(atom) || !RUTIL_RAM_ESTIMATOR::works_on_this_family(m_user_device_family) ||
            CUT_RPT_UTILITY::get_atom_location_name(atom, false, false) != RDB_UNASSIGNED)
            continue;
        bool ready = false;
        if (m_ram_estimator != nullptr)
        {
            // An estimator left by an earlier atom, or already held by the collector, is reused
            // and only asked whether it is ready. If its setup failed it is not set up again, and
            // the unplaced RAMs on these families are then reported with estimated counts of 0.
            ready = m_ram_estimator->is_initialized();
        }
        else
        {
            m_ram_estimator = new RUTIL_RAM_ESTIMATOR(m_dev_device != nullptr ? m_dev_device->get_basic_info() : nullptr,
                                                      m_atom_netlist, m_facade->get_revision_name(), false);
            RPT_ASSERT(m_ram_estimator != 0);
            ready = m_ram_estimator->set_up_rutil_estimator();
            if (ready)
                RPT_ASSERT(m_ram_estimator->is_initialized());
        }
        if (ready)
            break;
    }

    const time_t start = time(nullptr);
    RPT_RAM_ROW_MAP rows;
    RPT_LUTRAM_NAMES lutram_names;
    // Static, so the setting is read on the first call only; changing it later in the same process
    // has no effect here.
    static const bool skip_hram = cfg_is_on("rpt_skip_hram_report", false);
    // Without a device (or its basic information) the table is dropped
    // below: the LUTRAM rows, which name the device's blocks, are not built.
    const bool with_device = m_dev_device != nullptr && m_dev_device->get_basic_info() != nullptr;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        // The order of the tests matters. Block RAM atoms are taken first, with or without a
        // device. LUTRAM atoms then go to one of two functions according to the device's hram_rows
        // setting, and with HRAM rows they are left out altogether if the setting to skip them is
        // on. Atoms of other kinds fall through.
        if (cdb_is_ram_atom(atom))
            rpt_add_block_ram_rows(rows, atom, CUT_RPT_UTILITY::get_atom_location_name(atom, false, true),
                                   m_user_device_family, m_ram_estimator);
        else if (!with_device)
            continue;
        else if (atom->is_lutram() && !m_device_info->hram_rows)
            rpt_add_lutram_rows(rows, lutram_names, atom, CUT_RPT_UTILITY::get_atom_location_name(atom, false, false),
                                m_dev_device);
        else if (atom->is_lutram() && !skip_hram)
            rpt_add_hram_rows(rows, atom, CUT_RPT_UTILITY::get_atom_location_name(atom, false, false), m_dev_device);
    }
    rpt_debug_printf(2, "collect_logical_memories checkpoint #2 = %d", static_cast<int>(time(nullptr) - start));

    // Iterating the map yields the names in byte order, so no separate sort is needed and the
    // result does not depend on the order of the atoms in the netlist.
    for (const auto &[name, row] : rows)
    {
        std::string location;
        for (const std::string &l : row.locations)
        {
            // The separator goes in front of each entry except the first, so the text neither
            // starts nor ends with one.
            if (!location.empty())
                location += RDB_RAM_COMMA_SPACE;
            location += l;
        }
        table_object->add_row(rpt_make_string_row(rpt_ram_row_cells(row, location, m_base_device_family, m_dev_device)));
    }
    // Leaving here lets table_object delete the table that was built; the caller gets a null
    // pointer and has nothing to free.
    if (m_dev_device == nullptr || m_dev_device->get_basic_info() == nullptr)
        return nullptr;
    table_object->set_footer("Note: Fitter may spread logical memories into multiple blocks to improve timing. The "
                             "actual required RAM blocks can be found in the Fitter Resource Usage section.");
    rpt_debug_printf(2, "Completed Logical RAM info collection");
    // release gives up ownership without deleting, so from here the caller is responsible for the
    // table.
    return table_object.release();
}
