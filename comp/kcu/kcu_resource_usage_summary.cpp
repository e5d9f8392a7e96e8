// The tools' resource usage summary: one walk over the netlist's atoms
// gathers the counts, then one catalogue of row conditions builds the table.
#include "kcu_resource_usage_sys.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kcu_msg.h"
#include "kcu_ram_utility_sys.h"
#include "kcu_reporting_sys.h"
#include "lutmaskkit/lutmaskkit.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "partcatalog/dev_basic_info_items.h"
#include "partcatalog/dev_device.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "switchreader/switchreader.h"

namespace
{
// Port kinds of a logic cell.
constexpr int PORT_LUT_DATA_FIRST = 12;
// The range is inclusive, so ports 12 to 19 are the eight data inputs of a LUT.
// lcell_count_used_data_inputs walks this range, and lcell_is_wire_lut subtracts the first port
// from a port number to get an input position from 0 to 7.
constexpr int PORT_LUT_DATA_LAST = 19;
constexpr int PORT_EXTRA_INPUT = 170;
// The order matters: lcell_is_in_carry_chain looks for the first of these ports that is used and
// judges the carry input by that one alone.
constexpr int CARRY_INPUTS[] = {2, 107, 108};
// Tied to the data port range: eight ports give counts from 0 to 8, hence nine entries. Widening
// the range means raising this too, or the range check in count_logic will report.
constexpr int MAX_LUT_SIZE = 9; // histogram entries 0 to 8

// Device elements that steer the table.
constexpr int ELEMENT_LCELL = 7;
// One of these is enough to make a device an LGM device, provided it has no ELEMENT_LCELL, which
// takes precedence in SUMMARY::lgm_device.
constexpr int LGM_ELEMENTS[] = {557, 558, 643, 644, 645};
constexpr int ELEMENT_MACROCELL = 252;
constexpr int MEMORY_ELEMENTS[] = {259, 262, 261, 263, 648};
// Also a member of MEMORY_ELEMENTS. Its presence on the device splits the memory bits into a
// LUTRAM row and a block memory row; without it there is one memory row.
constexpr int ELEMENT_LUTRAM_PAIR = 648;
constexpr int ELEMENT_UFM = 566;
constexpr int ELEMENT_DLL = 441;
constexpr int ELEMENT_DSP_FIXED = 264;
constexpr int ELEMENT_DSP_OTHER = 328;
constexpr int ELEMENT_DSP_FLOATING = 1329;
constexpr int ELEMENT_DSP_PRIME = 3558;
constexpr int ELEMENT_SERDES = 3384;
// Supplies the available figure for both SERDES rows, while ELEMENT_SERDES decides whether those
// rows appear.
constexpr int ELEMENT_SERDES_AVAILABLE = 1120;
// This element gates the four transceiver PCS and PMA rows, the transmitter rows included, not
// just its own.
constexpr int ELEMENT_HSSI_RX_PMA = 3375;
constexpr int ELEMENT_HSSI_TX_PMA = 3378;
// The order here is the order of the per-kind rows in kcu_add_pll_rows. A kind added to the list
// joins both the total and the breakdown.
constexpr int PLL_KINDS[] = {49, 193, 3337, 858, 896, 3338, 1381, 1385};

const char *const SUB_ROW = "    -- ";

bool has_element(const DEV_BASIC_INFO *info, int element)
{
    return info->get_element_by_enum(element) != nullptr;
}

// The array is taken by reference so that its length is deduced, and the element lists can grow
// without a separate count. The search ends at the first element the device has.
template <size_t N>
bool has_any_element(const DEV_BASIC_INFO *info, const int (&elements)[N])
{
    for (int e : elements)
    {
        if (has_element(info, e))
            return true;
    }
    return false;
}

void add_row(RDB_TABLE_OBJECT *table, RDB_TABLE_ROW *row)
{
    table->add_row(row);
}

void add_empty_row(RDB_TABLE_OBJECT *table)
{
    table->add_row(rdb_create_empty_row());
}

void add_text_row(RDB_TABLE_OBJECT *table, const std::string &label, const std::string &value)
{
    table->add_row(rdb_create_row({label, value}));
}

std::string sub_row(const std::string &text)
{
    return SUB_ROW + text;
}

// A terminal is live when it is driven, or not inverted (an undriven
// inverted input is a constant).
bool iterm_is_live(const CDB_ATOM_ITERM *iterm)
{
    return iterm != nullptr && (iterm->get_raw_source() != nullptr || !iterm->is_inverted());
}

// The counts of one walk.
struct SUMMARY_COUNTS
{
    // Filled by walk and read-only afterwards. Pins are kept apart from logic; virtual pins are
    // logic atoms that count_logic takes out before it counts logic elements.
    int pins = 0, input_pins = 0, output_pins = 0, bidir_pins = 0;
    int virtual_pins = 0;
    // The sum of logic_cells and register_atoms, since count_logic raises this one together with
    // exactly one of the other two.
    int logic_elements = 0;
    int logic_cells = 0;
    int register_atoms = 0;
    int carry_chain_cells = 0;
    int wire_luts = 0;
    // Indexed by the number of used data inputs. Wire LUTs, simple registers and register cells
    // leave count_logic before reaching it, so its sum can be lower than logic_cells.
    std::array<int, MAX_LUT_SIZE> histogram{};
    int rx_pcs = 0, tx_pcs = 0;
    int rx_pma = 0, tx_pma = 0;
    int ram_atoms = 0, lutram_atoms = 0;
    int user_inserted = 0;
    int multiplier_atoms = 0;
    int registers = 0;
    // Held in 64 bits because it sums the fan-out of the whole netlist, where a single atom's
    // fan-out fits an int.
    int64_t fanout_total = 0;
    int fanout_atoms = 0;
    int max_fanout = 0;
    // Stays null when no counted atom has fan-out, which is one of the conditions
    // SUMMARY::fanout_rows tests before the name is looked up.
    const CDB_ATOM_NODE *max_fanout_atom = nullptr;
    // The two legal flags record whether at least one visited atom supports the bit at all. The
    // matching rows need both the flag and a count above zero.
    bool virtual_pin_bit_legal = false;
    bool multiplier_bit_legal = false;
};

// Raises the total and one direction count, testing input, output and bidirectional in that order.
// These counts serve the debug trace; the pin row of the table takes its number from
// CUT_RPT_UTILITY instead.
void count_pin(const CDB_ATOM_NODE *atom, SUMMARY_COUNTS &c)
{
    ++c.pins;
    if (atom->test_bit(CDB_ATOM_BIT_INPUT_PIN))
        ++c.input_pins;
    else if (atom->test_bit(CDB_ATOM_BIT_OUTPUT_PIN))
        ++c.output_pins;
    else if (atom->test_bit(CDB_ATOM_BIT_BIDIR_PIN))
        ++c.bidir_pins;
    else
        MSG_INTERNAL_ERROR::report("Unsupported atom pin type.", "KCU", __FILE__, __LINE__);
}

// Sorts one logic atom through a series of early exits, so the order of the steps defines what
// each count means. Virtual pins leave first, then register cells, simple registers and wire LUTs;
// what remains goes into the histogram by input count.
void count_logic(const CDB_ATOM_NODE *atom, bool invertors_are_wires, SUMMARY_COUNTS &c)
{
    c.virtual_pin_bit_legal = c.virtual_pin_bit_legal || atom->bit_is_legal(CDB_ATOM_BIT_VIRTUAL_PIN);
    // Must come before the logic counts: a virtual pin that went further would inflate the logic
    // element total as well as its own row.
    if (atom->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN))
    {
        ++c.virtual_pins;
        return;
    }
    ++c.logic_elements;
    const bool is_logic_cell = atom->is_lcell() || atom->is_lcell_comb();
    if (is_logic_cell)
        ++c.logic_cells;
    else
        ++c.register_atoms;
    if (!is_logic_cell || atom->is_reg_cell())
        return;
    // Counted before the exits below, so a cell that is a simple register or a wire LUT is still
    // tested for membership of a carry chain.
    if (lcell_is_in_carry_chain(atom))
        ++c.carry_chain_cells;
    if (atom->has_registered_oterm() && CUT_ATOM_UTIL::is_simple_register(atom))
        return;
    // A wire LUT that the user inserted or asked to keep is treated as real logic. It goes on to
    // the histogram, and since wire LUTs are later subtracted from the logic cells, it also stays
    // in the combinational total.
    if (lcell_is_wire_lut(atom, invertors_are_wires) && !atom->is_user_inserted() && !atom->is_user_kept())
    {
        ++c.wire_luts;
        return;
    }
    // With all eight data ports in use the index is 8, the last valid entry. The check guards the
    // array against a port range that has outgrown MAX_LUT_SIZE.
    const int inputs = lcell_count_used_data_inputs(atom);
    if (inputs < 0 || inputs >= MAX_LUT_SIZE)
        MSG_INTERNAL_ERROR::report("num_lut_inputs >= 0 && num_lut_inputs < max_lut_size", "KCU", __FILE__,
                                   __LINE__);
    ++c.histogram[static_cast<size_t>(inputs)];
}

void count_other(const CDB_ATOM_NODE *atom, SUMMARY_COUNTS &c)
{
    // The tests form one chain, so an atom raises at most one count. The exclusion test stands
    // before the transceiver tests so that an excluded atom is not taken for a PCS or PMA.
    if (atom->is_ram_block())
        ++c.ram_atoms;
    else if (atom->is_lutram())
        ++c.lutram_atoms;
    else if (atom->is_hssi_excluded())
        return;
    else if (atom->is_hssi_rx_pcs())
        ++c.rx_pcs;
    else if (atom->is_hssi_rx_pma())
        ++c.rx_pma;
    else if (atom->is_hssi_tx_pcs())
        ++c.tx_pcs;
    else if (atom->is_hssi_tx_pma())
        ++c.tx_pma;
}

// Visits the flattened netlist once. Each atom goes to one of three counters by kind, and then
// through the counts that cut across kinds: user-inserted atoms, multiplier mode, registers and
// fan-out.
SUMMARY_COUNTS walk(const CDB_ATOM_NETLIST &netlist, bool invertors_are_wires)
{
    SUMMARY_COUNTS c;
    for (auto it = netlist.begin_node_list(CDB_TRAVERSE::FLATTEN), end = netlist.end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        if (atom->is_pin())
            count_pin(atom, c);
        else if (atom->is_lcell() || atom->is_lcell_comb() || atom->is_reg_cell())
            count_logic(atom, invertors_are_wires, c);
        else
            count_other(atom, c);

        if (atom->is_user_inserted())
            ++c.user_inserted;
        // The bit is tested only after the atom is known to support it; an atom type without the
        // bit leaves both the flag and the count alone.
        if (atom->bit_is_legal(CDB_ATOM_BIT_MULTIPLIER_MODE))
        {
            c.multiplier_bit_legal = true;
            if (atom->test_bit(CDB_ATOM_BIT_MULTIPLIER_MODE))
                ++c.multiplier_atoms;
        }
        c.registers += atom_register_count(atom);
        // Black boxes are left out of the fan-out total and of the number of atoms alike, so the
        // average fan-out is taken over the same atoms that supplied the total.
        if (!atom->is_blackbox())
        {
            const int fanout = atom->get_number_of_fanout_nodes(CDB_TRAVERSE::FLATTEN);
            c.fanout_total += fanout;
            ++c.fanout_atoms;
            // The strict comparison keeps the first atom met when several share the highest
            // fan-out, and leaves the pointer null while the fan-out seen is zero.
            if (fanout > c.max_fanout)
            {
                c.max_fanout = fanout;
                c.max_fanout_atom = atom;
            }
        }
    }
    return c;
}

// The DSP rows of the families with their own DSP blocks, and of the others.
void add_dsp_rows(RDB_TABLE_OBJECT *table, int base_family, const CDB_ATOM_NETLIST &netlist,
                  const CUT_ATOM_COUNTER &counter)
{
    // Base families whose usage is given in MAC elements by CUT_RPT_UTILITY. For other families
    // the fixed and floating counts of the atom counter are added up.
    static const int MAC_FAMILIES[] = {7, 14, 18, 47, 54, 57, 64, 67, 71};
    add_empty_row(table);
    bool mac_family = false;
    for (int f : MAC_FAMILIES)
        mac_family = mac_family || f == base_family;
    if (mac_family)
    {
        const int used = CUT_RPT_UTILITY::get_dsp_mac_elements_used(netlist);
        kcu_print_debug(2, "Total Number of DSP Elements used = %d", used);
        // Family 14 has a label of its own and is tested first. The remaining MAC families are
        // split by whether their block uses 18-bit or 9-bit elements.
        const char *label = base_family == 14 ? RDB_DSP_9_BIT_BLOCK_ELEMENTS_TESSARYII
                            : CUT_MAC_UTIL::mac_block_uses_18_bit_elements(static_cast<DEV_FAMILY_ENUM>(base_family))
                                ? RDB_DSP_18_BIT_BLOCK_ELEMENTS
                                : RDB_DSP_9_BIT_BLOCK_ELEMENTS;
        kcu_add_count_row(label, used, table);
    }
    else
    {
        const int fixed = counter.get_count_of(ELEMENT_DSP_FIXED);
        const int floating = counter.get_count_of(ELEMENT_DSP_FLOATING);
        kcu_print_debug(2, "Total Number of DSP Elements used = %d", fixed + floating);
        kcu_add_count_row(RDB_DSP_HLES, fixed + floating, table);
        // Families 8, 9 and 61 get the total alone. For the others the two sub-rows add up to it:
        // 6 fixed and 2 floating give a total of 8 with 6 and 2 below.
        if (base_family != 8 && base_family != 9 && base_family != 61)
        {
            kcu_add_count_row(sub_row(RDB_INT_DSP_HLES), fixed, table);
            kcu_add_count_row(sub_row(RDB_FP_DSP_HLES), floating, table);
        }
    }
    add_empty_row(table);
}

void add_dsp_prime_rows(RDB_TABLE_OBJECT *table, int base_family, const CUT_ATOM_COUNTER &counter)
{
    add_empty_row(table);
    const int used = counter.get_count_of(ELEMENT_DSP_PRIME);
    kcu_print_debug(2, "Total Number of DSP_PRIME Elements used = %d", used);
    // Family 48 gets the trace but no count row; the blank rows around it are added in either
    // case.
    if (base_family != 48)
        kcu_add_count_row(RDB_TOTAL_DSP_PRIME_HLES, used, table);
    add_empty_row(table);
}

// The rows of the transceiver blocks counted for the synthesis report.
void add_synthesis_hssi_rows(RDB_TABLE_OBJECT *table, const CDB_ATOM_NETLIST &netlist,
                             const CUT_ATOM_COUNTER &counter, bool used_only)
{
    // Pairs a row label with its trace format. The format goes straight to kcu_print_debug with
    // one int, so each must hold exactly one %d.
    struct HSSI_ROW
    {
        const char *label;
        const char *trace;
        int count;
    };
    // The counts are worked out while the array is built, before the first row is added. EHIPs are
    // the sum of two element kinds, so the two share one row.
    const HSSI_ROW rows[] = {
        {"Total HSSI RX channels", "Number of HSSI RX Channels = %d", CUT_RPT_UTILITY::get_ovx_rx_pma_used(netlist)},
        {"Total HSSI TX channels", "Number of HSSI TX Channels = %d", CUT_RPT_UTILITY::get_ovx_tx_pma_used(netlist)},
        {"Total HSSI tiles", "Number of HSSI tiles = %d", counter.get_count_of(3508)},
        {"Total HSSI tile channels", "Number of HSSI tile channels = %d", counter.get_count_of(3505)},
        {"Total HSSI PCIEs", "Number of HSSI PCIEs = %d", counter.get_count_of(3504)},
        {"Total HSSI EHIPs", "Number of HSSI EHIPs = %d", counter.get_count_of(3479) + counter.get_count_of(3448)},
    };
    for (const HSSI_ROW &r : rows)
    {
        kcu_print_debug(2, r.trace, r.count);
        // A count of zero is traced but gets no row. Zero is passed as the available figure, so
        // the row shows the bare count without a percentage.
        if (r.count > 0)
            add_row(table, kcu_make_usage_row(r.label, r.count, 0, used_only));
    }
}
} // namespace

// Groups the digits in threes from the right by first cutting off the leading group. The sign is
// put back at the end so that it does not take part in the grouping.
std::string kcu_format_with_thousands(int64_t value)
{
    const bool negative = value < 0;
    // Through unsigned, so the most negative value has its digits too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    // The leading group has one to three digits. 1234567 has seven, so the lead is 1 and the
    // result is 1,234,567; 123456 has six, so the lead is 3 rather than 0 and no comma comes
    // first.
    const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3)
    {
        out += ',';
        out.append(digits, i, 3);
    }
    return negative ? "-" + out : out;
}

// Gives the used count alone when nothing is available, which also keeps zero out of the division
// below. Otherwise it adds the available count and a percentage.
std::string kcu_format_usage(int64_t used, int64_t available)
{
    const std::string used_text = kcu_format_with_thousands(used);
    if (available == 0)
        return used_text;
    const std::string available_text = kcu_format_with_thousands(available);
    // In 64 bits: used x 100 must not wrap for large designs.
    if (used != 0 && used * 100 < available)
        return used_text + " / " + available_text + " ( < 1 % )";
    // The division rounds down, so 999 of 1000 shows 99 %. The case above catches small non-zero
    // use: 5 of 1000 shows < 1 % instead of 0 %, while 0 of 1000 comes here and shows 0 %.
    return used_text + " / " + available_text + " ( " + std::to_string(used * 100 / available) + " % )";
}

// Returns null when there is nothing to show, that is when both numbers are zero after used_only
// has been applied. Callers have to expect that.
RDB_TABLE_ROW *kcu_make_usage_row(const std::string &label, int used, int available, bool used_only)
{
    // Dropping the available figure has two effects: 12 of 100 is shown as 12 alone, and an
    // element with no use gets no row, where it would otherwise read 0 / 100 ( 0 % ).
    if (used_only)
        available = 0;
    if (used == 0 && available == 0)
        return nullptr;
    return rdb_create_row({label, kcu_format_usage(used, available)});
}

RDB_TABLE_ROW *kcu_make_element_usage_row(int element, int used, bool used_only)
{
    // The label is the marketing name with a plural s, and the available figure comes from
    // CUT_RPT_UTILITY for the same element number, so label and limit belong together.
    return kcu_make_usage_row(kcu_get_marketing_name(element) + "s", used,
                              CUT_RPT_UTILITY::get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(element)),
                              used_only);
}

RDB_TABLE_ROW *kcu_make_counted_element_usage_row(const CUT_ATOM_COUNTER &counter, int element, bool used_only)
{
    return kcu_make_element_usage_row(element, counter.get_count_of(element), used_only);
}

// Unlike the usage rows, this one prints the value without thousands separators and adds a row for
// zero too, so callers test for zero themselves where such a row is unwanted. A null table is
// ignored.
void kcu_add_count_row(const std::string &label, int value, RDB_TABLE_OBJECT *table)
{
    if (table != nullptr)
        table->add_row(rdb_create_row({label, std::to_string(value)}));
}

// A cell belongs to a chain if its carry input is live or its carry output drives something. The
// input is tried first, and the output decides when the input does not settle it. The atom must be
// a logic cell.
bool lcell_is_in_carry_chain(const CDB_ATOM_NODE *atom)
{
    KCU_REQUIRE(atom != nullptr, "atom != 0");
    KCU_REQUIRE(atom->is_lcell() || atom->is_lcell_comb(), "atom->is_lcell() || atom->is_lcell_comb()");
    for (int port : CARRY_INPUTS)
    {
        if (kcu_input_port_is_used(atom, port))
        {
            if (iterm_is_live(atom->get_input_term_by_type(port)))
                return true;
            // Only the first used carry port counts. If port 107 is used but not live, port 108 is
            // not looked at and the carry output decides.
            break;
        }
    }
    const CDB_ATOM_OTERM *carry_out = nullptr;
    if (kcu_output_port_is_used(atom, 0))
        carry_out = atom->get_output_term_by_type(0);
    else if (kcu_output_port_is_used(atom, 8))
        carry_out = atom->get_output_term_by_type(8);
    else if (kcu_output_port_is_used(atom, 44) || kcu_output_port_is_used(atom, 45))
        carry_out = atom->get_output_term_by_type(44);
    // A carry output that exists but drives nothing does not put the cell in a chain.
    return carry_out != nullptr && carry_out->has_fanout(CDB_TRAVERSE::FLATTEN);
}

bool lcell_extra_input_is_live(const CDB_ATOM_NODE *atom)
{
    // The terminal is fetched only when the port is used. An undriven inverted terminal is a
    // constant and does not count as live.
    return kcu_input_port_is_used(atom, PORT_EXTRA_INPUT) &&
           iterm_is_live(atom->get_input_term_by_type(PORT_EXTRA_INPUT));
}

// Counts ports in use and does not ask whether they are driven, which is stricter work left to
// lcell_is_wire_lut. The result lies between 0 and 8 and indexes the histogram.
int lcell_count_used_data_inputs(const CDB_ATOM_NODE *atom)
{
    int used = 0;
    for (int port = PORT_LUT_DATA_FIRST; port <= PORT_LUT_DATA_LAST; ++port)
    {
        if (kcu_input_port_is_used(atom, port))
            ++used;
    }
    return used;
}

// Decides whether a cell merely passes one signal through. It first requires a single data input,
// a single driving output and no carry, extra input or register in play, then compares the LUT
// mask with the mask of a plain wire at that input position.
bool lcell_is_wire_lut(const CDB_ATOM_NODE *atom, bool invertors_are_wires)
{
    KCU_REQUIRE(atom != NULL, "atom != NULL");
    KCU_REQUIRE(atom->is_lcell() || atom->is_lcell_comb(), "atom->is_lcell() || atom->is_lcell_comb()");
    const CDB_ATOM_ITERM *data_input = nullptr;
    int data_inputs = 0;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        const int port = iterm->get_port_type();
        // The terminal must be connected and also be used as the port it carries; a connected
        // terminal that fails the second test is not a data input here.
        if (iterm->is_connected() && port >= PORT_LUT_DATA_FIRST && port <= PORT_LUT_DATA_LAST &&
            iterm->is_used_as(port))
        {
            ++data_inputs;
            data_input = iterm;
        }
    }
    // A cell without data inputs is a constant and one with two or more can be a function, so
    // neither goes on to the mask test.
    if (data_inputs != 1)
        return false;
    const CDB_ATOM_OTERM *output = nullptr;
    int outputs = 0;
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
        {
            ++outputs;
            output = oterm;
        }
    }
    // A carry or a live extra input means the cell does more than pass on its one data input,
    // whatever its mask says.
    if (outputs != 1 || lcell_is_in_carry_chain(atom) || lcell_extra_input_is_live(atom))
        return false;
    if (atom->test_bit(CDB_ATOM_BIT_LUT_REGISTERED) && output->is_registered())
        return false;
    // Without a source there is no signal to pass on, so the cell is no wire.
    if (data_input->get_raw_source() == nullptr)
        return false;

    // Port 14, for example, gives position 2, and the reference below is then the mask of input 2.
    // The position is checked against the mask width before it is used.
    const int position = data_input->get_port_type() - PORT_LUT_DATA_FIRST;
    if (position >= CDB_LUTMASK::max_num_inputs)
        return false; // wider than any mask this library keeps
    CDB_LUTMASK mask;
    // These two cell types have their mask read through CUT_LCELL_UTIL; for other types it is
    // taken from the one output found above.
    if (atom->get_atom_type() == CDB_ATOM_TYPE_LCELL || atom->get_atom_type() == CDB_ATOM_TYPE_LCELL_EXT)
        mask = CUT_LCELL_UTIL::get_lutmask(atom, atom->get_atom_type());
    else
        mask.set_value(CDB_LUTMASK::max_num_inputs, output->get_lutmask());
    // Sets the mask again at the full input count, so that it is compared with the reference at
    // the same width.
    mask.set_value(CDB_LUTMASK::max_num_inputs, mask.get_value());
    CDB_LUTMASK reference = CDB_LUTMASK::imask(position);
    // Each inversion on the way in flips the mask expected of a wire, and two cancel out. With an
    // inverted, active-high input at position 2 the expected mask is ~imask(2): the cell undoes
    // the inversion and the signal comes out unchanged.
    if (data_input->is_inverted())
        reference = ~reference;
    if (!atom->is_input_port_active_high(data_input->get_port_type()))
        reference = ~reference;
    if (mask == reference)
        return true;
    // The opposite mask makes the cell an inverter. It passes as a wire either through the setting
    // for the whole run or through the bit on this one atom.
    const bool inverters_count = invertors_are_wires || atom->test_bit(CDB_ATOM_BIT_INVERTER_IS_WIRE);
    if (inverters_count && mask == ~reference)
        return true;
    if (invertors_are_wires)
        kcu_print_debug(2, "lutmask is neither wire nor ~wire!");
    return false;
}

// The virtual pin test comes first, so a virtual pin gives 0 even if it is a register cell. Real
// pins give the number of their I/O registers, a flip-flop cell of the two FF types gives 1, and
// other atoms give 0.
int atom_register_count(const CDB_ATOM_NODE *atom)
{
    if (atom->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN))
        return 0;
    if (atom->is_pin())
        return CUT_ATOM_IO::get_number_of_io_registers(atom);
    if (atom->is_reg_cell() &&
        (atom->get_atom_type() == CDB_ATOM_TYPE_FF || atom->get_atom_type() == CDB_ATOM_TYPE_FF_EXT))
        return 1;
    return 0;
}

// Adds the logic estimate, the LUT sizes, the LUTRAM depths and the LAB registers for LGM devices.
// The I/O register count is returned instead of shown, because its row comes further down the
// table, after the pins. On either early return no row is added and the result is 0.
int kcu_add_lgm_logic_rows(RDB_TABLE_OBJECT *table, const DEV_DEVICE *device, int base_family,
                           const CDB_ATOM_NETLIST &netlist)
{
    if (device == nullptr)
        return 0;
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    KCU_REQUIRE(basic_info != NULL, "basic_info != NULL");
    if (!basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_ALES_PER_LAB))
    {
        kcu_print_debug(2, "WARNING: DEV_BASIC_INFO_INT_ALES_PER_LAB hasn't been defined yet. This should only "
                           "happen for new families. Can't generate a decent report, skipping for now.");
        return 0;
    }
    // The steps build on each other: the netlist statistics feed the ALE counts, and those feed
    // the utilization figures, so their order has to stay.
    const CUT_RPT_ATOM_STATS stats(netlist, static_cast<DEV_FAMILY_ENUM>(base_family));
    CUT_RPT_ALE_COUNT ale_count;
    ale_count.update_ale_counts_from_placement(stats, basic_info->get_int_data(DEV_BASIC_INFO_INT_ALES_PER_LAB));
    CUT_ALE_UTILIZATION_STATISTICS utilization;
    cut_rpt_whitespace_tracker.get_logic_utilization_stats(ale_count, utilization, false, false);

    // Halves the ALE count and rounds up: 7 ALEs need 4 LGMs, and so do 8.
    const int lgms_needed = (utilization.ales_needed + 1) / 2;
    kcu_print_debug(2, "Estimated logic utilization (lgm needed) %d.", lgms_needed);
    add_text_row(table, std::string("Estimate of ") + RDB_LOGIC_UTILIZATION + " (LGMs needed)",
                 std::to_string(lgms_needed));
    add_empty_row(table);

    // Family 50 stops at 7 inputs, so size 8 is left out of its total here and its row is
    // suppressed below by a null label.
    const int largest = base_family == 50 ? 7 : 8;
    int luts = 0;
    for (int k = 0; k <= largest; ++k)
    {
        kcu_print_debug(2, "%dluts: %d", k, stats.get_nlut_count(k));
        luts += stats.get_nlut_count(k);
    }
    add_text_row(table, std::string(RDB_LU_COMB_ALUT) + " " + RDB_LU_LUTS_LOGIC, std::to_string(luts));
    struct SIZE_ROW
    {
        const char *label;
        int count;
    };
    // Sizes 0 to 3 share the last row, so the rows shown add up to the total above: the sizes here
    // cover the same range as the loop.
    const SIZE_ROW sizes[] = {
        {base_family == 50 ? nullptr : RDB_TOTAL_8LUTS, stats.get_nlut_count(8)},
        {RDB_TOTAL_7LUTS, stats.get_nlut_count(7)},
        {RDB_TOTAL_6LUTS, stats.get_nlut_count(6)},
        {RDB_TOTAL_5LUTS, stats.get_nlut_count(5)},
        {RDB_TOTAL_4LUTS, stats.get_nlut_count(4)},
        {RDB_TOTAL_LTE_3LUTS,
         stats.get_nlut_count(3) + stats.get_nlut_count(2) + stats.get_nlut_count(1) + stats.get_nlut_count(0)},
    };
    for (const SIZE_ROW &s : sizes)
    {
        if (s.label != nullptr)
            add_text_row(table, sub_row(s.label), std::to_string(s.count));
    }
    if (ale_count.get_logic_module_count() > 0)
    {
        add_empty_row(table);
        add_text_row(table, "Logic modules", std::to_string(ale_count.get_logic_module_count()));
    }
    if (stats.get_lutram_count() > 0)
    {
        add_empty_row(table);
        add_text_row(table, "Memory ALUT usage", std::to_string(stats.get_lutram_count()));
        add_text_row(table, sub_row("64-address deep"), std::to_string(stats.get_lutram_depth_count(6)));
        // The depth index is the power of two of the address count: 6 for 64 addresses and 5 for
        // 32. Indexes 1 to 4 are therefore memories of 2 to 16 addresses, gathered into one
        // number.
        const int shallow = stats.get_lutram_depth_count(4) + stats.get_lutram_depth_count(3) +
                            stats.get_lutram_depth_count(2) + stats.get_lutram_depth_count(1);
        // Only family 61 shows the shallow memories in a row of their own. Elsewhere they join the
        // 32-address row: 10 at index 5 and 4 shallow ones are shown as 14.
        if (base_family == 61)
        {
            add_text_row(table, sub_row("32-address deep"), std::to_string(stats.get_lutram_depth_count(5)));
            add_text_row(table, sub_row("16-address deep"), std::to_string(shallow));
        }
        else
        {
            add_text_row(table, sub_row("32-address deep"), std::to_string(stats.get_lutram_depth_count(5) + shallow));
        }
    }
    add_empty_row(table);
    kcu_print_debug(2, "DFFs: %d", stats.get_lab_dff_count() + stats.get_io_dff_count());
    kcu_print_debug(2, "LAB DFFs: %d", stats.get_lab_dff_count());
    add_text_row(table, RDB_TOTAL_LAB_REGISTERS, std::to_string(stats.get_lab_dff_count()));
    add_empty_row(table);
    // The caller stores this in SUMMARY::io_registers, which a later row tests and prints.
    return stats.get_io_dff_count();
}

void kcu_add_pll_rows(RDB_TABLE_OBJECT *table, const CUT_ATOM_COUNTER &counter)
{
    // The total is formed first so that a design without PLLs adds nothing at all, neither a
    // heading row nor the closing spacer.
    int total = 0;
    for (int kind : PLL_KINDS)
        total += counter.get_count_of(kind);
    if (total <= 0)
        return;
    kcu_add_count_row(RDB_TOTAL_PLLS, total, table);
    for (int kind : PLL_KINDS)
    {
        // Kinds that are not used are skipped, so the sub-rows shown still add up to the total.
        if (counter.get_count_of(kind) > 0)
            kcu_add_count_row(sub_row(kcu_get_marketing_name(kind) + "s"), counter.get_count_of(kind), table);
    }
    table->add_row(rdb_create_row({"", ""}));
}

namespace
{
// What the rows of one summary read.
struct SUMMARY
{
    // The state shared by the row functions. It is initialized by position in
    // kcu_collect_resource_usage_summary, so a change to the order of these fields must be made
    // there too. The references point at objects of that function, so a SUMMARY must not outlive
    // the call.
    RDB_TABLE_OBJECT *table;
    const DEV_DEVICE *device;
    const DEV_BASIC_INFO *info;
    const CDB_ATOM_NETLIST &netlist;
    const CUT_ATOM_COUNTER &counter;
    const SUMMARY_COUNTS &c;
    int base_family;
    bool used_only;
    bool synthesis;
    // Starts at 0 and is written by the LGM row while the table is being built. On other devices
    // it stays 0, which keeps the I/O register row out.
    int io_registers;
    int ram_bits;
    int lutram_bits;

    bool has(int element) const { return has_element(info, element); }
    // The three device kinds exclude each other, in the order logic cell, LGM, macrocell. A device
    // with elements 7 and 252 gets the logic cell rows and not the macrocell ones, so the register
    // total is not shown twice.
    bool lcell_device() const { return has(ELEMENT_LCELL); }
    bool lgm_device() const { return !lcell_device() && has_any_element(info, LGM_ELEMENTS); }
    bool macrocell_device() const { return !lcell_device() && !lgm_device() && has(ELEMENT_MACROCELL); }
    bool memory_rows() const { return has_any_element(info, MEMORY_ELEMENTS) && (ram_bits > 0 || lutram_bits > 0); }
    bool synthesis_hssi() const { return synthesis && cfg_is_on("ksyn_report_hssi", true); }
    // Guards the four fan-out rows together: the average divides by fanout_atoms and the source
    // row needs a real atom.
    bool fanout_rows() const { return c.fanout_total > 0 && c.fanout_atoms > 0 && c.max_fanout_atom != nullptr; }
    void count(const std::string &label, int value) { kcu_add_count_row(label, value, table); }
    void usage(const std::string &label, int used, int available) { add_row(table, kcu_make_usage_row(label, used, available, used_only)); }
    void element(int e) { add_row(table, kcu_make_counted_element_usage_row(counter, e, used_only)); }
    int available(int e) const { return CUT_RPT_UTILITY::get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(e)); }
};

// One row (or group of rows) of the summary: when it applies and what it adds.
struct SUMMARY_ROW
{
    // Both are plain function pointers, so the lambdas in the table cannot capture anything and
    // reach their data through the SUMMARY. The condition is tested right before its row is added,
    // and so sees what earlier rows have stored.
    bool (*applies)(const SUMMARY &s);
    void (*add)(SUMMARY &s);
};

bool always(const SUMMARY &)
{
    return true;
}

// The rows in table order.
const SUMMARY_ROW SUMMARY_ROWS[] = {
    // 1 heading
    {always, [](SUMMARY &s) { add_text_row(s.table, RDB_RESOURCE, RDB_USAGE); }},
    // 2-6 logic cells
    {[](const SUMMARY &s) { return s.lcell_device(); },
     [](SUMMARY &s) {
         kcu_print_debug(2, "Number of combinational functions and wire LUTs = %d", s.c.logic_cells);
         // The number of logic elements includes register atoms and leaves out virtual pins,
         // whereas the traced number above covers logic cells alone.
         s.count(RDB_TOTAL_LCELLS, s.c.logic_elements);
     }},
    {[](const SUMMARY &s) { return s.lcell_device(); },
     [](SUMMARY &s) { s.count(RDB_TOTAL_COMBINATORIAL, s.c.logic_cells - s.c.wire_luts); }},
    {[](const SUMMARY &s) { return s.lcell_device(); },
     [](SUMMARY &s) {
         // Runs from 4 inputs down to 0, so the largest size comes first. Rows are added for zero
         // counts too.
         for (int k = 4; k >= 0; --k)
         {
             const int n = s.c.histogram[static_cast<size_t>(k)];
             kcu_print_debug(2, "Number of %d-input functions = %d", k, n);
             s.count(sub_row("Total " + std::to_string(k) + "-input functions"), n);
         }
         kcu_print_debug(2, "Number of wire LUTs = %d", s.c.wire_luts);
     }},
    {[](const SUMMARY &s) { return s.lcell_device(); },
     [](SUMMARY &s) {
         kcu_print_debug(2, "Number of registers used, not including IO registers and virtual pins = %d",
                         s.c.registers);
         s.count(RDB_TOTAL_REGISTERS, s.c.registers);
     }},
    {[](const SUMMARY &s) { return s.lcell_device() && s.c.carry_chain_cells > 0; },
     [](SUMMARY &s) {
         kcu_print_debug(2, "Total number of logic cells in carry chains = %d", s.c.carry_chain_cells);
         s.count("Total logic cells in carry chains", s.c.carry_chain_cells);
     }},
    // 7 LGM estimates
    {[](const SUMMARY &s) { return s.lgm_device() && !cfg_is_on("kcu_dont_run_ovx_resource_count", false); },
     [](SUMMARY &s) { s.io_registers = kcu_add_lgm_logic_rows(s.table, s.device, s.base_family, s.netlist); }},
    // 8-9 macrocells
    {[](const SUMMARY &s) { return s.macrocell_device(); },
     [](SUMMARY &s) { add_row(s.table, kcu_make_element_usage_row(ELEMENT_MACROCELL, s.c.logic_elements, s.used_only)); }},
    {[](const SUMMARY &s) { return s.macrocell_device(); },
     [](SUMMARY &s) {
         kcu_print_debug(2, "Number of registers used, not including IO registers = %d", s.c.registers);
         s.count(RDB_TOTAL_REGISTERS, s.c.registers);
     }},
    // 10-12
    {[](const SUMMARY &s) { return s.c.user_inserted > 0; },
     [](SUMMARY &s) { s.count(RDB_USER_INSERTED_LCELLS, s.c.user_inserted); }},
    {[](const SUMMARY &s) { return s.c.multiplier_bit_legal && s.c.multiplier_atoms > 0; },
     [](SUMMARY &s) { s.count(RDB_LOGIC_ELEMENTS_MULTIPLIER, s.c.multiplier_atoms); }},
    {[](const SUMMARY &s) { return s.c.virtual_pin_bit_legal && s.c.virtual_pins > 0; },
     [](SUMMARY &s) { s.count(RDB_VIRTUAL_PINS, s.c.virtual_pins); }},
    // 13 pins
    {always,
     [](SUMMARY &s) {
         kcu_print_debug(2, "Total number of pins = %d", s.c.pins);
         kcu_print_debug(2, "Total number of input pins = %d", s.c.input_pins);
         kcu_print_debug(2, "Total number of output pins = %d", s.c.output_pins);
         kcu_print_debug(2, "Total number of bidirectional pins = %d", s.c.bidir_pins);
         // The section being reported picks the counting function: the Synthesis section has its
         // own way to count user pins. The pin totals of the walk are only traced.
         s.count(RDB_USER_IO_PINS, s.synthesis ? CUT_RPT_UTILITY::get_user_pins_used_synth(s.netlist)
                                               : CUT_RPT_UTILITY::get_user_pins_used(s.netlist));
     }},
    // 14
    {[](const SUMMARY &s) { return s.io_registers != 0; },
     [](SUMMARY &s) { s.count(RDB_TOTAL_IO_REGISTERS, s.io_registers); }},
    // 15-17 memory bits
    {[](const SUMMARY &s) { return s.memory_rows() && s.has(ELEMENT_LUTRAM_PAIR); },
     [](SUMMARY &s) { s.count(RDB_TOTAL_LUTRAM_BITS, s.lutram_bits); }},
    {[](const SUMMARY &s) { return s.memory_rows() && s.has(ELEMENT_LUTRAM_PAIR); },
     [](SUMMARY &s) { s.count(RDB_TOTAL_BLOCK_MEMORY_BITS, s.ram_bits); }},
    {[](const SUMMARY &s) { return s.memory_rows() && !s.has(ELEMENT_LUTRAM_PAIR); },
     [](SUMMARY &s) { s.count(s.base_family == 6 ? RDB_TOTAL_BLOCK_MEMORY_BITS : RDB_TOTAL_MEMORY_BITS, s.ram_bits); }},
    // 18 UFM
    {[](const SUMMARY &s) { return s.has(ELEMENT_UFM) && CUT_RPT_UTILITY::get_ufm_blocks_used(s.netlist) > 0; },
     [](SUMMARY &s) { s.count(RDB_UFMS, CUT_RPT_UTILITY::get_ufm_blocks_used(s.netlist)); }},
    // 19-20 DSP
    {[](const SUMMARY &s) { return s.has(ELEMENT_DSP_OTHER) || s.has(ELEMENT_DSP_FIXED) || s.has(ELEMENT_DSP_FLOATING); },
     [](SUMMARY &s) { add_dsp_rows(s.table, s.base_family, s.netlist, s.counter); }},
    {[](const SUMMARY &s) { return s.has(ELEMENT_DSP_PRIME); },
     [](SUMMARY &s) { add_dsp_prime_rows(s.table, s.base_family, s.counter); }},
    // 21 PLLs (only when one is used)
    {always, [](SUMMARY &s) { kcu_add_pll_rows(s.table, s.counter); }},
    // 22 DLLs
    {[](const SUMMARY &s) { return s.has(ELEMENT_DLL) && CUT_RPT_UTILITY::get_dlls_used(s.netlist) > 0; },
     [](SUMMARY &s) { s.count(RDB_TOTAL_DLLS, CUT_RPT_UTILITY::get_dlls_used(s.netlist)); }},
    // 23 LVDS transmitters, receivers
    {always,
     [](SUMMARY &s) {
         // Element 66 goes before 65 to give the transmitters first. Both numbers come from the
         // atom counter, not from the walk.
         s.element(66);
         s.element(65);
     }},
    // 24 SERDES
    {[](const SUMMARY &s) { return s.has(ELEMENT_SERDES); },
     [](SUMMARY &s) {
         s.usage("SERDES transmitters", CUT_RPT_UTILITY::get_serdes_tx_fifos_used(s.netlist), s.available(ELEMENT_SERDES_AVAILABLE));
         s.usage("SERDES receivers", CUT_RPT_UTILITY::get_serdes_rx_fifos_used(s.netlist), s.available(ELEMENT_SERDES_AVAILABLE));
     }},
    // 25 transceiver receivers, transmitters
    {always,
     [](SUMMARY &s) {
         s.element(189);
         s.element(190);
     }},
    // 26-29 transceiver PCS and PMA
    {[](const SUMMARY &s) { return s.has(ELEMENT_HSSI_RX_PMA); },
     [](SUMMARY &s) { s.usage("HSSI RX PCSs", s.c.rx_pcs, s.available(3367) + s.available(872)); }},
    {[](const SUMMARY &s) { return s.has(ELEMENT_HSSI_RX_PMA); }, [](SUMMARY &s) { s.element(ELEMENT_HSSI_RX_PMA); }},
    {[](const SUMMARY &s) { return s.has(ELEMENT_HSSI_RX_PMA); },
     [](SUMMARY &s) { s.usage("HSSI TX PCSs", s.c.tx_pcs, s.available(3368) + s.available(875)); }},
    {[](const SUMMARY &s) { return s.has(ELEMENT_HSSI_RX_PMA); }, [](SUMMARY &s) { s.element(ELEMENT_HSSI_TX_PMA); }},
    // 30-33 transceivers of the synthesis report
    {[](const SUMMARY &s) { return s.synthesis_hssi(); },
     [](SUMMARY &s) { add_synthesis_hssi_rows(s.table, s.netlist, s.counter, s.used_only); }},
    // 34-35 expanders
    {always, [](SUMMARY &s) { s.element(255); }},
    {always, [](SUMMARY &s) { add_row(s.table, kcu_make_element_usage_row(254, 0, s.used_only)); }},
    // 36-39 fan-out
    {[](const SUMMARY &s) { return s.fanout_rows(); },
     [](SUMMARY &s) { add_text_row(s.table, RDB_MAX_FANOUT_SOURCE, CUT_RPT_UTILITY::get_atom_name(s.c.max_fanout_atom)); }},
    {[](const SUMMARY &s) { return s.fanout_rows(); }, [](SUMMARY &s) { s.count(RDB_MAX_FANOUT, s.c.max_fanout); }},
    {[](const SUMMARY &s) { return s.fanout_rows(); },
     [](SUMMARY &s) { s.count(RDB_TOTAL_FANOUT, static_cast<int>(s.c.fanout_total)); }},
    {[](const SUMMARY &s) { return s.fanout_rows(); },
     [](SUMMARY &s) {
         // Two decimals, computed in floating point: a total of 10 over 4 atoms gives 2.50. The
         // row's condition has already ruled out zero atoms.
         char average[64];
         std::snprintf(average, sizeof average, "%.*f", 2,
                       static_cast<double>(s.c.fanout_total) / static_cast<double>(s.c.fanout_atoms));
         add_text_row(s.table, RDB_AVERAGE_FANOUT, average);
     }},
};
} // namespace

// Finds the netlist through the facade, gathers all counts, and only then creates the table and
// runs the row catalogue over it. The result is null when the chip entry has no netlist; other
// absent inputs are caught by KCU_REQUIRE.
RDB_OBJECT *kcu_collect_resource_usage_summary(CMP_FACADE *facade, DEV_DEVICE *device, bool used_only,
                                               const std::string &section_name, const std::string &partition_name)
{
    KCU_REQUIRE(facade != NULL, "facade != NULL");
    HDB_NAMESPACE *cap = facade->get_action_pt_instance();
    KCU_REQUIRE(cap != NULL, "cap != NULL");
    const CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries(cap);
    KCU_REQUIRE(db_entries != NULL, "db_entries != NULL");
    const CDB_CHIP_DB_ENTRY *chip_entry = db_entries->get_chip_db_entry();
    KCU_REQUIRE(chip_entry != NULL, "chip_entry != NULL");
    const CDB_ATOM_NETLIST *netlist = chip_entry->get_atom_netlist();
    const int base_family = facade->get_base_family_enum();
    KCU_REQUIRE(device != NULL, "dev_device != NULL");
    const DEV_BASIC_INFO *info = device->get_basic_info();
    KCU_REQUIRE(info != NULL, "basic_info != NULL");
    const bool invertors_are_wires = cfg_is_on("cut_invertors_are_routing_wires", false);
    // Tested before the table is created, so this early return leaves nothing behind.
    if (netlist == nullptr)
        return nullptr;

    // Two sets of counts are needed: the counter holds use per device element, while the walk
    // collects what depends on an atom's function, such as wire LUTs, input sizes and fan-out.
    CUT_ATOM_COUNTER counter;
    counter.count_used_resources(*netlist);
    const SUMMARY_COUNTS counts = walk(*netlist, invertors_are_wires);
    kcu_print_debug(2, "Number of logic cells used = %d", counts.logic_elements);
    kcu_print_debug(2, "Number of virtual pins = %d", counts.virtual_pins);
    kcu_print_debug(2, "Number of LUTRAM atoms = %d", counts.lutram_atoms);
    kcu_print_debug(2, "Number of RAM atoms = %d", counts.ram_atoms);
    kcu_print_debug(2, "Number of HSSI Receiver PCS atoms = %d", counts.rx_pcs);
    kcu_print_debug(2, "Number of HSSI Receiver PMA atoms = %d", counts.rx_pma);
    kcu_print_debug(2, "Number of HSSI Transmitter PCS atoms = %d", counts.tx_pcs);
    kcu_print_debug(2, "Number of HSSI Transmitter PMA atoms = %d", counts.tx_pma);

    std::string name = section_name + " " + RDB_RESOURCE_USAGE_SUMMARY_NAME;
    // With section Synthesis and partition Top, the name ends in: for Partition "Top". Without a
    // partition name the suffix is left out.
    if (!partition_name.empty())
        name += " for Partition \"" + partition_name + "\"";
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    KCU_REQUIRE(table != NULL, "table_object != NULL");

    std::string unused;
    // The comparison with Synthesis is exact, including case. It selects the pin counting and
    // allows the extra transceiver rows, so renaming the section changes the contents of the table
    // and not just its title.
    SUMMARY s{table,     device,   info, *netlist, counter, counts, base_family, used_only, section_name == "Synthesis",
              0,         CUT_RPT_UTILITY::get_ram_bits_used(*netlist, device, used_only, &unused),
              CUT_RPT_UTILITY::get_lutram_bits_used(*netlist, device, used_only, &unused)};
    // The catalogue order is the table order, and it is also a dependency: the LGM row must run
    // before the I/O register row that reads its result.
    for (const SUMMARY_ROW &row : SUMMARY_ROWS)
    {
        if (row.applies(s))
            row.add(s);
    }
    // Traced after the loop because the value is set by a row inside it.
    kcu_print_debug(2, "I/O DFFs: %d", s.io_registers);
    return table;
}
