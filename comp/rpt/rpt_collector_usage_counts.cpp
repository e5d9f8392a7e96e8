// Counts the resource usage summary works out itself: fan-out and registers
// of its atom walk, pins, I/O registers and LVDS channels from the pads,
// memory and UFM counts, the HPS section, the interconnect usage rows and the
// CDR PLLs of the receiver clock workaround.
#include <cstdio>
#include <string>
#include <vector>

#include "blocksettings/blocksettings.h"
#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "fieldstore/fieldstore.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partloader/partloader.h"
#include "portmapstore/u2b2_timing_util.h"
#include "reportstore/reportstore.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_summary_sections.h"

namespace
{
// Pad data (booleans) and the package pin item read here.
enum : int
{
    // Items for get_bool_data on a pad. They are read through pad_flag, so an item that is not
    // valid for a pad counts as false.
    PAD_BONDED = 0,
    PAD_LVDS_RX_A = 3,
    PAD_LVDS_RX_B = 4,
    PAD_DIFFERENTIAL = 6,
    PAD_CLOCK = 9,
    PAD_DEDICATED_INPUT = 66,
    PAD_LVDS_RX = 69,
    PAD_LVDS_TX = 70,
    PAD_POSITIVE = 72,
    PAD_CLOCK_PAIR_A = 74,
    PAD_CLOCK_PAIR_B = 76,
    PAD_RX_CHANNEL = 122,
    PAD_TX_CHANNEL = 123,
    // These two index the pad's integer data, which is numbered apart from the booleans: 6 is
    // PAD_DIFFERENTIAL for get_bool_data but PAD_INT_PARTNER for get_int_data. Passing one to the
    // wrong helper compiles without complaint, because the enum is a plain int.
    PAD_INT_PACKAGE_PIN = 1,
    PAD_INT_PARTNER = 6,
    // Boolean item of a package pin, not of a pad; it is read through DEV_PKG_INFO with the pin
    // number from PAD_INT_PACKAGE_PIN.
    PKG_PIN_CONFIGURATION_ONLY = 30,
};

constexpr int DEVICE_TRAIT_NO_DEDICATED_PINS = 41;
constexpr int ELEMENT_UFM = 566;
constexpr int ELEMENT_CDR_PLL = 3492;
constexpr int ATOM_PARAM_UFM_UNUSED = 638;
// The two data items are passed as the item argument of element_int, while the ELEMENT_ constants
// above name the element itself.
constexpr int ELEMENT_DATA_BITS = 6;
constexpr int ELEMENT_DATA_COUNT = 1;
constexpr int FAMILY_VARIANT_HPS = 23;

// Validity is tested before the read, so callers can combine flags freely without checking which
// ones a device defines.
bool pad_flag(const DEV_PAD *pad, int item)
{
    return pad->is_valid_bool_enum(item) && pad->get_bool_data(item);
}

// Yields -1 for an item the pad does not have; callers compare against -1 to detect a missing pin
// or partner.
int pad_int(const DEV_PAD *pad, int item)
{
    return pad->is_valid_int_enum(item) ? pad->get_int_data(item) : -1;
}

// Yields 0 when the info, the element or the item is missing, so a device without the element
// simply adds nothing to a sum or product.
int element_int(const DEV_BASIC_INFO *info, int element, int item)
{
    const DEV_ELEMENT_DESC *desc = info != nullptr ? info->get_element_by_enum(element) : nullptr;
    return desc != nullptr && desc->is_valid_int_enum(item) ? desc->get_int_data(item) : 0;
}


// Calls fn on the atoms of the flattened node list. The netlist is dereferenced without a test, so
// callers check it for null first.
template <class F> void for_each_reportable_atom(const CDB_ATOM_NETLIST *netlist, F &&fn)
{
    for (auto it = netlist->begin_node_list(CDB_TRAVERSE::FLATTEN), end = netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
        fn(*it);
}

// One element to count. Several consecutive entries can share a group, and the group's index is
// the number of group_start entries seen so far, minus one.
struct HPS_ENTRY
{
    int element;
    bool group_start;
};

// The HPS elements in group order; a flagged entry starts the next group.
constexpr HPS_ENTRY rpt_hps_element_table[] = {
    {3341, true},  {3342, true},  {3343, true},  {3347, true},  {3345, true},  {3348, true},  {3346, true},
    {3349, true},  {3350, true},  {3351, true},  {3352, true},  {3353, true},  {3364, true},  {3365, true},
    {3344, true},  {3354, true},  {1257, false}, {3355, true},  {1259, false}, {3356, true},  {1263, false},
    {3357, true},  {1267, false}, {3358, true},  {1269, false}, {3359, true},  {1265, false}, {3360, true},
    {1273, false}, {3361, true},  {1271, false}, {3362, true},  {1275, false}, {3363, true},  {1277, false},
};
// This checks the number of entries only. The number of flagged entries must also equal
// HPS_GROUPS, since add_hps_rows uses the running group index on arrays of that size.
static_assert(sizeof(rpt_hps_element_table) / sizeof(rpt_hps_element_table[0]) == 35);

// Labels in the order in which the flagged table entries start their groups, so both tables must
// be changed together: 3354 is the sixteenth flagged entry and takes the label at index 15. The
// addresses of the label pointers are stored, so the text is looked up when a row is written.
const char *const *const s_hps_group_labels[] = {
    &RDB_HPS_BOOT_FROM_FPGA,        &RDB_HPS_CLOCKS_RESETS,        &RDB_HPS_CROSS_TRIGGER,
    &RDB_HPS_HPS2FPGA,              &RDB_HPS_FPGA2HPS,             &RDB_HPS_HPS2FPGA_LIGHT_WEIGHT,
    &RDB_HPS_FPGA2SDRAM,            &RDB_HPS_INTERRUPTS,           &RDB_HPS_JTAG,
    &RDB_HPS_LOAN_IO,               &RDB_HPS_MPU_EVENT_STANDBY,    &RDB_HPS_MPU_GENERAL_PURPOSE,
    &RDB_HPS_STM_EVENT,             &RDB_HPS_TPIU_TRACE,           &RDB_HPS_DMA,
    &RDB_HPS_PERIPHERAL_CAN,        &RDB_HPS_PERIPHERAL_EMAC,      &RDB_HPS_PERIPHERAL_I2C,
    &RDB_HPS_PERIPHERAL_NAND,       &RDB_HPS_PERIPHERAL_QSPI,      &RDB_HPS_PERIPHERAL_SDMMC,
    &RDB_HPS_PERIPHERAL_SPI_MASTER, &RDB_HPS_PERIPHERAL_SPI_SLAVE, &RDB_HPS_PERIPHERAL_UART,
    &RDB_HPS_PERIPHERAL_USB,
};
constexpr int HPS_GROUPS = 25;
static_assert(sizeof(s_hps_group_labels) / sizeof(s_hps_group_labels[0]) == HPS_GROUPS);

} // namespace

// ---- per-atom counts ------------------------------------------------------------

int rpt_oterm_fanout(const CDB_ATOM_OTERM *start, int &count)
{
    // A null start leaves count as it was. Otherwise count is added to, never reset, so a caller
    // can accumulate over several terminals.
    if (start == nullptr)
        return 0;
    // Router-created wires are followed depth first with an explicit stack;
    // each entry keeps the wires' output terminals of its path, so a loop of
    // wires ends where it would enter a terminal of its own path again.
    struct FRAME
    {
        const CDB_ATOM_OTERM *oterm;
        std::vector<const CDB_ATOM_OTERM *> path;
        // True for the start terminal alone; it limits the global test below to loads reached
        // without passing through a wire.
        bool top;
    };
    // Two tallies run side by side: count takes every load that is not a router wire, result
    // leaves out clock buffers without clkselect. A start driving a wire that feeds three
    // registers and one such buffer adds 4 to count and returns 3.
    int result = 0;
    bool only_plain_clkbufs = true;
    bool direct_global = false;
    std::vector<FRAME> stack;
    stack.push_back({start, {start}, true});
    while (!stack.empty())
    {
        // The frame is moved out before the pop because the pushes below may reallocate the stack
        // and would invalidate a reference to its top.
        FRAME frame = std::move(stack.back());
        stack.pop_back();
        for (const CDB_ATOM_ITERM *iterm : frame.oterm->fanout(CDB_TRAVERSE::FLATTEN))
        {
            const CDB_ATOM_NODE *dst_node = iterm->get_atom();
            RPT_ASSERT(dst_node != 0);
            if (CUT_LCELL_UTIL::atom_is_router_created_wire(dst_node))
            {
                for (const CDB_ATOM_OTERM *wire_out : dst_node->oterms())
                {
                    // Only the current path is searched, not all wires visited, so a wire reached
                    // along two separate branches is followed twice and its loads count once per
                    // branch.
                    bool on_path = false;
                    for (const CDB_ATOM_OTERM *seen : frame.path)
                        on_path = on_path || seen == wire_out;
                    if (on_path)
                        continue;
                    std::vector<const CDB_ATOM_OTERM *> path = frame.path;
                    path.push_back(wire_out);
                    stack.push_back({wire_out, std::move(path), false});
                }
            }
            else if (dst_node->is_clkbuf() && !CUT_CLKBUF_UTIL::does_clkbuf_use_clkselect(dst_node))
                ++count;
            else
            {
                ++count;
                ++result;
                only_plain_clkbufs = false;
                if (frame.top && iterm->is_global())
                    direct_global = true;
            }
        }
    }
    // One global load directly on the start makes the returned fan-out 0 even if ordinary loads
    // exist, and so does having no loads other than plain clock buffers. The additions to count
    // stay in both cases.
    if (only_plain_clkbufs || direct_global)
        return 0;
    return result;
}

int rpt_atom_register_count(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    // Virtual pins are ruled out before the pin test, so they never reach the I/O register count.
    // The legality test comes first so that the bit is read only on atoms that have it.
    if (atom->bit_is_legal(CDB_ATOM_BIT_VIRTUAL_PIN) && atom->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN))
        return 0;
    // The one case that can give more than 1; the cases below give one register per atom.
    if (atom->is_pin())
        return CUT_ATOM_IO::get_number_of_io_registers(atom);
    if (atom->is_lcell() && atom->has_registered_oterm())
        return 1;
    if (atom->is_reg_cell() &&
        (atom->get_atom_type() == CDB_ATOM_TYPE_FF || atom->get_atom_type() == CDB_ATOM_TYPE_FF_EXT))
        return 1;
    return 0;
}

// Looks up the pad under a placed pin atom and reads one boolean item from it. A missing device,
// an atom that is no pin or has none of the three bits set, and an unplaced atom all give false.
bool rpt_atom_pad_has_property(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device, int property)
{
    if (device == nullptr)
        return false;
    const bool use_dev = DEV_FAMILY_MANAGER::get().has_new_ddb_support(device->get_basic_info()->get_family_enum());
    RPT_ASSERT(use_dev);
    const DEV_PAD_INFO *pad_info = device->get_pad_info();
    RPT_ASSERT(pad_info != NULL);
    RPT_ASSERT(atom != NULL);
    if (!atom->is_pin() || !(atom->test_bit(4) || atom->test_bit(5) || atom->test_bit(6)))
        return false;
    if (atom->get_location_index() == -1)
        return false;
    // The atom's location is a global id and must be translated before it can index the pads; -1
    // means that no pad has that id.
    const int pad_id = pad_info->get_pad_id_by_global_id(atom->get_location_index());
    if (pad_id == -1)
        return false;
    const DEV_PAD *pad = pad_info->get_pad(pad_id);
    return pad != nullptr && pad_flag(pad, property);
}

// Counts bonded pads of one kind, PAD_CLOCK or PAD_DEDICATED_INPUT; any other kind gives 0. The
// all_clock_pins flag matters for clock pads only.
int rpt_count_device_pins(const DEV_DEVICE *device, int kind, bool all_clock_pins)
{
    if (device == nullptr)
        return 0;
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    RPT_CHECK(basic_info != nullptr, "basic_info");
    const DEV_PAD_INFO *pad_info = device->get_pad_info();
    RPT_ASSERT(pad_info != NULL);
    const DEV_PKG_INFO *pkg_info = device->get_pkg_info();
    RPT_ASSERT(NULL != pkg_info);
    if (DEV_PART_MANAGER::get().test_device_trait_of(basic_info->get_device_enum(), DEVICE_TRAIT_NO_DEDICATED_PINS))
        return 0;
    int count = 0;
    for (int id = 0; id < pad_info->get_number_of_pads(); ++id)
    {
        const DEV_PAD *pad = pad_info->get_pad(id);
        RPT_ASSERT(pad != 0);
        if (!pad_flag(pad, PAD_BONDED))
            continue;
        const int pin = pad_int(pad, PAD_INT_PACKAGE_PIN);
        // A pad without a package pin number skips this test and can still be counted.
        if (pin != -1 && pkg_info->is_valid_pin_bool_enum(pin, PKG_PIN_CONFIGURATION_ONLY) &&
            pkg_info->get_pin_bool_data(pin, PKG_PIN_CONFIGURATION_ONLY))
            continue;
        // A dedicated input that is also a clock pad is left to the clock count, so the two kinds
        // never overlap and their counts can be subtracted together.
        if (kind == PAD_DEDICATED_INPUT)
            count += pad_flag(pad, PAD_DEDICATED_INPUT) && !pad_flag(pad, PAD_CLOCK) ? 1 : 0;
        else if (kind == PAD_CLOCK && pad_flag(pad, PAD_CLOCK))
        {
            // Without all_clock_pins, a partnered clock pad must be the positive one or carry
            // PAD_CLOCK_PAIR_B to count. For a pair with one positive pad and no PAIR_B flag this
            // gives 1 instead of 2; pads without a partner are counted either way.
            const bool partnered = pad_int(pad, PAD_INT_PARTNER) != -1;
            if (!all_clock_pins && partnered && !pad_flag(pad, PAD_POSITIVE) && !pad_flag(pad, PAD_CLOCK_PAIR_B))
                continue;
            ++count;
        }
    }
    return count;
}

// Each user pin brings a fixed number of registers per family group, reduced for clock and
// dedicated input pins. With p = 100, c = 8 and d = 2 the three formulas give 560, 270 and 470.
// Families in none of the lists get 0.
int rpt_io_registers_available(const DEV_DEVICE *device, DEV_FAMILY_ENUM family)
{
    const int p = CUT_RPT_UTILITY::get_user_pins_available();
    const int c = rpt_count_device_pins(device, PAD_CLOCK, true);
    const int d = rpt_count_device_pins(device, PAD_DEDICATED_INPUT, true);
    if (rpt_is_one_of(family, {70, 6, 7, 11, 37, 38, 39, 54, 59, 60, 64, 65}))
        return 6 * p - 4 * c - 4 * d;
    if (rpt_is_one_of(family, {66, 17}))
        return 3 * (p - c - d);
    if (rpt_is_one_of(family, {14, 18, 57, 63, 71}))
        return 5 * p - 3 * c - 3 * d;
    return 0;
}

int rpt_memory_implementation_bits(int a, int b, int c, int d, const DEV_BASIC_INFO *basic_info)
{
    // The block counts are widened before multiplying, so the products do not overflow int. The d
    // blocks are charged the bits of two elements together, and an element the device lacks
    // contributes 0.
    const long long bits = static_cast<long long>(a) * element_int(basic_info, 261, ELEMENT_DATA_BITS) +
                           static_cast<long long>(b) * element_int(basic_info, 262, ELEMENT_DATA_BITS) +
                           static_cast<long long>(c) * element_int(basic_info, 263, ELEMENT_DATA_BITS) +
                           static_cast<long long>(d) * (element_int(basic_info, 259, ELEMENT_DATA_BITS) +
                                                        element_int(basic_info, 202, ELEMENT_DATA_BITS));
    // Saturates instead of wrapping: 300000 blocks of 10240 bits make 3072000000, which is
    // returned as 2147483647.
    return static_cast<int>(bits > 0x7fffffff ? 0x7fffffff : bits);
}

void rpt_count_lvds_pad_channels(const DEV_DEVICE *device, int *total_rx_count, int *total_tx_count)
{
    RPT_ASSERT(device != 0);
    RPT_ASSERT(total_rx_count != 0);
    RPT_ASSERT(total_tx_count != 0);
    const DEV_PAD_INFO *pad_info = device->get_pad_info();
    RPT_ASSERT(pad_info != 0);
    *total_rx_count = 0;
    *total_tx_count = 0;
    for (int id = 0; id < pad_info->get_number_of_pads(); ++id)
    {
        const DEV_PAD *pad = pad_info->get_pad(id);
        RPT_ASSERT(pad != 0);
        // Only the positive pad of a pair passes, so a pair is counted once, and its partner must
        // be bonded too.
        if (!pad_flag(pad, PAD_BONDED) || !pad_flag(pad, PAD_DIFFERENTIAL) || !pad_flag(pad, PAD_POSITIVE) ||
            !pad->is_valid_int_enum(PAD_INT_PARTNER))
            continue;
        const DEV_PAD *negative_lvds_pad = pad_info->get_pad(pad->get_int_data(PAD_INT_PARTNER));
        RPT_ASSERT(negative_lvds_pad != 0);
        if (!pad_flag(negative_lvds_pad, PAD_BONDED))
            continue;
        // Receive takes precedence: a pad with PAD_LVDS_RX that fails the channel tests is not
        // tried as a transmitter.
        if (pad_flag(pad, PAD_LVDS_RX))
        {
            if (pad_flag(pad, PAD_RX_CHANNEL) && (pad_flag(pad, PAD_LVDS_RX_A) || pad_flag(pad, PAD_LVDS_RX_B)))
                ++*total_rx_count;
        }
        else if (pad_flag(pad, PAD_LVDS_TX) && pad_flag(pad, PAD_TX_CHANNEL))
            ++*total_tx_count;
    }
}

int rpt_ufm_blocks_available(const DEV_BASIC_INFO *basic_info)
{
    return element_int(basic_info, ELEMENT_UFM, ELEMENT_DATA_COUNT);
}

int rpt_count_ufm_blocks_used(const CDB_ATOM_NETLIST *netlist)
{
    if (netlist == nullptr)
        return 0;
    int used = 0;
    for_each_reportable_atom(netlist, [&](const CDB_ATOM_NODE *atom) {
        // An atom counts as used unless the parameter can be read and is true, so a missing
        // parameter means used.
        bool unused = false;
        if (atom->is_element(ELEMENT_UFM) &&
            !(cga_current_interface()->get_bool_data(atom, ATOM_PARAM_UFM_UNUSED, unused) && unused))
            ++used;
    });
    return used;
}

int rpt_count_wire_luts(const CDB_ATOM_NETLIST *netlist, DEV_FAMILY_ENUM family)
{
    RPT_CHECK(DBCM_BUNDLE_SINGLETON::get_bundle() != nullptr, "bundle != NULL");
    const std::unique_ptr<U2B2_TIMING_UTIL> util = U2B2_TIMING_UTIL::create_util(family);
    int count = 0;
    if (netlist == nullptr)
        return 0;
    for_each_reportable_atom(netlist, [&](const CDB_ATOM_NODE *atom) {
        // The cheap tests run first, so is_wire_lut is asked only about placed flip-flop atoms.
        if (atom->is_reg_cell() && atom->get_atom_type() == CDB_ATOM_TYPE_FF && atom->get_location_index() != -1 &&
            util->is_wire_lut(atom))
            ++count;
    });
    return count;
}

// ---- sections of the summary --------------------------------------------------------

void RPT_COLLECTOR::add_hps_rows(RDB_TABLE_OBJECT *table, const CUT_ATOM_COUNTER &counter)
{
    // Families 48 and 50 get the section only for the HPS variant; other families are decided by
    // the total availability below.
    if ((m_base_device_family == 48 || m_base_device_family == 50) &&
        dev_get_family_variant_of(static_cast<DEV_PART_ENUM>(m_part)) != FAMILY_VARIANT_HPS)
        return;
    int used[HPS_GROUPS] = {};
    int available[HPS_GROUPS] = {};
    int total = 0;
    int group = -1;
    for (const HPS_ENTRY &entry : rpt_hps_element_table)
    {
        if (entry.group_start || group < 0)
            ++group;
        // Usage is summed over all elements of the group, while availability comes from its first
        // element alone. The second element is thus an alternative use of the same blocks: 3354
        // and 1257 both add to used[15], and only 3354 sets available[15].
        used[group] += counter.get_count_of(entry.element);
        if (entry.group_start)
        {
            const int avail = CUT_RPT_UTILITY::get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(entry.element));
            available[group] += avail;
            total += avail;
        }
        // Caps usage at the group's availability, which must already be added above. With 2
        // available and 1 + 2 used, the row shows 2.
        if (used[group] > available[group])
            used[group] = available[group];
    }
    // Nothing has been written so far, so a device without any of these elements gets neither
    // heading nor blank row.
    if (total == 0)
        return;
    table->add_row(rpt_make_name_value_row(RDB_TOTAL_HPS, ""));
    for (int g = 0; g < HPS_GROUPS; ++g)
    {
        const bool separate = false;
        const bool force = false;
        rpt_add_usage_row(table, std::string("    -- ") + *s_hps_group_labels[g], used[g], available[g],
                          separate, force);
    }
    table->add_row(rpt_make_name_value_row("", ""));
}

void RPT_COLLECTOR::add_interconnect_usage_rows(RDB_TABLE_OBJECT *table)
{
    const IDB_DATABASE *db = IDB_DATABASE::get_instance();
    if (db == nullptr || m_cdb_chip == nullptr || !m_cdb_chip->has_routing_information())
        return;
    // Read in this order; the reads stop at the first field that is missing.
    constexpr int fields[6] = {10, 9, 12, 11, 14, 13};
    float values[6] = {};
    for (int k = 0; k < 6; ++k)
    {
        // Both rows are added after the loop, so one missing field suppresses them both and no
        // half-filled section appears.
        if (!db->get_float_global_field(fields[k], values[k]))
            return;
    }
    char text[128];
    // Even positions of values hold the averages and odd ones the peaks, so this row prints fields
    // 10, 12 and 14 and the next one 9, 11 and 13. Averages of 12.34, 11 and 13.5 print as "12.3%
    // / 11.0% / 13.5%".
    std::snprintf(text, sizeof text, "%0.1f%% / %0.1f%% / %0.1f%%", values[0], values[2], values[4]);
    table->add_row(rpt_make_name_value_row(RDB_DETAILED_INTERCONNECT_AVERAGE_USAGE, text));
    std::snprintf(text, sizeof text, "%0.1f%% / %0.1f%% / %0.1f%%", values[1], values[3], values[5]);
    table->add_row(rpt_make_name_value_row(RDB_DETAILED_INTERCONNECT_PEAK_USAGE, text));
}

void RPT_COLLECTOR::count_rx_clock_workaround_cdr_plls(RPT_USAGE_RECORD &record) const
{
    // The old usage is cleared first, so a collector without a netlist reports 0 used while the
    // availability is still filled in.
    record.used = 0;
    if (m_atom_netlist != nullptr)
    {
        for_each_reportable_atom(m_atom_netlist, [&](const CDB_ATOM_NODE *atom) {
            RPT_CHECK(atom != nullptr, "(*iter)");
            if (atom->is_element(ELEMENT_CDR_PLL) && CUT_ATOM_UTIL::is_cdr_pll_atom_in_BTI_mode(atom, 1))
                ++record.used;
        });
    }
    record.available = CUT_RPT_UTILITY::get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(ELEMENT_CDR_PLL));
}
