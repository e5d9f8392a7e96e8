// The LVDS panels: one row per serializer/deserializer channel with what
// clocks and drives it, and the package-skew compensation panels, which add
// to each pin of a clock group the trace delay that evens out the package.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_pll_util.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_lvds.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_lvds.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_lvds_tables.h"
#include "switchreader/switchreader.h"
#include "timevalues/big_time.h"

namespace
{
// The port and parameter ids of the channels and their clocks: family 28's
// and every other family's.
struct LVDS_IDS
{
    // Input whose driver leads to the PLL of a channel; the data rate and the PLL name both start
    // from it.
    int clock0;
    // Shown in the receiver and transmitter panels; the DPA panel has the bitslip and reset inputs
    // in its place.
    int enable0;
    int dpa_bitslip;
    int dpa_reset;
    // Input through which a clock tree is followed back towards its IOPLL.
    int tree_clock_in;
    // Output through which the skew panels go from a clock atom to its channels.
    int tree_channel_out;
    // Time parameter of the IOPLL that gives the data rate of a DPA channel without a clock-0
    // driver.
    int dpa_vco_frequency;
    // Time parameters of the IOPLL's counters, indexed by counter number 0 to 8.
    int counter_frequency[9];
};

// Filled by position, so the values must keep the order of the struct's fields. An id can recur
// with another role: 9225 is the tree clock input here and LVDS_PHYCLK_IN_0 below.
constexpr LVDS_IDS s_lvds_ids_family_28 = {9280, 9281, 9277, 3375, 9225, 11278, 32,
                                           {34, 35, 36, 37, 38, 39, 40, 41, 42}};
// The counter ids are not one run: counter 3 is 77 but counter 4 is 118, so they have to be looked
// up and can't be computed from the first.
constexpr LVDS_IDS s_lvds_ids_other = {17353, 17355, 17349, 17352, 17365, 16913, 78,
                                       {74, 75, 76, 77, 118, 119, 120, 121, 122}};

const LVDS_IDS &lvds_ids(DEV_FAMILY_ENUM family) { return family == 28 ? s_lvds_ids_family_28 : s_lvds_ids_other; }

// Ports every family shares.
enum : int
{
    LVDS_SERIAL_IN = 3377,
    LVDS_SERIAL_OUT = 4631,
    LVDS_DIRECT_IOPLL_IN = 9279,
    LVDS_IOPLL_DIRECT_OUT = 4350,
    LVDS_PHYCLK_IN_0 = 9225,
    LVDS_PHYCLK_IN_1 = 9226,
    // Used on two kinds of atom: as the IOPLL's output towards the clock atoms, and as a PHYCLK's
    // output towards the channels.
    LVDS_IOPLL_LVDS_OUT = 11343,
    LVDS_IOPLL_COUNTER_OUT = 4541,
    LVDS_TREE_NEXT_OUT_A = 16914,
    LVDS_TREE_NEXT_OUT_B = 16912,
    LVDS_PHYCLK_NEIGHBOUR_IN = 9280,
    // Used as the output of both the legacy PLL and the legacy clock buffer behind it.
    LVDS_LEGACY_CLOCK_OUT = 22,
    LVDS_LEGACY_CLOCK_IN_A = 35,
    LVDS_LEGACY_CLOCK_IN_B = 71,
    LVDS_LEGACY_RX_DATA_IN = 20,
    LVDS_LEGACY_TX_OUT = 3,
    LVDS_LEGACY_TX_FANOUT_USE = 581,
    LVDS_RX_PAD_IN_ALT = 7,
    LVDS_TX_PAD_OUT_FIRST = 114,
};

// Outputs that lead from one PHYCLK to its neighbours; add_iopll_skew_rows tries each of them for
// the transmitters.
constexpr int s_phyclk_neighbour_outs[] = {11298, 11295, 11296, 11297};
constexpr const char *s_no_value = "--";
constexpr int s_legacy_fast_clock_limit_ps = 840;

// The panels of the channel tables.
enum : int
{
    // Passed to collect_lvds_channel_table to choose the channel modes, header and pin direction.
    // Some of these numbers equal port ids above, such as 20 and 22, so the two sets must not be
    // mixed.
    LVDS_PANEL_RX = 20,
    LVDS_PANEL_DPA_RX = 21,
    LVDS_PANEL_TX = 22,
};

bool is_lvds_clock_atom(const CDB_ATOM_NODE *atom) { return cdb_is_lvds_clock_tree(atom) || cdb_is_io48_phyclk(atom); }

std::string lvds_rate_text(const BIG_TIME &time)
{
    return time.to_string_without_unit(BIG_TIME_UNIT_GHZ, 1, true) + " Mbps";
}

// Among the atom's output terminals of the same port type, the terminal's
// position.
int lvds_literal_index(const CDB_ATOM_OTERM *oterm)
{
    // Terminals of other types are skipped in the count. For outputs of types A, B, A the second A
    // gets 1, although it is the third terminal.
    int index = 0;
    for (const CDB_ATOM_OTERM *other : oterm->get_atom()->oterms())
    {
        if (other == oterm)
            return index;
        if (other->get_port_type() == oterm->get_port_type())
            ++index;
    }
    return index;
}

// The IOPLL output that feeds a clock atom (tree or PHYCLK), or null.
const CDB_ATOM_OTERM *lvds_clock_atom_source(const CDB_ATOM_NODE *clock, DEV_FAMILY_ENUM family)
{
    return cdb_is_io48_phyclk(clock) ? rpt_lvds_phyclk_source(clock) : rpt_lvds_clock_tree_source(clock, family);
}

// The frequency parameter of the IOPLL counter that the output drives; -1
// for an output that names no counter of the family.
int lvds_counter_frequency_id(const CDB_ATOM_OTERM *oterm, DEV_FAMILY_ENUM family)
{
    const int index = lvds_literal_index(oterm);
    int counter = -1;
    // Counter outputs map straight to their counter and LVDS outputs to every second one. In the
    // families other than 28, counter output 3 gives id 77, and LVDS output 1 means counter 2 and
    // gives id 76. The index limits keep the lookup inside the nine entries.
    if (oterm->get_port_type() == LVDS_IOPLL_COUNTER_OUT && index <= 8)
        counter = index;
    else if (oterm->get_port_type() == LVDS_IOPLL_LVDS_OUT && index <= 1)
        counter = 2 * index;
    return counter < 0 ? -1 : lvds_ids(family).counter_frequency[counter];
}

std::string lvds_time_param_rate(const CDB_ATOM_NODE *atom, int time_id)
{
    BIG_TIME time;
    // The -1 of lvds_counter_frequency_id is caught here before the interface is asked, so an
    // output without a counter shows the no-value text.
    if (time_id < 0 || !cga_current_interface()->get_time_data(atom, time_id, time))
        return s_no_value;
    return lvds_rate_text(time);
}

// The source terminal of the channel's clock-0 input, or null.
const CDB_ATOM_OTERM *lvds_clock0_source(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family)
{
    const CDB_ATOM_ITERM *iterm = channel->get_input_term_by_type(lvds_ids(family).clock0);
    // Null stands both for a channel without this input and for an input without a driver; the
    // callers treat the two alike.
    return iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

// The pad an I/O buffer stands for, else the atom itself.
const CDB_ATOM_NODE *lvds_pad_behind(const CDB_ATOM_NODE *atom)
{
    if (atom->is_input_buffer() || atom->is_output_buffer())
        return CUT_ATOM_IO::get_pad_from_buffer(atom, false);
    return atom;
}

// The pad behind the channel's first serial input that a driver feeds.
const CDB_ATOM_NODE *lvds_rx_pad(const CDB_ATOM_NODE *channel, std::initializer_list<int> ports)
{
    const CDB_ATOM_ITERM *iterm = nullptr;
    for (int port : ports)
    {
        // The search ends at the first port that the channel has, so the order of the list
        // decides. If that port turns out to be unconnected or tied, the later ones are not tried.
        if ((iterm = channel->get_input_term_by_type(port)) != nullptr)
            break;
    }
    // An input tied to VCC or GND has no pin behind it, so it is treated like an unconnected one.
    if (iterm == nullptr || !iterm->is_connected() || iterm->is_tied_to_vcc() || iterm->is_tied_to_gnd())
        return nullptr;
    const CDB_ATOM_OTERM *oterm = iterm->get_source(CDB_TRAVERSE::FLATTEN);
    if (oterm == nullptr)
        return nullptr;
    const CDB_ATOM_NODE *pad = lvds_pad_behind(oterm->get_atom());
    // A driver that is neither a pad nor a buffer with a pad behind it, such as internal logic,
    // gives no pin.
    return cdb_is_lvds_pad(pad) ? pad : nullptr;
}

// The last pad in the fan-out of the output.
const CDB_ATOM_NODE *lvds_tx_pad(const CDB_ATOM_OTERM *oterm)
{
    const CDB_ATOM_NODE *last = nullptr;
    if (oterm == nullptr)
        return nullptr;
    for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        RPT_CHECK(iterm != nullptr, "iterm");
        const CDB_ATOM_NODE *node = iterm->get_atom();
        RPT_CHECK(node != nullptr, "fanout_node");
        const CDB_ATOM_NODE *pad = lvds_pad_behind(node);
        // Keeps overwriting, so with several pads in the fan-out the one visited last is reported.
        if (cdb_is_lvds_pad(pad))
            last = pad;
    }
    return last;
}

// The transmitter output that the package-skew panels follow to the pin.
const CDB_ATOM_OTERM *lvds_tx_pin_output(const CDB_ATOM_NODE *channel)
{
    // Tries the outputs in a fixed order and takes the first that the channel has; the result is
    // null if it has none of them.
    if (const CDB_ATOM_OTERM *first = channel->get_output_term_by_type(LVDS_TX_PAD_OUT_FIRST))
        return first;
    if (const CDB_ATOM_OTERM *out = channel->get_output_term_by_type(LVDS_LEGACY_TX_OUT))
        return out;
    return channel->get_output_term_by_type(LVDS_SERIAL_OUT);
}

std::string lvds_pad_text(const CDB_ATOM_NODE *pad, int32_t &location, bool &found)
{
    found = pad != nullptr;
    if (!found)
        return s_no_value;
    // Written only when a pad was found, so a caller must look at found before it uses the
    // location.
    location = pad->get_location_index();
    return pad->get_hpath();
}

// One DPA-mode read of the package-skew pass: false when the channel has
// no mode parameter.
bool lvds_read_mode(const CDB_ATOM_NODE *channel, int parameter, int &mode)
{
    // Holds a plain int because the callers pass two different mode parameters, each with its own
    // enum type.
    KTL_ENUM_TYPE<int> holder;
    holder.set(-1);
    if (!cga_current_interface()->get_enum_data(channel, parameter, holder))
        return false;
    mode = holder.get();
    return true;
}

std::vector<std::string> lvds_short_group_row() { return {" ", " ", " ", "-"}; }

// The group's estimated reduction: of the receivers' sampling window, the
// delay and total spreads added; of the transmitters' skew, the total
// spread taken from the delay spread.
std::vector<std::string> lvds_summary_row(const RPT_LVDS_SKEW_EXTREMES &x, bool receiver)
{
    // With delay differences from -10 to 30 and total differences from -5 to 5, the spreads are 40
    // and 10. The transmitters get 40 - 10 = 30ps. For the receivers the last two arguments are
    // swapped, which turns the subtraction into an addition: 40 + 10 = 50ps.
    return receiver ? rpt_lvds_skew_summary_row(x.largest_difference, x.smallest_difference,
                                                x.smallest_total_difference, x.largest_total_difference, "ps")
                    : rpt_lvds_skew_summary_row(x.largest_difference, x.smallest_difference,
                                                x.largest_total_difference, x.smallest_total_difference, "ps");
}

// Removes the table's last row unless it is the header.
void lvds_remove_last_data_row(RDB_TABLE_OBJECT *table)
{
    if (table->get_number_of_rows() > 1)
        table->remove_row(table->get_number_of_rows() - 1);
}

int lvds_pin_or_pad_delay(const DEV_PAD *pad, int pin_id, const DEV_PKG_INFO *package, bool use_new)
{
    // Reads the pad's own value only if new delays are wanted and the package has parasitic data.
    // Otherwise the call below ends in the old per-pin number, since it tests the same two
    // conditions.
    if (package->get_parasitic() && use_new)
        return rpt_lvds_pad_trace_delay(pad, package);
    return rpt_lvds_pin_trace_delay(pin_id, package, use_new);
}

// Calls visit with each valid pin trace delay of the package, in pin order,
// until it answers false.
template <class VISIT> void lvds_visit_pin_delays(const DEV_PKG_INFO *package, bool use_new, VISIT visit)
{
    for (int pin = 0; pin < package->get_number_of_pins(); ++pin)
    {
        const int delay = rpt_lvds_pin_trace_delay(pin, package, use_new);
        // Pins without a delay are skipped and don't reach visit, so a visitor needs no test for
        // the illegal value.
        if (delay != CDB_ILLEGAL_TSM_DELAY && !visit(delay))
            return;
    }
}
} // namespace

// ---- channel tables ------------------------------------------------------------

bool rpt_lvds_dpa_mode_equals(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, int top_mode_value,
                              int mode_value)
{
    int mode = 0;
    // Family 28 keeps the mode in a different parameter with its own numbering, so callers pass
    // the value wanted for each. A channel without the parameter matches no mode.
    if (family == 28)
    {
        KTL_ENUM_TYPE<CDB_IO_SERDES_DPA_TOP_MODE_ENUM> top_mode;
        if (!cga_current_interface()->get_enum_data(channel, CGA_ENUM_IO_SERDES_DPA_TOP_MODE, top_mode))
            return false;
        return static_cast<int>(top_mode.get()) == top_mode_value;
    }
    KTL_ENUM_TYPE<CDB_IO_SERDES_DPA_MODE_ENUM> dpa_mode;
    if (!cga_current_interface()->get_enum_data(channel, CGA_ENUM_IO_SERDES_DPA_MODE, dpa_mode))
        return false;
    mode = static_cast<int>(dpa_mode.get());
    return mode == mode_value;
}

std::string rpt_lvds_input_source_name(const CDB_ATOM_NODE *channel, int port)
{
    std::string text = RDB_NONE;
    const CDB_ATOM_ITERM *iterm = channel->get_input_term_by_type(port);
    if (iterm == nullptr || !iterm->is_connected())
        return text;
    // A driver is looked for before the constants. An input that is connected but has neither a
    // driver nor a tie keeps the "none" text.
    if (const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN))
        return source->get_string_hpath();
    if (iterm->is_tied_to_vcc())
        text = RDB_VCC;
    else if (iterm->is_tied_to_gnd())
        text = RDB_GND;
    return text;
}

std::string rpt_lvds_rx_pin_name(const CDB_ATOM_NODE *channel)
{
    // Looks at the serial input alone, unlike rpt_lvds_rx_pad_name, which also accepts the legacy
    // and alternative ports.
    const CDB_ATOM_NODE *pad = lvds_rx_pad(channel, {LVDS_SERIAL_IN});
    return pad != nullptr ? pad->get_hpath() : s_no_value;
}

std::string rpt_lvds_tx_pin_name(const CDB_ATOM_NODE *channel)
{
    // Follows the serial output alone, while rpt_lvds_tx_pad_name first tries two other outputs.
    const CDB_ATOM_NODE *pad = lvds_tx_pad(channel->get_output_term_by_type(LVDS_SERIAL_OUT));
    return pad != nullptr ? pad->get_hpath() : s_no_value;
}

// Goes from the channel's clock back to the PLL and reads the rate there: from the VCO period of a
// legacy PLL, from the parameter of the counter in use for an IOPLL behind a clock tree or PHYCLK,
// or from the DPA VCO parameter when clock 0 has no driver. A path that breaks off on the way
// gives "--". The last argument has no effect.
std::string rpt_lvds_data_rate_text(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, bool)
{
    const CDB_ATOM_OTERM *source = lvds_clock0_source(channel, family);
    // Only a channel in DPA mode 3 may fall back on an IOPLL that is connected to it directly.
    const bool iopll_fallback = rpt_lvds_dpa_mode_equals(channel, family, 3, 3);
    if (source == nullptr)
    {
        const CDB_ATOM_NODE *iopll = iopll_fallback ? rpt_lvds_find_dpa_iopll(channel, family) : nullptr;
        if (iopll == nullptr)
            return s_no_value;
        RPT_ASSERT(iopll->is_iopll());
        return lvds_time_param_rate(iopll, lvds_ids(family).dpa_vco_frequency);
    }
    const CDB_ATOM_NODE *source_atom = source->get_atom();
    RPT_ASSERT(source_atom);
    if (cdb_is_legacy_pll(source_atom))
    {
        const int period = CUT_PLL_UTIL::get_nominal_vco_period(source_atom, CDB_ILLEGAL_TSM_DELAY);
        // The illegal delay is handed in as the default above, so getting it back means that the
        // period is unknown.
        if (period == CDB_ILLEGAL_TSM_DELAY)
            return s_no_value;
        // A zero period has no finite frequency, so its text is given directly instead of being
        // converted.
        return period == 0 ? "0 Mbps" : lvds_rate_text(BIG_TIME(period));
    }
    if (!is_lvds_clock_atom(source_atom))
        return s_no_value;
    const CDB_ATOM_OTERM *iopll_out = lvds_clock_atom_source(source_atom, family);
    if (iopll_out == nullptr)
        return s_no_value;
    const CDB_ATOM_NODE *iopll = iopll_out->get_atom();
    RPT_ASSERT(iopll != NULL);
    RPT_ASSERT(iopll->is_iopll());
    // Needs the output terminal and not just the IOPLL, because the terminal tells which counter
    // drives the channel.
    return lvds_time_param_rate(iopll, lvds_counter_frequency_id(iopll_out, family));
}

// Takes the same route as rpt_lvds_data_rate_text, so the PLL and the rate in one table row belong
// together. A change to the route in one method has to be made in the other too.
std::string rpt_lvds_pll_name(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, bool)
{
    const CDB_ATOM_OTERM *source = lvds_clock0_source(channel, family);
    if (source == nullptr)
    {
        const CDB_ATOM_NODE *iopll =
            rpt_lvds_dpa_mode_equals(channel, family, 3, 3) ? rpt_lvds_find_dpa_iopll(channel, family) : nullptr;
        if (iopll == nullptr)
            return s_no_value;
        RPT_ASSERT(iopll->is_iopll());
        return iopll->get_hpath();
    }
    const CDB_ATOM_NODE *source_atom = source->get_atom();
    RPT_ASSERT(source_atom);
    if (cdb_is_legacy_pll(source_atom))
        return source_atom->get_hpath();
    const CDB_ATOM_OTERM *iopll_out = is_lvds_clock_atom(source_atom) ? lvds_clock_atom_source(source_atom, family)
                                                                        : nullptr;
    if (iopll_out == nullptr)
        return s_no_value;
    RPT_ASSERT(iopll_out->get_atom()->is_iopll());
    return iopll_out->get_atom()->get_hpath();
}

CDB_ATOM_NODE *rpt_lvds_find_dpa_iopll(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM)
{
    RPT_CHECK(channel != NULL, "atom != NULL");
    // Precondition for the callers: the atom must be a serializer/deserializer channel. Both
    // callers pass one and accept a null result, which they show as "--".
    RPT_CHECK(cdb_is_io_serdes_dpa(channel), "atom->is_io_serdes_dpa()");
    return CUT_ATOM_UTIL::get_atom_via_atom_iterm_oterm(channel, LVDS_DIRECT_IOPLL_IN, LVDS_IOPLL_DIRECT_OUT, 0, false,
                                                        nullptr, CDB_TRAVERSE::FLATTEN);
}

const CDB_ATOM_OTERM *rpt_lvds_clock_tree_source(const CDB_ATOM_NODE *tree, DEV_FAMILY_ENUM family)
{
    RPT_CHECK(tree != NULL, "atom != NULL");
    RPT_CHECK(is_lvds_clock_atom(tree),
              "atom->get_atom_type() == CDB_ATOM_DROVENAL_LVDS_CLOCK_TREE_ENUM || atom->get_atom_type() == "
              "CDB_ATOM_PELLISH_LVDS_CLOCK_TREE_ENUM ||atom->get_atom_type()== CDB_ATOM_SARNDEL_IO48_PHYCLK_ENUM");
    // Chained trees are followed back to the IOPLL; a loop of trees ends
    // the search without one.
    std::set<const CDB_ATOM_NODE *> visited;
    const CDB_ATOM_NODE *current = tree;
    // The insertion fails for an atom met before, which is how a loop of trees ends the search.
    while (visited.insert(current).second)
    {
        const CDB_ATOM_ITERM *iterm = current->get_input_term_by_type(lvds_ids(family).tree_clock_in);
        const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (source == nullptr)
            return nullptr;
        // The first source that isn't a tree settles the search: an IOPLL gives its output
        // terminal, anything else gives null. The terminal is returned because the counter is
        // worked out from it.
        if (!cdb_is_lvds_clock_tree(source->get_atom()))
            return source->get_atom()->is_iopll() ? source : nullptr;
        current = source->get_atom();
    }
    return nullptr;
}

// Looks for the IOPLL behind the first clock input and turns to the second input only if the first
// leads to none.
const CDB_ATOM_OTERM *rpt_lvds_phyclk_source(const CDB_ATOM_NODE *phyclk)
{
    RPT_CHECK(phyclk != NULL, "phyclk_atom != NULL");
    CDB_ATOM_NODE *iopll =
        CUT_ATOM_UTIL::get_atom_via_iterm_oterm(phyclk, LVDS_PHYCLK_IN_0, LVDS_IOPLL_LVDS_OUT, CDB_TRAVERSE::FLATTEN);
    if (iopll == nullptr)
        iopll = CUT_ATOM_UTIL::get_atom_via_iterm_oterm(phyclk, LVDS_PHYCLK_IN_1, LVDS_IOPLL_LVDS_OUT,
                                                        CDB_TRAVERSE::FLATTEN);
    // Returns the LVDS output with index 0, whichever of the two inputs led to the IOPLL.
    return iopll != nullptr ? iopll->get_output_term_by_type(LVDS_IOPLL_LVDS_OUT, 0) : nullptr;
}

// Returning false leaves the header empty, and the caller then adds no rows to the table at all.
bool RPT_COLLECTOR::make_lvds_header(std::vector<std::string> &header) const
{
    if (!m_device_info->lvds_supported)
    {
        rpt_debug_printf(2, "This report doesn't support LVDS display for this device yet.");
        return false;
    }
    // The seven columns must stay in the order in which collect_lvds_channel_table builds its
    // rows.
    header.insert(header.end(), {RDB_NAME, RDB_LVDS_CLOCK0, RDB_LVDS_ENABLE0, RDB_LVDS_DATA_WIDTH,
                                 RDB_LVDS_POSITIVE_PIN, RDB_LVDS_DATA_RATE, RDB_LVDS_PLL});
    return true;
}

bool RPT_COLLECTOR::make_dpa_lvds_header(std::vector<std::string> &header) const
{
    // Family 28 gets the panel even if the device information doesn't list DPA support.
    if (!m_device_info->dpa_lvds_supported && m_base_device_family != 28)
    {
        rpt_debug_printf(2, "This report doesn't support DPA-LVDS display for this device yet.");
        return false;
    }
    // Eight columns, one more than the plain header: bitslip and reset take the place of the
    // enable input. The rows of the DPA panel are built to match.
    header.insert(header.end(), {RDB_NAME, RDB_LVDS_CLOCK0, RDB_LVDS_DPA_BITSLIP, RDB_LVDS_DPA_RST, RDB_LVDS_DATA_WIDTH,
                                 RDB_LVDS_POSITIVE_PIN, RDB_LVDS_DATA_RATE, RDB_LVDS_PLL});
    return true;
}

// Walks the netlist once and adds a row for each channel whose mode belongs to the panel. The
// caller takes over the table. The result is null if no channel qualifies, and a table without
// rows if channels exist but the device doesn't support the panel.
RDB_OBJECT *RPT_COLLECTOR::collect_lvds_channel_table(int panel)
{
    // A report made without a design has no channels.
    if (m_atom_netlist == nullptr)
        return nullptr;
    const DEV_FAMILY_ENUM family = m_base_device_family;
    const LVDS_IDS &ids = lvds_ids(family);
    // Anything other than the transmitter panel counts as a receiver, which decides the side on
    // which the pin is looked up.
    const bool receiver = panel != LVDS_PANEL_TX;
    std::unique_ptr<RDB_TABLE_OBJECT> table;
    bool with_rows = false;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        if (!cdb_is_io_serdes_dpa(atom))
            continue;
        // Mode 4 goes to the receiver panel, mode 0 to the transmitter panel, and modes 1 and 3 to
        // the DPA receiver panel. The numbers are the same for family 28 and the others, hence
        // each is passed twice.
        const bool qualifies = panel == LVDS_PANEL_RX   ? rpt_lvds_dpa_mode_equals(atom, family, 4, 4)
                               : panel == LVDS_PANEL_TX ? rpt_lvds_dpa_mode_equals(atom, family, 0, 0)
                                                        : rpt_lvds_dpa_mode_equals(atom, family, 1, 1) ||
                                                              rpt_lvds_dpa_mode_equals(atom, family, 3, 3);
        if (!qualifies)
            continue;
        // The table is made at the first matching channel, so a design without such channels
        // yields no empty panel.
        if (!table)
        {
            table.reset(rpt_new_table_object(panel == LVDS_PANEL_RX       ? RDB_LVDS_RX_TABLE_NAME
                                             : panel == LVDS_PANEL_DPA_RX ? RDB_LVDS_RX_DPA_TABLE_NAME
                                                                          : RDB_LVDS_TX_TABLE_NAME));
            std::vector<std::string> header;
            with_rows = panel == LVDS_PANEL_DPA_RX ? make_dpa_lvds_header(header) : make_lvds_header(header);
            if (with_rows)
                table->add_row(rpt_make_string_row(header));
        }
        // The unsupported case is settled with the first channel; the remaining ones are skipped
        // because there are no columns for them.
        if (!with_rows)
            continue;
        // The cells are pushed in the order of the header, seven for the plain panels and eight
        // for the DPA panel.
        std::vector<std::string> row = {atom->get_hpath(), rpt_lvds_input_source_name(atom, ids.clock0)};
        if (panel == LVDS_PANEL_DPA_RX)
        {
            row.push_back(rpt_lvds_input_source_name(atom, ids.dpa_bitslip));
            row.push_back(rpt_lvds_input_source_name(atom, ids.dpa_reset));
        }
        else
            row.push_back(rpt_lvds_input_source_name(atom, ids.enable0));
        row.push_back(CUT_ATOM_IO::get_lvds_data_width_as_str(atom, family));
        row.push_back(receiver ? rpt_lvds_rx_pin_name(atom) : rpt_lvds_tx_pin_name(atom));
        row.push_back(rpt_lvds_data_rate_text(atom, family, receiver));
        row.push_back(rpt_lvds_pll_name(atom, family, receiver));
        table->add_row(rpt_make_string_row(row));
    }
    return table.release();
}

RDB_OBJECT *RPT_COLLECTOR::collect_lvds_receiver_table() { return collect_lvds_channel_table(LVDS_PANEL_RX); }
RDB_OBJECT *RPT_COLLECTOR::collect_dpa_lvds_receiver_table() { return collect_lvds_channel_table(LVDS_PANEL_DPA_RX); }
RDB_OBJECT *RPT_COLLECTOR::collect_lvds_transmitter_table() { return collect_lvds_channel_table(LVDS_PANEL_TX); }

// ---- package skew ----------------------------------------------------------------

std::vector<std::string> rpt_lvds_skew_summary_row(int a, int b, int c, int d, const std::string &unit)
{
    // The second spread is subtracted from the first. Callers that want the two added pass c and d
    // the other way round, as lvds_summary_row does for the receivers.
    return {" ", " ", " ", std::to_string((a - b) - (c - d)) + unit};
}

int rpt_lvds_pad_trace_delay(const DEV_PAD *pad, const DEV_PKG_INFO *package)
{
    RPT_CHECK(pad != NULL, "pad!=NULL");
    // Starts at zero so that a pad the package doesn't list gets a delay of 0, not the illegal
    // value; callers therefore treat it as a known delay.
    double value = 0.0;
    // Needed only for the messages; the delay is looked up by the pad's name.
    const unsigned pin_id = static_cast<unsigned>(pad->get_int_data(1));
    if (package->get_parasitic_value("TRACE_D", pad->get_name(), value))
        rpt_debug_printf(2, "Used Trace delay value of %dps (for Pad: %s with id: %u) from new DB.",
                         static_cast<int>(value), pad->get_name().c_str(), pin_id);
    else
        rpt_debug_printf(2,
                         "Trace delay (for Pad: %s with id: %u) could not be successfuly obtained from new DB. Set "
                         "to default value of %dps.\n",
                         pad->get_name().c_str(), pin_id, static_cast<int>(value));
    // The fraction is cut off, so 12.9 counts as 12.
    return static_cast<int>(value);
}

int rpt_lvds_pin_trace_delay(int pin_id, const DEV_PKG_INFO *package, bool use_new)
{
    RPT_CHECK(pin_id != DEV_ILLEGAL_PIN_ID, "pin_id != DEV_ILLEGAL_PIN_ID");
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // A null package means the one of the current device. The check below fails if there is no
    // device either.
    if (package == nullptr)
        package = device != nullptr ? device->get_pkg_info() : nullptr;
    RPT_CHECK(package != nullptr, "pkg_info");
    // The old way reads one number stored with the pin, and a pin without it gives the illegal
    // delay. The new way goes through the pin's pads and needs the device's pad information.
    if (!package->get_parasitic() || !use_new)
    {
        rpt_debug_printf(2, "Using old way of extracting pin delays.");
        return package->is_valid_pin_int_enum(pin_id, 9) ? package->get_pin_int_data(pin_id, 9)
                                                          : CDB_ILLEGAL_TSM_DELAY;
    }
    const DEV_PAD_INFO *pad_info = device != nullptr ? device->get_pad_info() : nullptr;
    RPT_CHECK(pad_info != nullptr, "pad_info");
    int result = CDB_ILLEGAL_TSM_DELAY;
    int valid = 0;
    for (int pad_id : package->get_list_of_pad_ids(pin_id))
    {
        const DEV_PAD *pad = pad_info->get_pad(pad_id);
        if (pad != nullptr && pad->is_valid_string_enum(0))
        {
            ++valid;
            // Each valid pad overwrites the result, so with two pads of 40 and 45, in that order,
            // the pin gets 45. Without a valid pad the illegal delay remains, which lets the
            // callers leave the pin out.
            result = rpt_lvds_pad_trace_delay(pad, package);
        }
        else
            rpt_debug_printf(2,
                             "Trace delay for pad to the corresponding pin with the id=%d could not be found. Set to "
                             "default value of %dps.",
                             pin_id, result);
    }
    if (valid > 1)
        rpt_debug_printf(2, "%d valid pads for pin id: %u", valid, static_cast<unsigned>(pin_id));
    return result;
}

int rpt_lvds_package_max_trace_delay(const DEV_PKG_INFO *package, bool use_new)
{
    int largest = 0;
    lvds_visit_pin_delays(package, use_new, [&](int delay) {
        // The test for 0 lets the first delay replace the starting value even if it is negative. A
        // package without a valid delay gives 0.
        if (largest == 0 || delay > largest)
            largest = delay;
        return true;
    });
    return largest;
}

std::string rpt_lvds_rx_pad_name(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM, int32_t &location, bool &found)
{
    // The order matters: the legacy data input is preferred, then the serial input, then the
    // alternative one.
    return lvds_pad_text(lvds_rx_pad(channel, {LVDS_LEGACY_RX_DATA_IN, LVDS_SERIAL_IN, LVDS_RX_PAD_IN_ALT}),
                         location, found);
}

std::string rpt_lvds_tx_pad_name(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM, int32_t &location, bool &found)
{
    RPT_CHECK(channel != nullptr, "atom");
    return lvds_pad_text(lvds_tx_pad(lvds_tx_pin_output(channel)), location, found);
}

std::vector<int> rpt_lvds_migration_part_list()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_MIGRATION_INFO *migration = device != nullptr ? device->get_migration_info() : nullptr;
    // A missing device or migration chain gives an empty list, so the part count is 0 and
    // add_package_skew_row works with the current package alone.
    return migration != nullptr ? migration->get_part_enum_list_in_migration_chain() : std::vector<int>{};
}

int rpt_lvds_migration_part_count() { return static_cast<int>(rpt_lvds_migration_part_list().size()); }

bool rpt_lvds_legacy_clock_is_fast(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM)
{
    const CDB_ATOM_OTERM *source = nullptr;
    for (int port : {LVDS_LEGACY_CLOCK_IN_A, LVDS_LEGACY_CLOCK_IN_B})
    {
        if (!atom->has_input_port(port))
            continue;
        const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(port);
        RPT_CHECK(iterm != nullptr, "iterm");
        // Each port that is present overwrites the source, so with both inputs the second one
        // decides, even if it has no driver.
        source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
    }
    // A buffer without a driving clock has no fast clock.
    if (source == nullptr)
        return false;
    BIG_TIME period(0);
    // A driver that isn't a legacy PLL leaves the period at zero, which can't exceed the limit, so
    // the answer is then false.
    if (cdb_is_legacy_pll(source->get_atom()))
        period = BIG_TIME(CUT_PLL_UTIL::get_nominal_vco_period(source->get_atom(), CDB_ILLEGAL_TSM_DELAY));
    int delay = period.convert_to_tsm_delay();
    // For a clock buffer twice the VCO period is compared: 500 counts as 1000 against the limit of
    // 840.
    if (cdb_is_legacy_clkbuf(atom))
        delay *= 2;
    return delay > s_legacy_fast_clock_limit_ps;
}

// Adds the row of one pin with the trace delay that would bring it up to the longest one in the
// package, and keeps the extremes that the group's summary row needs. The reference channel has to
// be added first, because the other channels are measured against the delay and total stored for
// it. The unnamed flag has no effect; transmitter alone chooses the side on which the pad is
// searched.
RDB_TABLE_OBJECT *RPT_COLLECTOR::add_package_skew_row(const CDB_ATOM_NODE *channel, const CDB_ATOM_NODE *reference,
                                                      RDB_TABLE_OBJECT *table, bool, bool transmitter,
                                                      RPT_LVDS_SKEW_EXTREMES &extremes)
{
    RPT_CHECK(reference != 0, "ref_tccs_node !=0");
    int32_t location = 0;
    bool found = false;
    const std::string pin = transmitter ? rpt_lvds_tx_pad_name(channel, m_user_device_family, location, found)
                                        : rpt_lvds_rx_pad_name(channel, m_user_device_family, location, found);
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    RPT_CHECK(device != 0, "device_tmp != 0");
    const DEV_PAD_INFO *pad_info = device->get_pad_info();
    RPT_CHECK(pad_info != 0, "pad_info != 0");
    const DEV_MIGRATION_INFO *migration = device->get_migration_info();
    int addition = 0;
    // The location is meaningful only if a pad was found, so the lookup is skipped otherwise. A
    // row without a pin still appears, with an addition of 0ps.
    const DEV_PAD *pad = found ? pad_info->get_pad_by_global_id(static_cast<uint32_t>(location)) : nullptr;
    const int pin_id = pad != nullptr && pad->is_valid_int_enum(1) ? pad->get_int_data(1) : DEV_ILLEGAL_PIN_ID;
    if (pin_id != DEV_ILLEGAL_PIN_ID)
    {
        // Keeps the largest delay of each package in a member map, so the package's pins are
        // scanned once per panel and not once per row. collect_package_skew_table empties the map
        // before it starts.
        auto max_of = [this](const DEV_PKG_INFO *package) {
            const auto known = m_lvds_max_trace_delays.find(package);
            if (known != m_lvds_max_trace_delays.end())
                return known->second;
            const int largest = rpt_lvds_package_max_trace_delay(package, m_new_pin_delays);
            m_lvds_max_trace_delays.emplace(package, largest);
            return largest;
        };
        const DEV_PKG_INFO *package = device->get_pkg_info();
        int delay = lvds_pin_or_pad_delay(pad, pin_id, package, m_new_pin_delays);
        const int parts = migration != nullptr ? rpt_lvds_migration_part_count() : 0;
        int counted = parts;
        bool have_delay = true;
        // Without a migration chain only the current package counts: if its longest delay is 120
        // and the pin has 90, the addition is 30.
        if (parts <= 0)
        {
            have_delay = delay != CDB_ILLEGAL_TSM_DELAY;
            if (have_delay)
                addition = max_of(package) - delay;
        }
        else
        {
            // With a migration chain the result is an average over the parts that know the pin.
            // Additions of 30 and 50 with a third part excluded give 80 / 2 = 40. The sums are 64
            // bits wide so that adding up many parts can't overflow.
            int64_t additions = 0;
            int64_t delays = 0;
            for (int i = 0; i < parts; ++i)
            {
                const DEV_PKG_INFO *part_package = migration->get_pkg_info_of(i);
                const int part_delay = part_package != nullptr
                                           ? lvds_pin_or_pad_delay(pad, pin_id, part_package, m_new_pin_delays)
                                           : CDB_ILLEGAL_TSM_DELAY;
                if (part_delay == CDB_ILLEGAL_TSM_DELAY)
                {
                    // An excluded part must also leave the divisor, or it would pull the average
                    // towards zero.
                    --counted;
                    // The name is tested before it is read, because a pad need not have one.
                    if (pad->is_valid_string_enum(0))
                        rpt_debug_printf(2,
                                         "Excluding this mig part as PIN_TRACE_DELAY could not be found. pin_id=%d, "
                                         "pin_name=%s, mig_part_id=%d",
                                         pin_id, pad->get_string_data(0).c_str(), i);
                    else
                        rpt_debug_printf(2,
                                         "Excluding this mig part as PIN_TRACE_DELAY could not be found. pin_id=%d, "
                                         "pin_name=NOT_FOUND, mig_part_id=%d",
                                         pin_id, i);
                    continue;
                }
                additions += max_of(part_package) - part_delay;
                delays += part_delay;
            }
            // Also guards the divisions below against a count of zero when each part was excluded.
            have_delay = counted > 0;
            if (have_delay)
            {
                addition = static_cast<int>(additions / counted);
                delay = static_cast<int>(delays / counted);
            }
        }
        // A pin without any delay (none in the package, or every part of the
        // chain excluded) adds nothing and leaves the group's extremes alone.
        if (have_delay)
        {
            // The reference only sets the base values; it adds no difference of its own to the
            // extremes.
            if (channel == reference)
            {
                extremes.reference_delay = delay;
                extremes.reference_total = delay + addition;
            }
            else
            {
                // With a reference of delay 90 and total 120, a pin of delay 100 with an addition
                // of 20 has a difference of 10 and a total difference of 0. For a single package
                // the total is the package maximum for each pin, so total differences arise only
                // from averages over a migration chain.
                const int difference = delay - extremes.reference_delay;
                const int total_difference = delay + addition - extremes.reference_total;
                extremes.largest_difference = std::max(extremes.largest_difference, difference);
                extremes.smallest_difference = std::min(extremes.smallest_difference, difference);
                extremes.largest_total_difference = std::max(extremes.largest_total_difference, total_difference);
                extremes.smallest_total_difference = std::min(extremes.smallest_total_difference, total_difference);
            }
        }
    }
    // IOPLLs and channels are listed by their hierarchical path; other atoms, such as legacy ones
    // and pads, get the name that the report utility chooses.
    const std::string name = channel->is_iopll() || cdb_is_io_serdes_dpa(channel)
                                 ? channel->get_hpath()
                                 : CUT_RPT_UTILITY::get_atom_name(channel);
    table->add_row(rpt_make_string_row({name, pin, std::to_string(addition) + "ps", " "}));
    return table;
}

// Tells whether the package has at least two different pin delays. No device, no valid delay or a
// single one all give false, which replace_uniform_skew_rows takes as a reason to show a message
// instead of the rows.
bool RPT_COLLECTOR::package_pin_delays_differ()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return false;
    // A flag of its own is needed because 0 can be a real first delay.
    bool have_first = false;
    int first = 0;
    bool differ = false;
    lvds_visit_pin_delays(device->get_pkg_info(), m_new_pin_delays, [&](int delay) {
        if (!have_first)
        {
            have_first = true;
            first = delay;
        }
        else if (delay != first)
            differ = true;
        // Ends the scan at the first delay that differs, since later pins can't change the answer.
        return !differ;
    });
    return differ;
}

// For each IOPLL, goes from its LVDS output to the clock atoms, from there to the channels, and
// adds a row for each channel in the wanted mode. A summary row closes the group. Receivers are
// searched behind the directly driven clock atom only, transmitters behind its neighbours as well.
void RPT_COLLECTOR::add_iopll_skew_rows(RDB_TABLE_OBJECT *table, bool receiver)
{
    const DEV_FAMILY_ENUM family = m_base_device_family;
    RPT_LVDS_SKEW_EXTREMES extremes;
    bool unsummarized = false;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_CHECK(atom != 0, "atom != 0");
        // Devices that don't show package skew get no rows, so the table is left with its header.
        if (!m_device_info->show_package_skew)
            continue;
        const bool legacy = !receiver && cdb_is_legacy_pll(atom);
        if (!legacy && !atom->is_iopll())
            continue;
        // Starts anew for each PLL, so the first channel found behind it becomes the reference of
        // its group.
        const CDB_ATOM_NODE *reference = nullptr;
        int channels = 0;
        auto add_channel = [&](const CDB_ATOM_NODE *channel) {
            ++channels;
            if (reference == nullptr)
                reference = channel;
            // On the first call the channel is its own reference, which meets the order that
            // add_package_skew_row needs.
            add_package_skew_row(channel, reference, table, receiver, !receiver, extremes);
            unsummarized = true;
        };
        if (legacy)
        {
            if (cdb_is_connected(atom->get_output_term_by_type(LVDS_LEGACY_CLOCK_OUT), CDB_TRAVERSE::FLATTEN) &&
                table->get_number_of_rows() <= 1)
                lvds_remove_last_data_row(table);
        }
        else if (const CDB_ATOM_OTERM *out = atom->get_output_term_by_type(LVDS_IOPLL_LVDS_OUT, 0))
        {
            // One output can drive several clock atoms; their channels all belong to the same
            // group and share one reference and one summary.
            for (const CDB_ATOM_ITERM *iterm : out->fanout(CDB_TRAVERSE::FLATTEN))
            {
                const CDB_ATOM_NODE *clock = iterm->get_atom();
                std::vector<CDB_ATOM_NODE *> reached;
                // Suits the channels behind clock trees; the PHYCLK branch below replaces it with
                // the top mode parameter.
                int mode_parameter = CGA_ENUM_IO_SERDES_DPA_MODE;
                if (receiver)
                {
                    // A load that isn't a clock atom leaves the list empty and so adds no rows.
                    if (is_lvds_clock_atom(clock))
                        CUT_ATOM_UTIL::get_atoms_via_atom_oterm(clock, lvds_ids(family).tree_channel_out, 0, nullptr,
                                                                CDB_TRAVERSE::FLATTEN, reached);
                }
                else if (cdb_is_lvds_clock_tree(clock))
                {
                    // The transmitters' channels may hang on neighbouring trees too, so the trees
                    // behind the two next outputs are added. The search goes one step and not
                    // further along the chain.
                    std::vector<const CDB_ATOM_NODE *> trees = {clock};
                    for (int next : {LVDS_TREE_NEXT_OUT_A, LVDS_TREE_NEXT_OUT_B})
                    {
                        const CDB_ATOM_NODE *neighbour = CUT_ATOM_UTIL::get_atom_via_oterm_iterm(
                            clock, next, s_lvds_ids_other.tree_clock_in, CDB_TRAVERSE::FLATTEN);
                        if (cdb_is_lvds_clock_tree(neighbour))
                            trees.push_back(neighbour);
                    }
                    for (const CDB_ATOM_NODE *tree : trees)
                        CUT_ATOM_UTIL::get_atoms_via_atom_oterm(tree, s_lvds_ids_other.tree_channel_out, 0, nullptr,
                                                                CDB_TRAVERSE::FLATTEN, reached);
                }
                else if (cdb_is_io48_phyclk(clock))
                {
                    mode_parameter = CGA_ENUM_IO_SERDES_DPA_TOP_MODE;
                    std::vector<const CDB_ATOM_NODE *> phyclks = {clock};
                    for (int next : s_phyclk_neighbour_outs)
                        phyclks.push_back(CUT_ATOM_UTIL::get_atom_via_oterm_iterm(
                            clock, next, LVDS_PHYCLK_NEIGHBOUR_IN, CDB_TRAVERSE::FLATTEN));
                    for (const CDB_ATOM_NODE *phyclk : phyclks)
                    {
                        if (cdb_is_io48_phyclk(phyclk))
                            CUT_ATOM_UTIL::get_atoms_via_atom_oterm(phyclk, LVDS_IOPLL_LVDS_OUT, 0, nullptr,
                                                                    CDB_TRAVERSE::FLATTEN, reached);
                    }
                }
                for (const CDB_ATOM_NODE *channel : reached)
                {
                    // The fan-out can reach atoms of other kinds, and the mode may be read only
                    // from a channel.
                    if (!cdb_is_io_serdes_dpa(channel))
                        continue;
                    int mode = -1;
                    // Receivers must be in mode 4 and transmitters in mode 0, the same modes as in
                    // the plain channel tables. A transmitter whose mode can't be read doesn't
                    // match.
                    const bool matches = receiver ? rpt_lvds_dpa_mode_equals(channel, family, 4, 4)
                                                  : lvds_read_mode(channel, mode_parameter, mode) && mode == 0;
                    if (matches)
                        add_channel(channel);
                }
            }
        }
        // An IOPLL that added no channel gets no summary row, because the flag is set by added
        // rows alone.
        if (unsummarized && table->get_number_of_rows() > 1)
        {
            // A receiver group needs at least two channels for a figure and a transmitter group
            // three. Two transmitters, for example, end in a row with "-" instead of a number.
            const int needed = receiver ? 2 : 3;
            table->add_row(rpt_make_string_row(channels >= needed ? lvds_summary_row(extremes, receiver)
                                                                  : lvds_short_group_row()));
            unsummarized = false;
        }
    }
}

// The legacy counterpart of add_iopll_skew_rows: goes from each legacy PLL through its clock
// buffers to the receivers or transmitters, and closes the group with a summary row.
void RPT_COLLECTOR::add_legacy_pll_skew_rows(RDB_TABLE_OBJECT *table, bool receiver)
{
    RPT_LVDS_SKEW_EXTREMES extremes;
    bool unsummarized = false;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *pll = *it;
        RPT_CHECK(pll != 0, "atom != 0");
        if (!m_device_info->show_package_skew || !cdb_is_legacy_pll(pll))
            continue;
        const CDB_ATOM_OTERM *clock_out = pll->get_output_term_by_type(LVDS_LEGACY_CLOCK_OUT);
        // The connection test comes before the fan-out loop, so a PLL without this output in use
        // adds no rows.
        if (cdb_is_connected(clock_out, CDB_TRAVERSE::FLATTEN))
        {
            const CDB_ATOM_NODE *reference = nullptr;
            bool added = false;
            auto add_row = [&](const CDB_ATOM_NODE *channel) {
                add_package_skew_row(channel, reference, table, receiver, !receiver, extremes);
                added = true;
                unsummarized = true;
            };
            for (const CDB_ATOM_ITERM *iterm : clock_out->fanout(CDB_TRAVERSE::FLATTEN))
            {
                const CDB_ATOM_NODE *buffer = iterm->get_atom();
                // Other loads of the PLL are passed over, as are buffers whose clock
                // rpt_lvds_legacy_clock_is_fast rejects.
                if (!cdb_is_legacy_clkbuf(buffer) || !rpt_lvds_legacy_clock_is_fast(buffer, m_user_device_family))
                    continue;
                const CDB_ATOM_OTERM *buffer_out = buffer->get_output_term_by_type(LVDS_LEGACY_CLOCK_OUT);
                // Must stay ahead of the receiver branch, which uses the first load of this output
                // without testing that there is one.
                if (!cdb_is_connected(buffer_out, CDB_TRAVERSE::FLATTEN))
                    continue;
                if (receiver)
                {
                    // A receiver is looked for in the first load of the buffer alone, whereas the
                    // transmitter branch goes through the whole fan-out.
                    const CDB_ATOM_NODE *rx = buffer_out->get_first_fanout(CDB_TRAVERSE::FLATTEN)->get_atom();
                    // The legacy data input is required because the receiver's pin is looked up
                    // behind it first.
                    if (cdb_is_legacy_lvds_rx(rx) && rx->has_input_port(LVDS_LEGACY_RX_DATA_IN))
                    {
                        if (reference == nullptr)
                            reference = rx;
                        add_row(rx);
                    }
                    continue;
                }
                for (const CDB_ATOM_ITERM *load : buffer_out->fanout(CDB_TRAVERSE::FLATTEN))
                {
                    const CDB_ATOM_NODE *tx = load->get_atom();
                    RPT_CHECK(tx != 0, "dest_atom != 0");
                    // A transmitter counts only if it has the legacy output and the buffer feeds
                    // it through the wanted use. The output test also covers the lookup of the
                    // same output further down.
                    if (!cdb_is_legacy_lvds_tx(tx) || !tx->has_output_port(LVDS_LEGACY_TX_OUT) ||
                        !load->is_used_as(LVDS_LEGACY_TX_FANOUT_USE))
                        continue;
                    if (reference == nullptr)
                        reference = tx;
                    const CDB_ATOM_ITERM *first =
                        tx->get_output_term_by_type(LVDS_LEGACY_TX_OUT)->get_first_fanout(CDB_TRAVERSE::FLATTEN);
                    const CDB_ATOM_NODE *pad = first != nullptr ? first->get_atom() : nullptr;
                    add_row(cdb_is_lvds_pad(pad) ? pad : tx);
                }
            }
            // Ends a receiver group with a row for the PLL itself, whose pin is searched through
            // the same input ports as a receiver's. It must come after the receivers, so that the
            // reference is already set.
            if (receiver && added && reference != nullptr)
                add_row(pll);
            if (table->get_number_of_rows() <= 1)
                lvds_remove_last_data_row(table);
        }
        // Has no minimum number of channels, unlike the IOPLL groups: one added row is enough for
        // a summary with a figure.
        if (unsummarized && table->get_number_of_rows() > 1)
        {
            table->add_row(rpt_make_string_row(lvds_summary_row(extremes, receiver)));
            unsummarized = false;
        }
    }
}

// Swaps the rows for a message when the pin delays say nothing. If they are all equal, the largest
// minus the pin's own delay is 0 for the current package, so a list of additions would carry no
// information.
void RPT_COLLECTOR::replace_uniform_skew_rows(RDB_TABLE_OBJECT *table)
{
    // A table with nothing but its header is left as it is, and the switch keeps the rows even
    // with uniform delays.
    if (table->get_number_of_rows() <= 1 || package_pin_delays_differ() ||
        cfg_is_on("enable_display_package_skew_compensation_reporting_using_prelim_pin_delay", false))
        return;
    // Removes the header too: the four columns give way to a single one that holds the message.
    table->clear_rows();
    table->add_row(rpt_make_string_row({RDB_MESSAGES_STR}));
    table->add_row(rpt_make_string_row({RDB_LVDS_PIN_DELAY_IS_NOT_AVAILABLE}));
}

// Builds the panel for one direction and hands the table to the caller. Unlike the channel tables
// it doesn't return null: without groups or without a design the table holds just its header.
RDB_OBJECT *RPT_COLLECTOR::collect_package_skew_table(bool receiver)
{
    // Empties the cache of largest delays, so values kept from an earlier panel are not used for
    // this one.
    m_lvds_max_trace_delays.clear();
    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_new_table_object(
        receiver ? RDB_LVDS_RX_PKG_SKEW_COMPENSATION_TABLE_NAME : RDB_LVDS_TX_PKG_SKEW_COMPENSATION_TABLE_NAME));
    table->add_row(rpt_make_string_row({RDB_NAME, RDB_PIN, RDB_LVDS_RECOMMENDED_TRACE_DELAY_ADDITION,
                                        receiver ? RDB_LVDS_ESTIMATED_SAMPLING_WINDOW_REDUCTION
                                                 : RDB_LVDS_ESTIMATED_TCCS_REDUCTION}));
    // A report made without a design has no groups.
    if (m_atom_netlist != nullptr)
    {
        // The order sets the layout, with IOPLL groups above legacy ones. The replacement comes
        // last, because it judges the finished table by its number of rows.
        add_iopll_skew_rows(table.get(), receiver);
        add_legacy_pll_skew_rows(table.get(), receiver);
        replace_uniform_skew_rows(table.get());
    }
    return table.release();
}

RDB_OBJECT *RPT_COLLECTOR::collect_lvds_rx_package_skew_table() { return collect_package_skew_table(true); }
RDB_OBJECT *RPT_COLLECTOR::collect_lvds_tx_package_skew_table() { return collect_package_skew_table(false); }
