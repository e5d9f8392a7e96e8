// The fitter's resource usage summary: one walk over the reportable atoms
// gathers the counts, then the row catalogue (one ordered table of rows,
// each with its label, kind, used and available counts and condition) adds
// the rows. After the final placement the register and wire-LUT rows of the
// filed table are rewritten in place.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "atomutils/cut_rpt_atom_locations.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "fieldstore/fieldstore.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_utils_sys.h"
#include "partloader/partloader.h"
#include "pipelinesites/pipelinesites.h"
#include "ramestimator/ramestimator.h"
#include "reportstore/reportstore.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "routinggraph/routinggraph.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_summary_sections.h"
#include "switchreader/switchreader.h"

// The counts of the summary's atom walk.
struct RPT_USAGE_WALK
{
    // Includes router-created wires, since it is raised outside the wire test. It is the divisor
    // of the average fan-out.
    int atoms = 0;
    // Sums the fan-out nodes of the atoms, wires included, so it can exceed what the per-terminal
    // figures below would add up to.
    int total_fanout = 0;
    // Measured per atom, over its output terminals together, and not taken for router-created
    // wires.
    int max_fanout = 0;
    // Null as long as no atom outside the wires has a connection; average_fanout then reports
    // zero.
    const CDB_ATOM_NODE *max_fanout_atom = nullptr;
    // Measured per output terminal, unlike the maximum above, which is per atom.
    int highest_non_global_fanout = 0;
    // Counts output terminals with at least one global load, not the loads themselves.
    int global_signals = 0;
    // Starting value for the context's own copy, which the logic utilization section may replace.
    int io_registers = 0;
    int registers = 0;
    int user_inserted = 0;
    // Becomes true when the multiplier bit is legal for some atom, even if it is set for none. The
    // multiplier row is then shown with a count of 0.
    bool multiplier_seen = false;
    int multiplier_atoms = 0;
    // Also subtracted from the logic elements used, because virtual pins are found among the logic
    // cells.
    int virtual_pins = 0;
    // A differential pair counts once; see the key set in the walk.
    int clock_pins = 0;
    int dedicated_inputs = 0;
    int global_clocks = 0;
    int regional_clocks = 0;
    int fast_regions = 0;
    int kind8_clocks = 0;
    int periphery_clocks = 0;
    // Not filled by the atom walk. The three memory counts are set after it, from the netlist, the
    // stored fields or the RAM estimator, in that order.
    int mem_a = 0;
    int mem_b = 0;
    int mem_c = 0;
};

namespace
{
// Device data read by the summary.
constexpr int ELEMENT_INT_PRESENT = 1;
constexpr int ELEMENT_BOOL_IO_OPTION = 5;
constexpr int PAD_CLOCK = 9;
constexpr int PAD_DEDICATED_INPUT = 66;
constexpr int PAD_PAIR_A = 69;
constexpr int PAD_PAIR_B = 74;
constexpr int PAD_POSITIVE = 72;
constexpr int PAD_POSITIVE_B = 76;
// The pad value that names the partner pad. It gives the second pad of a differential pair the
// same key as the first.
constexpr int PAD_INT_PARTNER = 6;
constexpr int PLACE_TYPE_CMU_PLL = 473;
constexpr int PLACE_TYPE_ATX_PLL = 477;


// Asks the current device of DMGR_UTILITY, not the collector's. The answer is no without a device,
// without the element, or when the element lacks this value.
bool element_present(int element)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_ELEMENT_DESC *desc =
        device != nullptr ? device->get_basic_info()->get_element_by_enum(static_cast<DEV_ELEMENT_ENUM>(element)) : nullptr;
    return desc != nullptr && desc->is_valid_int_enum(ELEMENT_INT_PRESENT);
}

// Weaker than element_present: a description of the element is enough, whatever values it carries.
bool element_exists(int element)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    return device != nullptr &&
           device->get_basic_info()->get_element_by_enum(static_cast<DEV_ELEMENT_ENUM>(element)) != nullptr;
}

int avail(int element)
{
    return CUT_RPT_UTILITY::get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(element));
}

// The plural is formed by adding an s to the element's name, so it suits names that take one.
std::string elem(int element)
{
    return rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(element)) + "s";
}

bool family_trait(DEV_FAMILY_ENUM family, int trait)
{
    return DEV_FAMILY_MANAGER::get().test_trait_of(family, trait);
}

std::string decimal(int value)
{
    return std::to_string(value);
}

// The periphery-clock locations: element-559 locations of clock kind 51,
// the fallback element's availability without placement data.
int periphery_clock_locations(int fallback)
{
    constexpr int ELEMENT_CLOCK_LOCATION = 559;
    constexpr int KIND_PERIPHERY = 51;
    // This also covers a null device, so the device fetched below can be used without another
    // test.
    if (!element_exists(ELEMENT_CLOCK_LOCATION))
        return 0;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Locations can be counted only once placement data is loaded. A fallback of 0 means the
    // caller has no element to stand in, and the answer is then 0.
    if (!device->get_die_info()->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE))
        return fallback == 0 ? 0 : avail(fallback);
    return rpt_count_clock_locations(KIND_PERIPHERY, static_cast<DEV_ELEMENT_ENUM>(ELEMENT_CLOCK_LOCATION));
}
} // namespace

// ---- the catalogue ----------------------------------------------------------------

// What the catalogue's rows read: the collector, the walk, the panel's own
// atom counter and the I/O register count (replaced by the logic
// utilization block when it runs).
struct RPT_SUMMARY_CONTEXT
{
    // The context holds references and a table pointer that it does not own. It lives inside
    // add_summary_rows, and rows must not keep it beyond that call.
    RPT_COLLECTOR &collector;
    const RPT_USAGE_WALK &walk;
    const CUT_ATOM_COUNTER &counter;
    RDB_TABLE_OBJECT *table;
    // A copy, so that a section row can change it while the walk stays constant. Rows that read it
    // must stand after the logic utilization row in the catalogue.
    int io_registers;
    bool logic_section_ran;
    DEV_FAMILY_ENUM base() const { return collector.get_base_family(); }
    DEV_FAMILY_ENUM user() const { return collector.get_user_family(); }
    const CDB_ATOM_NETLIST &netlist() const { return *collector.get_atom_netlist(); }
};

namespace
{
// The kind decides which slots of a SUMMARY_ROW are read, so a new kind also needs a case in the
// switch of add_summary_rows.
enum class ROW_KIND
{
    ELEMENT,  // element usage row of the collector's counter
    CHANNEL,  // as ELEMENT, HSSI channels available
    USAGE3,   // three-cell usage row
    COUNT,    // name and count with thousands separators
    VALUE,    // name and text
    BLANK,
    SECTION,  // rows of another builder
};

using CTX = RPT_SUMMARY_CONTEXT;
// Plain function pointers keep the catalogue a simple table. The builders below fill the slots by
// position, so the order of these fields and of their braces must agree.
struct SUMMARY_ROW
{
    ROW_KIND kind;
    int element; // ELEMENT and CHANNEL rows
    std::string (*label)(const CTX &);
    int (*used)(const CTX &);
    int (*available)(const CTX &);
    bool (*condition)(const CTX &);
    std::string (*value)(const CTX &); // VALUE rows
    void (*section)(CTX &);            // SECTION rows
};

bool always(const CTX &)
{
    return true;
}

// This and the next few functions fill the slots that a kind does not use. No slot is ever null,
// so the loop calls through them without a test.
std::string no_label(const CTX &)
{
    return std::string();
}

// Serves as a filler and also as a real count, for the row of element 259, whose usage is always
// shown as 0.
int zero(const CTX &)
{
    return 0;
}

std::string no_value(const CTX &)
{
    return std::string();
}

void no_section(CTX &)
{
}

// The lambdas capture nothing, so they convert to the plain pointers of SUMMARY_ROW. Their
// expressions run when a row is added, not when the table is set up, and so see the device of that
// moment. A comma outside parentheses in the argument would split it.
#define LABEL(expr) [](const CTX &c) -> std::string { (void)c; return expr; }
// ROW_KIND::COUNT is not disturbed by this name, since a macro with arguments expands only before
// an opening parenthesis. The same holds for SECTION.
#define COUNT(expr) [](const CTX &c) -> int { (void)c; return expr; }
#define WHEN(expr) [](const CTX &c) -> bool { (void)c; return expr; }
#define TEXT(expr) [](const CTX &c) -> std::string { (void)c; return expr; }
// Takes whole statements and a context that can be changed, where the other macros take one
// expression and a constant context.
#define SECTION(body) [](CTX &c) { body; }

// Label and counts stay empty here because the collector fills the record from the element number
// when the row is added.
constexpr SUMMARY_ROW element_row(int element, bool (*condition)(const CTX &) = always)
{
    return {ROW_KIND::ELEMENT, element, no_label, zero, zero, condition, no_value, no_section};
}
constexpr SUMMARY_ROW channel_row(int element, bool (*condition)(const CTX &) = always)
{
    return {ROW_KIND::CHANNEL, element, no_label, zero, zero, condition, no_value, no_section};
}
constexpr SUMMARY_ROW usage_row(std::string (*label)(const CTX &), int (*used)(const CTX &),
                                int (*available)(const CTX &), bool (*condition)(const CTX &) = always)
{
    return {ROW_KIND::USAGE3, 0, label, used, available, condition, no_value, no_section};
}
// The count travels in the slot for the used amount, which is where the COUNT case reads it.
constexpr SUMMARY_ROW count_row(std::string (*label)(const CTX &), int (*count)(const CTX &),
                                bool (*condition)(const CTX &) = always)
{
    return {ROW_KIND::COUNT, 0, label, count, zero, condition, no_value, no_section};
}
constexpr SUMMARY_ROW value_row(std::string (*label)(const CTX &), std::string (*value)(const CTX &),
                                bool (*condition)(const CTX &) = always)
{
    return {ROW_KIND::VALUE, 0, label, zero, zero, condition, value, no_section};
}
constexpr SUMMARY_ROW blank_row()
{
    return {ROW_KIND::BLANK, 0, no_label, zero, zero, always, no_value, no_section};
}
// The section writes its rows itself. Its condition is still tested first, so a section that must
// run regardless keeps the default.
constexpr SUMMARY_ROW section_row(void (*section)(CTX &), bool (*condition)(const CTX &) = always)
{
    return {ROW_KIND::SECTION, 0, no_label, zero, zero, condition, no_value, section};
}

bool six_ble(const CTX &c)
{
    return c.collector.get_device_info()->is_6ble;
}
// Tests the family of the loaded device, while lvds_trait asks about the user family. Without a
// device the answer is no.
bool trait10(const CTX &c)
{
    const DEV_DEVICE *device = c.collector.get_device();
    return device != nullptr && family_trait(device->get_basic_info()->get_family_enum(), 10);
}
bool lvds_trait(const CTX &c)
{
    return family_trait(c.user(), 154);
}
bool serdes_1120(const CTX &)
{
    return element_present(1120);
}
// Gates the four fan-out rows at the end of the catalogue, so a netlist without connections shows
// none of them.
bool has_fanout(const CTX &c)
{
    return c.walk.total_fanout > 0;
}
// The bonded banks, three times over for base family 28 (its banks offer
// three IOPLLs: one fabric-feeding, two I/O bank ones).
int iopll_banks(const CTX &c)
{
    // With 8 bonded banks, base family 28 gives 24. The two detail rows then divide this result:
    // 24 / 3 = 8 fabric-feeding and 2 * 24 / 3 = 16 I/O bank ones.
    return CUT_RPT_UTILITY::count_num_bonded_banks() * (c.base() == 28 ? 3 : 1);
}
// Each call walks the whole flattened netlist, so a catalogue row that uses it costs a full pass
// over the atoms.
int count_atoms(const CTX &c, bool (*test)(const CDB_ATOM_NODE *))
{
    int n = 0;
    const CDB_ATOM_NETLIST &netlist = c.netlist();
    for (auto it = netlist.begin_node_list(CDB_TRAVERSE::FLATTEN), end = netlist.end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
        n += test(*it) ? 1 : 0;
    return n;
}
int lvds_tx(const CTX &c)
{
    int rx = 0;
    int tx = 0;
    // Both directions are counted in one call and this function keeps the transmit side; lvds_rx
    // makes the same call and keeps the other.
    rpt_count_lvds_pad_channels(c.collector.get_device(), &rx, &tx);
    return tx;
}
int lvds_rx(const CTX &c)
{
    int rx = 0;
    int tx = 0;
    rpt_count_lvds_pad_channels(c.collector.get_device(), &rx, &tx);
    return rx;
}
int global_clock_element(const CTX &)
{
    // Takes the first candidate that the device offers. When none is available it returns the
    // first again, so the row still has a name and shows 0 available.
    return avail(339) > 0 ? 339 : avail(656) > 0 ? 656 : 339;
}
int regional_clock_element(const CTX &)
{
    // The same idea with three candidates: if 342 has none available and 657 has some, 657
    // supplies both the name and the available count of the row.
    return avail(342) > 0 ? 342 : avail(657) > 0 ? 657 : avail(1541) > 0 ? 1541 : 342;
}
std::string clock_indent()
{
    return std::string(RDB_TAB) + RDB_INDENT;
}
std::string average_fanout(const CTX &c)
{
    const RPT_USAGE_WALK &w = c.walk;
    // The test on atoms keeps an empty netlist from dividing by zero. The cast comes before the
    // division, so 10 connections over 4 atoms give 2.50, not 2.
    const double average = w.atoms > 0 && w.max_fanout_atom != nullptr
                               ? static_cast<double>(w.total_fanout) / static_cast<double>(w.atoms)
                               : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", 2, average);
    return text;
}

// Declared ahead because the catalogue takes its address; the definition follows the table.
void transceiver_section(CTX &c);

// The rows in report order; a row whose condition fails is skipped.
const SUMMARY_ROW s_summary_rows[] = {
    element_row(252),
    section_row(SECTION(c.io_registers = c.collector.add_logic_utilization_section(c.table); c.logic_section_ran = true),
                six_ble),
    usage_row(LABEL(RDB_REGISTERS), COUNT(c.walk.registers), COUNT(avail(252)),
              WHEN(!six_ble(c) && c.base() == 44)),
    usage_row(LABEL(RDB_TOTAL_LOGIC_ELEMENTS),
              COUNT(CUT_RPT_UTILITY::get_logic_elements_used(c.netlist()) - c.walk.virtual_pins),
              COUNT(CUT_RPT_UTILITY::get_logic_elements_available()), WHEN(!six_ble(c) && c.base() != 44)),
    usage_row(LABEL(RDB_REGISTERS), COUNT(c.walk.registers),
              COUNT(rpt_io_registers_available(c.collector.get_device(), c.user()) + avail(252) + avail(7)),
              WHEN(!six_ble(c) && c.base() != 44)),
    value_row(LABEL(avail(594) > 0 ? RDB_USER_INSERTED_HCELL_MACROS : RDB_USER_INSERTED_LCELLS),
              TEXT(decimal(c.walk.user_inserted)), WHEN(c.walk.user_inserted > 0)),
    usage_row(LABEL(rpt_get_device_element_name(DEV_ELEMENT_LE) + "s in multiplier mode"),
              COUNT(c.walk.multiplier_atoms), COUNT(c.counter.get_count_of(7)), WHEN(c.walk.multiplier_seen)),
    count_row(LABEL(RDB_VIRTUAL_PINS), COUNT(c.walk.virtual_pins),
              WHEN(family_trait(c.user(), 52) && !CUT_RPT_ATOM_STATS::should_virtual_ios_be_ignored_for_all_reporting())),
    usage_row(LABEL(RDB_USER_IO_PINS), COUNT(CUT_RPT_UTILITY::get_user_pins_used(c.netlist())),
              COUNT(CUT_RPT_UTILITY::get_user_pins_available())),
    usage_row(LABEL(std::string("    -- ") + RDB_CLOCK_PINS), COUNT(c.walk.clock_pins),
              COUNT(rpt_count_device_pins(c.collector.get_device(), PAD_CLOCK, false))),
    usage_row(LABEL(std::string("    -- ") + RDB_DEDICATED_INPUT_PINS), COUNT(c.walk.dedicated_inputs),
              COUNT(rpt_count_device_pins(c.collector.get_device(), PAD_DEDICATED_INPUT, false)),
              WHEN(rpt_count_device_pins(c.collector.get_device(), PAD_DEDICATED_INPUT, false) != 0)),
    section_row(SECTION(rpt_debug_printf(2, "I/O DFFs: %d", c.io_registers);
                        c.table->add_row(rpt_make_name_count_row(RDB_TOTAL_IO_REGISTERS, c.io_registers, 10))),
                WHEN(c.io_registers != 0)),
    blank_row(),
    section_row(SECTION(c.collector.add_hps_rows(c.table, c.counter))),
    usage_row(LABEL(elem(261)), COUNT(c.walk.mem_a), COUNT(avail(261))),
    usage_row(LABEL(elem(262)), COUNT(c.walk.mem_b), COUNT(avail(262))),
    usage_row(LABEL(elem(263)), COUNT(c.walk.mem_c), COUNT(avail(263))),
    usage_row(LABEL(elem(259)), zero, COUNT(avail(259))),
    usage_row(LABEL(RDB_UFMS), COUNT(rpt_count_ufm_blocks_used(c.collector.get_atom_netlist())),
              COUNT(rpt_ufm_blocks_available(c.collector.get_device()->get_basic_info())),
              WHEN(rpt_ufm_blocks_available(c.collector.get_device()->get_basic_info()) > 0 && element_exists(566))),
    count_row(LABEL(RDB_TOTAL_LUTRAM_BITS),
              COUNT(CUT_RPT_UTILITY::get_lutram_bits_used(c.netlist(), c.collector.get_device(), false, nullptr)),
              WHEN(element_present(648))),
    usage_row(LABEL(c.base() == 70 ? RDB_TOTAL_MEMORY_BITS : RDB_TOTAL_BLOCK_MEMORY_BITS),
              COUNT(CUT_RPT_UTILITY::get_ram_bits_used(c.netlist(), c.collector.get_device(), false, nullptr)),
              COUNT(CUT_RPT_UTILITY::get_ram_bits_available()), WHEN(CUT_RPT_UTILITY::get_ram_bits_available() > 0)),
    usage_row(LABEL(c.base() == 70 ? RDB_TOTAL_RAM_BLOCK_BITS : RDB_TOTAL_BLOCK_MEMORY_IMPL_BITS),
              COUNT(rpt_memory_implementation_bits(c.walk.mem_a, c.walk.mem_b, c.walk.mem_c, 0,
                                                   c.collector.get_device()->get_basic_info())),
              COUNT(CUT_RPT_UTILITY::get_ram_bits_available()), WHEN(CUT_RPT_UTILITY::get_ram_bits_available() > 0)),
    usage_row(LABEL(RDB_ESRAM), COUNT(c.counter.get_count_of(2873)), COUNT(avail(2873)), WHEN(avail(2873) > 0)),
    blank_row(),
    usage_row(LABEL(RDB_TOTAL_DSP_HLES),
              COUNT(c.counter.get_count_of(264) + c.counter.get_count_of(1329) -
                    CUT_RPT_UTILITY::get_recoverable_dsp_count_by_dense_merging(c.netlist())),
              COUNT(avail(264))),
    value_row(LABEL(std::string("    ") + RDB_INT_DSP_HLES), TEXT(decimal(c.counter.get_count_of(264)))),
    value_row(LABEL(std::string("    ") + RDB_FP_DSP_HLES), TEXT(decimal(c.counter.get_count_of(1329)))),
    value_row(LABEL(std::string("    ") + RDB_RECOVERABLE_DSP_HLES),
              TEXT(decimal(CUT_RPT_UTILITY::get_recoverable_dsp_count_by_dense_merging(c.netlist())))),
    blank_row(),
    usage_row(LABEL(RDB_TOTAL_DSP_PRIME_HLES), COUNT(c.counter.get_count_of(3558)), COUNT(avail(3558))),
    element_row(49, trait10),
    element_row(3338, trait10),
    usage_row(LABEL(elem(1381)), COUNT(count_atoms(c, CUT_RPT_UTILITY::atom_is_iopll)),
              iopll_banks, trait10),
    usage_row(LABEL("    -- Fabric-Feeding IOPLLs"), COUNT(count_atoms(c, CUT_RPT_UTILITY::atom_is_fabric_iopll)),
              COUNT(iopll_banks(c) / 3), WHEN(trait10(c) && c.base() == 28)),
    usage_row(LABEL("    -- I/O Bank IOPLLs"), COUNT(count_atoms(c, CUT_RPT_UTILITY::atom_is_io_bank_iopll)),
              COUNT(2 * iopll_banks(c) / 3), WHEN(trait10(c) && c.base() == 28)),
    element_row(1385, trait10),
    value_row(LABEL(RDB_GLOBAL_SIGNALS), TEXT(decimal(c.walk.global_signals))),
    usage_row(LABEL(clock_indent() + elem(global_clock_element(c))), COUNT(c.walk.global_clocks),
              COUNT(avail(global_clock_element(c)))),
    usage_row(LABEL(clock_indent() + elem(regional_clock_element(c))), COUNT(c.walk.regional_clocks),
              COUNT(avail(regional_clock_element(c)))),
    usage_row(LABEL(clock_indent() + elem(338)), COUNT(c.walk.fast_regions), COUNT(rpt_get_fclk_capacity())),
    usage_row(LABEL(clock_indent() + elem(658)), COUNT(c.walk.periphery_clocks),
              COUNT(periphery_clock_locations(658)), WHEN(avail(658) > 0)),
    usage_row(LABEL(clock_indent() + rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(1062)) + "s and " +
                    rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(1063)) + "s"),
              COUNT(c.walk.periphery_clocks), COUNT(periphery_clock_locations(0)),
              WHEN(avail(658) <= 0 && avail(1062) > 0 && avail(1063) > 0)),
    usage_row(LABEL(clock_indent() + elem(1062)), COUNT(c.walk.periphery_clocks),
              COUNT(periphery_clock_locations(0)), WHEN(avail(658) <= 0 && avail(1062) > 0 && avail(1063) <= 0)),
    usage_row(LABEL(elem(66)), COUNT(c.collector.get_atom_counter().get_count_of(66)), lvds_tx, lvds_trait),
    usage_row(LABEL(elem(65)), COUNT(c.collector.get_atom_counter().get_count_of(65)), lvds_rx, lvds_trait),
    element_row(66, WHEN(!lvds_trait(c) && element_present(66))),
    element_row(65, WHEN(!lvds_trait(c) && element_present(65))),
    usage_row(LABEL("SERDES Transmitters"), COUNT(CUT_RPT_UTILITY::get_serdes_tx_fifos_used(c.netlist())),
              COUNT(avail(1120)), serdes_1120),
    usage_row(LABEL("SERDES Receivers"), COUNT(CUT_RPT_UTILITY::get_serdes_rx_fifos_used(c.netlist())),
              COUNT(avail(1120)), serdes_1120),
    usage_row(LABEL("SERDES Transmitters"), COUNT(CUT_RPT_UTILITY::get_serdes_tx_fifos_used(c.netlist())),
              COUNT(avail(3384) / 4), WHEN(!serdes_1120(c) && element_present(3384))),
    usage_row(LABEL("SERDES Receivers"), COUNT(CUT_RPT_UTILITY::get_serdes_rx_fifos_used(c.netlist())),
              COUNT(avail(3384) / 4), WHEN(!serdes_1120(c) && element_present(3384))),
    element_row(27, WHEN(family_trait(c.user(), 20))),
    element_row(443, WHEN(element_present(443))),
    element_row(439, WHEN(element_present(439))),
    element_row(440, WHEN(element_present(440))),
    element_row(687, WHEN(element_present(687))),
    element_row(736, WHEN(cfg_is_on("rpt_show_bias_tsd_resource_count", false) && element_present(736))),
    element_row(691, WHEN(cfg_is_on("rpt_show_bias_tsd_resource_count", false) && element_present(691))),
    element_row(814, WHEN(element_present(814))),
    section_row(transceiver_section),
    element_row(255),
    element_row(595, WHEN([] {
        // The lambda is called on the spot, inside the row's condition. Without a device, without
        // the I/O element or without the option recorded for it, the row is left out.
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        const DEV_ELEMENT_DESC *io =
            device != nullptr ? device->get_basic_info()->get_element_by_enum(DEV_ELEMENT_IO) : nullptr;
        return io != nullptr && io->is_valid_bool_enum(ELEMENT_BOOL_IO_OPTION) &&
               io->get_bool_data(ELEMENT_BOOL_IO_OPTION);
    }())),
    element_row(3340),
    section_row(SECTION(c.collector.add_interconnect_usage_rows(c.table))),
    value_row(LABEL(RDB_MAX_FANOUT), TEXT(decimal(c.walk.max_fanout)), has_fanout),
    value_row(LABEL(RDB_HIGHEST_NONGLOBAL_FANOUT), TEXT(decimal(c.walk.highest_non_global_fanout)),
              WHEN(has_fanout(c) && c.walk.highest_non_global_fanout > 0)),
    value_row(LABEL(RDB_TOTAL_FANOUT), TEXT(decimal(c.walk.total_fanout)), has_fanout),
    value_row(LABEL(RDB_AVERAGE_FANOUT), average_fanout, has_fanout),
};

#undef LABEL
#undef COUNT
#undef WHEN
#undef TEXT
#undef SECTION

void transceiver_section(CTX &c)
{
    c.collector.add_transceiver_rows(c.table);
}
} // namespace

// Adds the transceiver rows in one of three layouts: that of element 740, that of element 3375, or
// the plain rows of elements 189 and 190. The first two return early, so the layouts do not mix.
void RPT_COLLECTOR::add_transceiver_rows(RDB_TABLE_OBJECT *table)
{
    auto element_usage = [&](int element) {
        RPT_USAGE_RECORD record;
        // The element's name and counts come from the collector. Asking for a separate percentage
        // puts it in a cell of its own, as the table's three columns need.
        fill_element_usage_record(record, static_cast<DEV_ELEMENT_ENUM>(element));
        record.separate_percent = true;
        rpt_add_row_if(table, rpt_make_usage_row_from_record(record));
    };
    auto channel = [&](int element, const std::string &label) {
        RPT_USAGE_RECORD record;
        fill_element_channel_usage_record(record, static_cast<DEV_ELEMENT_ENUM>(element), true);
        // An empty label keeps the name that the fill call put in the record; other labels replace
        // it.
        if (!label.empty())
            record.name = label;
        record.separate_percent = true;
        rpt_add_row_if(table, rpt_make_usage_row_from_record(record));
    };
    auto usage = [&](const std::string &label, int used, int available) {
        // Named constants instead of bare true and false, so the two flags cannot be mistaken for
        // each other at the call.
        const bool separate = true;
        const bool force = false;
        rpt_add_usage_row(table, label, used, available, separate, force);
    };
    if (element_present(740))
    {
        // The order of this list is the order of the rows in the report.
        for (int element : {737, 738, 739, 740})
            element_usage(element);
        int cmu = 0;
        int atx = 0;
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        const DEV_ELEMENT_DESC *desc =
            device != nullptr ? device->get_basic_info()->get_element_by_enum(static_cast<DEV_ELEMENT_ENUM>(193)) : nullptr;
        // A description exists only if the device did, so the device pointer can be used inside
        // without a further test.
        if (desc != nullptr && desc->is_valid_int_enum(ELEMENT_INT_PRESENT))
        {
            const DYGR_DIE_INFO *die = device->get_die_info()->get_dygr_die_info();
            const DYGR_PLACE_INFO *place = die->get_place_info();
            for (int location : place->get_locations_of_type(193))
            {
                // One element type covers both kinds of PLL, so the place type of each location
                // decides which total it joins. Locations of another place type join neither.
                const int place_type = dygr_get_place_type(*die, location);
                cmu += place_type == PLACE_TYPE_CMU_PLL ? 1 : 0;
                atx += place_type == PLACE_TYPE_ATX_PLL ? 1 : 0;
            }
        }
        usage("HSSI CMU PLLs", 0, cmu);
        usage("HSSI ATX PLLs", 0, atx);
        RPT_ASSERT(m_atom_netlist != NULL);
        return;
    }
    // These two user families get fixed PCS names on elements 3367 and 3368. The rows of elements
    // 872 and 875 are left out for them.
    const bool pcs_names = m_user_device_family == 50 || m_user_device_family == 15;
    // This row and the next depend on their own element alone, so they can stand before either of
    // the two layouts that follow.
    if (element_present(3539))
        channel(3539, "");
    if (element_present(3339))
        channel(3339, "");
    if (element_present(3375))
    {
        channel(3367, pcs_names ? "HSSI RX PCSs" : "");
        if (!pcs_names)
            channel(872, "");
        channel(3375, "");
        channel(3368, pcs_names ? "HSSI TX PCSs" : "");
        if (!pcs_names)
            channel(875, "");
        channel(3378, "");
        element_usage(3337);
        usage("HSSI CDR PLL", m_atom_counter.get_count_of(3492), avail(3492));
        // Both the used and the available figure come from the collector's own count, not from an
        // atom counter.
        RPT_USAGE_RECORD cdr;
        count_rx_clock_workaround_cdr_plls(cdr);
        usage(std::string("    -- ") + "CDR PLLs for Unused RX Clock Workaround", cdr.used, cdr.available);
        usage("HSSI ATX PLL", m_atom_counter.get_count_of(858), avail(858));
        usage("HSSI ATX PLL", m_atom_counter.get_count_of(3540), avail(3540));
        return;
    }
    // Reached when neither 740 nor 3375 is present. There is no presence test here; the record
    // made for the element decides what is added.
    element_usage(189);
    element_usage(190);
}

// ---- the panel ------------------------------------------------------------------------

RDB_OBJECT *RPT_COLLECTOR::collect_resource_usage_summary(bool placed)
{
    // The summary cannot be built without device data, so the caller gets null and must be ready
    // for it.
    if (m_dev_device == nullptr || m_dev_device->get_basic_info() == nullptr)
        return nullptr;
    const auto started = std::chrono::steady_clock::now();
    ensure_die_data_loaded();
    const DEV_DEVICE *device = m_dev_device;

    // Stays true without chip data. It turns false only when routing is in use, the design is
    // placed and the chip holds routing information; count_clock_usage receives the result.
    bool estimate = true;
    if (m_cdb_chip != nullptr)
    {
        rpt_debug_printf(2, "status: %d m_cdb_chip->has_routing_information():%d\n", placed ? 1 : 0,
                         m_cdb_chip->has_routing_information() ? 1 : 0);
        estimate = m_no_routing || !placed || !m_cdb_chip->has_routing_information();
    }

    RDB_TABLE_OBJECT *table_object = rpt_new_table_object(std::string("Fitter") + " " + RDB_RESOURCE_USAGE_SUMMARY_NAME);
    RPT_ASSERT(table_object != NULL);
    table_object->add_row(rpt_make_string_row({RDB_RESOURCE, RDB_USAGE, RDB_PERCENTAGE}));
    RPT_ASSERT(m_atom_netlist != NULL);
    // A fresh count over the present netlist for this panel. Catalogue rows that go through the
    // collector's own counter do not read it.
    CUT_ATOM_COUNTER counter;
    counter.count_used_resources(*m_atom_netlist);

    RPT_USAGE_WALK w;
    // Pad ids of the differential clock pairs already counted, kept over the whole walk because
    // the two pads of a pair can come up far apart.
    std::set<int> clock_pair_keys;
    bool estimator_ready = false;
    const DEV_PAD_INFO *pads = device->get_pad_info();
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        // 1. The RAM estimator, made ready on the first unplaced RAM atom.
        if (atom->is_ram_block() && !estimator_ready && RUTIL_RAM_ESTIMATOR::works_on_this_family(m_user_device_family) &&
            CUT_RPT_UTILITY::get_atom_location_name(atom, false, false) == RDB_UNASSIGNED)
        {
            // An estimator made earlier is reused and only asked for its state. This path also
            // serves later RAM atoms after a failed set-up: the object exists, so it is not built
            // again.
            if (m_ram_estimator != nullptr)
                estimator_ready = m_ram_estimator->is_initialized();
            else
            {
                // Kept in the collector beyond this call, so a later summary finds it and takes
                // the branch above.
                m_ram_estimator = new RUTIL_RAM_ESTIMATOR(device->get_basic_info(), m_atom_netlist,
                                                          m_facade->get_revision_name(), false);
                RPT_ASSERT(m_ram_estimator != 0);
                // A failed set-up leaves the flag false, and the memory counts further down then
                // do without the estimator.
                estimator_ready = m_ram_estimator->set_up_rutil_estimator();
                if (estimator_ready)
                    RPT_ASSERT(m_ram_estimator->is_initialized());
            }
            // Whole seconds since the start of the summary, so a quick set-up prints 0.
            rpt_debug_printf(2, "collect_resource_usage_summary checkpoint #1 = %d",
                             static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count()));
        }
        // 2. Fan-out of the atom's output terminals.
        const bool wire = CUT_LCELL_UTIL::atom_is_router_created_wire(atom);
        // Wires are left out of the per-terminal figures, so the wiring that the router added does
        // not show up as signals of its own.
        if (!wire)
        {
            int atom_fanout = 0;
            for (const CDB_ATOM_OTERM *oterm : atom->oterms())
            {
                int connections = 0;
                // The call gives two figures: the result is compared for the highest non-global
                // fan-out, and the connections it hands back add up to the atom's total.
                const int fanout = rpt_oterm_fanout(oterm, connections);
                atom_fanout += connections;
                if (fanout > 0 && fanout > w.highest_non_global_fanout)
                    w.highest_non_global_fanout = fanout;
                for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
                {
                    if (iterm->is_global())
                    {
                        ++w.global_signals;
                        // One global load is enough to make the terminal a global signal. Without
                        // the break, a clock with 100 global loads would count as 100 signals.
                        break;
                    }
                }
            }
            // A strict comparison, so among atoms with equal fan-out the first one walked is kept.
            if (atom_fanout > w.max_fanout)
            {
                w.max_fanout = atom_fanout;
                w.max_fanout_atom = atom;
            }
        }
        // 3. Atoms and total fan-out.
        ++w.atoms;
        // No wire test here, in contrast to the step above: the total and the atom count cover the
        // same set of atoms, which the average relies on.
        w.total_fanout += atom->get_number_of_fanout_nodes(CDB_TRAVERSE::FLATTEN);
        // 4. I/O registers of pins.
        if (atom->is_pin())
            w.io_registers += CUT_ATOM_IO::get_number_of_io_registers(atom);
        // 5. Clock networks.
        if (!CUT_CLKBUF_UTIL::is_pll_clock_feedback_clkbuf(atom) && !wire)
            count_clock_usage(device, atom, w.global_clocks, w.regional_clocks, w.fast_regions, w.kind8_clocks,
                              w.periphery_clocks, estimate);
        // 6. Marks and registers.
        w.user_inserted += atom->is_user_inserted() ? 1 : 0;
        // Legality is checked before the bit is read, and it alone decides whether the multiplier
        // row appears.
        if (atom->bit_is_legal(CDB_ATOM_BIT_MULTIPLIER_MODE))
        {
            w.multiplier_seen = true;
            w.multiplier_atoms += atom->test_bit(CDB_ATOM_BIT_MULTIPLIER_MODE) ? 1 : 0;
        }
        w.registers += rpt_atom_register_count(atom);
        // 7. Clock pins (a differential pair once) and dedicated inputs.
        if (rpt_atom_pad_has_property(atom, device, PAD_CLOCK))
        {
            // For user families 41 to 45, each atom on a clock pad counts by itself, with no
            // pairing.
            if (m_user_device_family >= 41 && m_user_device_family <= 45)
                ++w.clock_pins;
            else if (!rpt_atom_pad_has_property(atom, device, PAD_PAIR_A) &&
                     !rpt_atom_pad_has_property(atom, device, PAD_PAIR_B))
                ++w.clock_pins;
            else if (atom->get_location_index() != -1)
            {
                // Both pads of a pair should lead to one key. A positive pad uses its own id, the
                // other one the id stored as its partner. If the positive pad has id 12 and its
                // partner names 12, the second insert fails and the pair counts once.
                int key = -1;
                if (rpt_atom_pad_has_property(atom, device, PAD_POSITIVE) ||
                    rpt_atom_pad_has_property(atom, device, PAD_POSITIVE_B))
                    key = pads->get_pad_id_by_global_id(atom->get_location_index());
                else
                {
                    // The atom's location is a global id and has to be turned into a pad id before
                    // the pad can be looked up.
                    const DEV_PAD *pad = pads->get_pad(pads->get_pad_id_by_global_id(atom->get_location_index()));
                    if (pad != nullptr && pad->is_valid_int_enum(PAD_INT_PARTNER))
                        key = pad->get_int_data(PAD_INT_PARTNER);
                }
                // A key of -1 means that no partner was recorded, and such a pin is not counted.
                // Paired pads of atoms without a location never get this far.
                if (key != -1 && clock_pair_keys.insert(key).second)
                    ++w.clock_pins;
            }
        }
        else if (rpt_atom_pad_has_property(atom, device, PAD_DEDICATED_INPUT))
            ++w.dedicated_inputs;
        // 8. Virtual pins among the logic cells.
        if ((atom->is_lcell() || atom->is_lcell_comb() || atom->is_lut() || atom->is_reg_cell() || atom->is_register()) &&
            atom->bit_is_legal(CDB_ATOM_BIT_VIRTUAL_PIN) && atom->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN))
            ++w.virtual_pins;
    }

    RPT_CHECK(DEV_FAMILY_MANAGER::get().has_new_ddb_support(m_user_device_family),
              "fam_info.has_new_ddb_support(user_device)");
    const CDB_ATOM_NETLIST *atom_netlist = m_atom_netlist;
    RPT_ASSERT(atom_netlist != NULL);
    // Overwrites the three counts from the netlist. The steps below look elsewhere only if all
    // three come out as zero.
    CUT_RPT_UTILITY::get_memory_block_counts(*atom_netlist, device, w.mem_a, w.mem_b, w.mem_c);
    if (w.mem_a == 0 && w.mem_b == 0 && w.mem_c == 0)
    {
        const IDB_DATABASE *db = IDB_DATABASE::get_instance();
        if (db != nullptr)
        {
            // The three reads are separate statements on purpose: joined by a logical operator, a
            // successful first read would keep the others from running.
            const bool read_a = db->get_int_global_field(5, w.mem_a);
            const bool read_b = db->get_int_global_field(6, w.mem_b);
            const bool read_c = db->get_int_global_field(7, w.mem_c);
            // One stored field is enough to keep the estimator out, even if its value is 0. The
            // estimator answers only when none of the three could be read.
            if (!read_a && !read_b && !read_c && estimator_ready)
                m_ram_estimator->get_memory_block_counts(w.mem_a, w.mem_b, w.mem_c);
        }
        else if (estimator_ready)
            m_ram_estimator->get_memory_block_counts(w.mem_a, w.mem_b, w.mem_c);
    }

    // Comes last because the rows read the finished walk, including the memory counts set just
    // above.
    add_summary_rows(table_object, w, counter);
    return table_object;
}

// Runs the catalogue from top to bottom, so the order of its entries is both the order in the
// report and the order in which sections may change the context.
void RPT_COLLECTOR::add_summary_rows(RDB_TABLE_OBJECT *table, const RPT_USAGE_WALK &walk,
                                     const CUT_ATOM_COUNTER &counter)
{
    RPT_SUMMARY_CONTEXT context{*this, walk, counter, table, walk.io_registers, false};
    for (const SUMMARY_ROW &row : s_summary_rows)
    {
        // The condition is tested before label or counts are worked out, so a row may rely on its
        // own condition when it reads device data.
        if (!row.condition(context))
            continue;
        switch (row.kind)
        {
        case ROW_KIND::ELEMENT:
        // The two kinds share their code; the flag passed below selects the channel way of finding
        // what is available.
        case ROW_KIND::CHANNEL: {
            RPT_USAGE_RECORD record;
            fill_element_channel_usage_record(record, static_cast<DEV_ELEMENT_ENUM>(row.element),
                                              row.kind == ROW_KIND::CHANNEL);
            record.separate_percent = true;
            rpt_add_row_if(table, rpt_make_usage_row_from_record(record));
            break;
        }
        case ROW_KIND::USAGE3: {
            const bool separate = true;
            const bool force = false;
            // The counts are passed on as worked out, with no clamping here, so a used figure
            // above the available one reaches the row builder unchanged.
            rpt_add_usage_row(table, row.label(context), row.used(context), row.available(context), separate,
                              force);
            break;
        }
        case ROW_KIND::COUNT:
            // The available slot is not read for this kind; count_row puts a filler there.
            table->add_row(rpt_make_name_count_row(row.label(context), row.used(context), 10));
            break;
        case ROW_KIND::VALUE:
            table->add_row(rpt_make_name_value_row(row.label(context), row.value(context)));
            break;
        case ROW_KIND::BLANK:
            table->add_row(rpt_make_blank_row());
            break;
        case ROW_KIND::SECTION:
            // The one case that passes the context on for changing. The logic utilization section
            // uses it to replace the I/O register count that a later row prints.
            row.section(context);
            break;
        }
    }
}

// ---- update after the final placement ------------------------------------------------

namespace
{
// Pairs a text to look for in the first column with the new count for that row.
struct UPDATE_RECORD
{
    std::string label;
    int count;
    bool ratio; // ratio of the register half capacity, else a count
};

// A short row or a null cell reads as empty text, so the searches below need no tests of their
// own.
std::string cell_text(const RDB_TABLE_ROW &row, size_t index)
{
    return index < row.size() && row[index] != nullptr ? row[index]->get_string() : std::string();
}

// The cell becomes a text cell of the same colours.
void set_cell(RDB_TABLE_ROW &row, size_t index, const std::string &text)
{
    // A row without this cell is left as it is; the function replaces cells but does not add them.
    if (index >= row.size() || row[index] == nullptr)
        return;
    RDB_TABLE_ELEMENT *cell = new RDB_TABLE_STRING_ELEMENT(text);
    // The colours must be copied while the old cell still exists, which is why it is deleted after
    // this and before the pointer is replaced.
    cell->set_foreground(row[index]->get_foreground());
    cell->set_background(row[index]->get_background());
    delete row[index];
    row[index] = cell;
}
} // namespace

// Rewrites the register rows of a table that is already filed: counts are taken again from the
// final placement, then rows are found by their label text and their cells replaced. Rows are
// neither added nor removed.
void RPT_COLLECTOR::update_usage_counts(RDB_OBJECT *resource_table)
{
    RPT_ASSERT(m_atom_netlist != nullptr);
    RDB_TABLE_OBJECT *table = dynamic_cast<RDB_TABLE_OBJECT *>(resource_table);
    CUT_RPT_ATOM_LOCATIONS locations(*m_atom_netlist);
    // The source of the placement has to be chosen before the register counts below read the
    // locations.
    choose_placement_source(locations);
    const CUT_RPT_ATOM_STATS stats(*m_atom_netlist, m_base_device_family);
    const DEV_BASIC_INFO *basic_info = m_dev_device != nullptr ? m_dev_device->get_basic_info() : nullptr;
    RPT_ASSERT(basic_info != NULL);
    // A device without this value gives 0, which makes the half capacity 0 as well. The ratio rows
    // then go to the formatter with nothing available.
    const int per_lab = basic_info->is_valid_int_enum(24) ? basic_info->get_int_data(24) : 0;
    const int per_lgm = basic_info->is_valid_int_enum(34) ? basic_info->get_int_data(34) : 0;
    // The product is formed first and halved last, in whole numbers: 100 available, 10 and 4 give
    // 4000, and half is 2000.
    const int half = CUT_RPT_UTILITY::get_dev_elements_available(DEV_ELEMENT_RAM_BLOCK) * per_lab * per_lgm / 2;
    CUT_RPT_ALE_COUNT ale_count;
    ale_count.update_ale_counts_from_placement(*m_atom_netlist, locations, m_base_device_family,
                                               m_facade->get_action_pt_instance());

    const bool fxpi = FXPI::is_fxpi_family(m_base_device_family);
    // The order matters below, because a row takes the first record whose label occurs in its
    // text.
    std::vector<UPDATE_RECORD> records;
    rpt_debug_printf(2, "Primary ff count: %d", ale_count.primary_registers);
    records.push_back({RDB_LU_FF_BY_TYPE_PRIM, ale_count.primary_registers, true});
    rpt_debug_printf(2, "Secondary ff count: %d", ale_count.secondary_registers);
    records.push_back({RDB_LU_FF_BY_TYPE_SEC, ale_count.secondary_registers, true});
    // This count holds for families outside FXPI; for the others it is replaced by the sum below.
    int total = stats.get_lab_dff_count();
    if (fxpi)
    {
        const int fxpi_registers = CUT_RPT_UTILITY::get_fxpi_registers_used(*m_atom_netlist);
        rpt_debug_printf(2, "bypass ff count: %d", ale_count.bypass_registers);
        records.push_back({RDB_LU_CONTROL_CIRCUITRY_FOR_POWER, ale_count.bypass_registers, false});
        rpt_debug_printf(2, "fxpi ff count: %d", fxpi_registers);
        records.push_back({RDB_LU_FF_BY_TYPE_FXPI, fxpi_registers, false});
        // The bypass registers have a row of their own and are not part of this total. With 500
        // primary, 200 secondary and 30 FXPI registers, the total is 730 whatever the bypass
        // count.
        total = ale_count.secondary_registers + fxpi_registers + ale_count.primary_registers;
    }
    rpt_debug_printf(2, "total ff count: %d", total);
    records.push_back({RDB_LU_FF_LOGIC_REGISTERS, total, false});

    // Tested this late, so the counts are still taken and written to the debug output when the
    // object is not a table.
    if (table == nullptr)
        return;
    for (auto it = table->begin(); it != table->end(); ++it)
    {
        RDB_TABLE_ROW *row = *it;
        if (row == nullptr)
            continue;
        const std::string first = cell_text(*row, 0);
        for (const UPDATE_RECORD &record : records)
        {
            // The label may stand anywhere in the cell, so indented rows match as well.
            if (!record.label.empty() && first.find(record.label) == std::string::npos)
                continue;
            rpt_debug_printf(2, "Row matches %s", record.label.c_str());
            rpt_debug_printf(2, "Setting count to %d", record.count);
            if (record.ratio)
            {
                std::string usage;
                std::string percent;
                // Primary and secondary registers are each set against half the capacity, and the
                // call fills both the usage and the percentage text.
                rpt_format_usage_ratio(record.count, half, usage, percent);
                set_cell(*row, 1, usage);
                set_cell(*row, 2, percent);
            }
            else
                set_cell(*row, 1, rpt_format_thousands(record.count, 10));
            // Stops the search over records, not over rows, so a row is rewritten once at most
            // while a second row with the same label is updated too.
            break;
        }
    }
}

// The counterpart of update_usage_counts for the wire-LUT row. It leaves the table untouched when
// there is no design or when the design has BBIC partitions.
void RPT_COLLECTOR::update_usage_rows(RDB_OBJECT *resource_table)
{
    RPT_ASSERT(m_atom_netlist != nullptr);
    KHD_ROOT &root = KHD_ROOT::get();
    // The design is fetched only after has_design has confirmed it, thanks to the order of the two
    // tests.
    if (!root.has_design("") || KHD_UTILS::has_bbic_partitions(root.get_design("")))
        return;
    // The trait picks between two ways of counting, and it is tested on the user family, while
    // both counts are given the base family.
    const int count = DEV_FAMILY_MANAGER::get().test_trait_of(m_user_device_family, 194)
                          ? rpt_count_wire_luts(m_atom_netlist, m_base_device_family)
                          : CUT_RPT_ATOM_STATS(*m_atom_netlist, m_base_device_family).get_wire_lut_count();
    // The search text is joined from two parts, so it matches rows that show both of them with
    // exactly one space between.
    const std::string label = std::string(RDB_LU_COMB_ALUT) + " " + RDB_LU_LUTS_WIRELUT;
    RDB_TABLE_OBJECT *table = dynamic_cast<RDB_TABLE_OBJECT *>(resource_table);
    if (table == nullptr)
        return;
    for (auto it = table->begin(); it != table->end(); ++it)
    {
        RDB_TABLE_ROW *row = *it;
        if (row == nullptr || (!label.empty() && cell_text(*row, 0).find(label) == std::string::npos))
            continue;
        rpt_debug_printf(2, "Row matches %s", label.c_str());
        rpt_debug_printf(2, "Setting count to %d", count);
        // Only the usage cell changes; a percentage in the third column keeps its earlier value.
        // The count is written as plain digits, without the thousands formatting that
        // update_usage_counts applies.
        set_cell(*row, 1, std::to_string(count));
    }
}
