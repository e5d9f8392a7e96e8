// The PLL panels: the PLL and counter summary (one row block per PLL, by
// atom type, with its used output counters), the PLL delay chain, and the
// two row-less PLL summary and usage panels.
#include <array>
#include <cstdio>
#include <memory>

#include "cellaccess/cellaccess_pll.h"
#include "journalstore/journalstore.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_pll.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_pll_text.h"

namespace
{
using IDS = RPT_COLLECTOR::PLL_COUNTER_IDS;
// Marks an identifier that an atom kind does not have. It fills the gaps in set III and is passed
// as the bypass identifier of a counter that is only a divider.
constexpr int NO_ID = -1;
constexpr int IOPLL_COUNTERS = 9;
constexpr int CMU_FPLL_COUNTERS = 4;

// Set I: the counters of an IOPLL of type 95 (no rule behind the last six
// columns).
constexpr std::array<IDS, IOPLL_COUNTERS> s_set_i = {{
    {34, 438, 43, 927, 926, 464, 465, 467, 466},
    {35, 439, 44, 917, 916, 448, 449, 451, 450},
    {36, 440, 45, 923, 922, 460, 461, 463, 462},
    {37, 441, 46, 919, 918, 452, 453, 455, 454},
    {38, 442, 47, 934, 933, 476, 477, 479, 478},
    {39, 443, 48, 943, 942, 483, 484, 486, 485},
    {40, 444, 49, 931, 930, 472, 473, 475, 474},
    {41, 445, 50, 929, 928, 468, 469, 471, 470},
    {42, 446, 51, 921, 920, 456, 457, 459, 458},
}};

// Set II: the counters of the IOPLLs of types 248, 289 and 372.
constexpr IDS set_ii(int k)
{
    // The first two identifiers run in two stretches, so they jump between k = 3 and k = 4: 77 to
    // 118 and 522 to 541. The others step evenly. For k = 0 the result is {74, 519, 79, 1064,
    // 1063, 556, 557, 559, 558}, and for k = 8 it is {122, 545, 87, 1080, 1079, 588, 589, 591,
    // 590}. The values fill the fields by position, which is why 559 stands before 558.
    return {k < 4 ? 74 + k : 114 + k, k < 4 ? 519 + k : 537 + k, 79 + k,      1064 + 2 * k, 1063 + 2 * k,
            556 + 4 * k,               557 + 4 * k,               559 + 4 * k, 558 + 4 * k};
}
// Set III: the counters of a CMU fractional PLL; its counter is one divider.
constexpr IDS set_iii(int k)
{
    // For k = 3 this gives {77, 522, 82, -1, -1, 620, -1, 621, 622}. The first three values equal
    // those of set II for the same k. The rows of a CMU counter never read the bypass, low and odd
    // identifiers.
    return {74 + k, 519 + k, 79 + k, NO_ID, NO_ID, 611 + 3 * k, NO_ID, 612 + 3 * k, 613 + 3 * k};
}
// Builds a counter table at compile time by calling f with 0 to N - 1, so that entry k describes
// output counter k. N cannot be deduced from the argument and has to be given by the caller.
template <int N, class F> constexpr std::array<IDS, N> make_set(F f)
{
    // The braces are needed: before C++20 a constexpr function may not hold a variable without an
    // initializer.
    std::array<IDS, N> set{};
    for (int k = 0; k < N; ++k)
        set[k] = f(k);
    return set;
}
// Shared by three users: the rows of the IOPLLs with an enable, those of the PLL family, and the
// delay-chain panel. A changed formula shows in each of them.
constexpr std::array<IDS, IOPLL_COUNTERS> s_set_ii = make_set<IOPLL_COUNTERS>(set_ii);
constexpr std::array<IDS, CMU_FPLL_COUNTERS> s_set_iii = make_set<CMU_FPLL_COUNTERS>(set_iii);

// Other identifiers of the IOPLL blocks.
struct COUNTER_PARAMS
{
    // The order matters: the constants below are filled by position, and the three values are
    // handed on as bypass, high and low.
    int bypass, high, low;
};
// The M counter's value also selects the bandwidth range text, so a wrong identifier here would
// spoil two rows of the block.
constexpr COUNTER_PARAMS s_type95_m = {939, 480, 481};
constexpr COUNTER_PARAMS s_type95_n = {911, 436, 437};
constexpr COUNTER_PARAMS s_type248_m = {CGA_BOOL_IOPLL_M_CNT_BYPASS_EN, CGA_INT_IOPLL_M_CNT_HI_DIV,
                                        CGA_INT_IOPLL_M_CNT_LO_DIV};
constexpr COUNTER_PARAMS s_type248_n = {CGA_BOOL_IOPLL_N_CNT_BYPASS_EN, CGA_INT_IOPLL_N_CNT_HI_DIV,
                                        CGA_INT_IOPLL_N_CNT_LO_DIV};
// Identifiers for rpt_iopll_time_param_text in the block with a type row; the block with an enable
// row passes the CGA_TIME constants to the same function.
constexpr int TIME_TYPE95_REFERENCE_CLOCK = 31;
constexpr int TIME_TYPE95_VCO = 32;

// The input-source rows every block ends its reference-clock selection with.
struct SOURCE_ROW
{
    // The leading blanks belong to the text: they are what indents the row under its heading.
    const char *label;
    // Port type and index together pick one input: the four CLKIN rows share a type and differ
    // only in the index, 0 to 3.
    int port_type;
    int index;
};
// The order here is the order of the rows in the report.
constexpr SOURCE_ROW s_source_rows[] = {
    {"            -- CLKIN(0) source", CDB_PORT_PLL_CLKIN, 0},
    {"            -- CLKIN(1) source", CDB_PORT_PLL_CLKIN, 1},
    {"            -- CLKIN(2) source", CDB_PORT_PLL_CLKIN, 2},
    {"            -- CLKIN(3) source", CDB_PORT_PLL_CLKIN, 3},
    {"            -- CORE_REFCLK source", CDB_PORT_PLL_CORE_REFCLK, 0},
    {"            -- PLL_CASCADE_IN source", CDB_PORT_PLL_CASCADE_IN, 0},
};

// The one way these panels write a row with cells. An empty value makes a heading, and an empty
// label with an empty value makes the blank row that separates blocks.
void add(RDB_TABLE_OBJECT *table, const std::string &label, const std::string &value)
{
    table->add_row(rpt_make_name_value_row(label, value));
}

void add_name_row(RDB_TABLE_OBJECT *table, const CDB_ATOM_NODE *atom) { add(table, atom->get_hpath(), ""); }

// The text-function shapes the rows use.
using ATOM_TEXT = void (*)(const CDB_ATOM_NODE *, std::string &);
using ATOM_ID_TEXT = void (*)(const CDB_ATOM_NODE *, int, std::string &);

// Turns a function that writes into an output argument into one that returns its text, so that a
// row fits in one call. The parameter type also picks the right overload of the function passed
// in.
std::string text_of(ATOM_TEXT fn, const CDB_ATOM_NODE *atom)
{
    std::string text;
    fn(atom, text);
    return text;
}

// The same for functions that need a second number, which is a parameter identifier for some and a
// counter or input index for others.
std::string text_of(ATOM_ID_TEXT fn, const CDB_ATOM_NODE *atom, int id)
{
    std::string text;
    fn(atom, id, text);
    return text;
}

// The rows are the same for both families; only the function that finds the source name differs,
// so the caller passes it.
void add_source_rows(RDB_TABLE_OBJECT *table, const CDB_ATOM_NODE *atom,
                     void (*source)(const CDB_ATOM_NODE *, int, int, std::string &))
{
    for (const SOURCE_ROW &row : s_source_rows)
    {
        // A fresh string for each row keeps the name found for one input from showing up at the
        // next.
        std::string text;
        source(atom, row.port_type, row.index, text);
        add(table, row.label, text);
    }
}

// The output-counter gate: the counter's port exists and either drives
// something or has a frequency whose leading integer is not 0. The
// frequency text is made even without the port (its parameter is required).
bool counter_is_used(const CDB_ATOM_NODE *atom, int k, const std::string &frequency)
{
    // The counter number doubles as the index of the output clock port, so k must match the entry
    // of the identifier table in use.
    const CDB_ATOM_OTERM *oterm = atom->get_output_term_by_type(CDB_PORT_PLL_OUTCLK, k);
    // The start value -1 decides what happens to text without a leading number: sscanf then stores
    // nothing, and -1 counts as not 0. So "100.0 MHz" gives 100 and passes, "0.5 MHz" gives 0 and
    // needs a fanout, and text that starts with a letter passes.
    int number = -1;
    std::sscanf(frequency.c_str(), "%d", &number);
    // The null test must come first, since it guards the fanout call; without a port the frequency
    // does not matter.
    return oterm != nullptr && (oterm->has_fanout(CDB_TRAVERSE::FLATTEN) || number != 0);
}

std::string counter_label(int k) { return "    -- PLL Output Counter " + std::to_string(k); }

// A counter's delay-chain setting, and its LVDS one where that is enabled.
void add_delay_chain_rows(RDB_TABLE_OBJECT *table, const CDB_ATOM_NODE *atom, int k)
{
    add(table, "            -- C Counter Delay Chain Setting", text_of(rpt_pll_c_counter_delay_chain_text, atom, k));
    if (rpt_pll_lvds_delay_chain_enabled(atom, k))
        add(table, "            -- LVDS Delay Chain Setting", text_of(rpt_pll_lvds_delay_chain_text, atom, k));
}

// Drops the int that rpt_iopll_counter_text returns. A function returning int cannot be stored in
// the void function pointer of COUNTER_TEXTS, so this wrapper is needed.
void iopll_counter_text(const CDB_ATOM_NODE *atom, int bypass_id, int high_id, int low_id, std::string &out)
{
    rpt_iopll_counter_text(atom, bypass_id, high_id, low_id, out);
}

// The value texts of an output counter's rows: the IOPLL family's for
// blocks A and B, the PLL family's for block C. A CMU fractional PLL's
// counter is its divider alone (no bypass, no odd-divider and no delay-chain
// rows).
struct COUNTER_TEXTS
{
    // Its text is used twice: for the gate that decides whether the counter is shown, and for the
    // frequency row.
    ATOM_ID_TEXT frequency;
    // Serves three rows: the duty cycle, the PH mux preset and the counter preset.
    ATOM_ID_TEXT int_param;
    ATOM_ID_TEXT phase;
    ATOM_ID_TEXT bool_param; // null: no odd-divider row
    void (*counter)(const CDB_ATOM_NODE *, int, int, int, std::string &);
    // When set, the high identifier is passed for both the high and the low part, with NO_ID as
    // the bypass, and the low identifier is not read.
    bool divider_only;
    bool delay_chain_rows;
};
// Frequency and phase shift are both time parameters in this family, so one function fills both
// places and only the identifier differs.
const COUNTER_TEXTS s_iopll_family_texts = {rpt_iopll_time_param_text, rpt_iopll_int_param_text,
                                            rpt_iopll_time_param_text, rpt_iopll_bool_param_text,
                                            iopll_counter_text,        false,
                                            false};
// The one set with delay-chain rows; the IOPLL family's blocks end after the counter preset.
const COUNTER_TEXTS s_pll_family_iopll_texts = {rpt_pll_output_frequency_text, rpt_pll_int_param_text,
                                                rpt_pll_phase_shift_text,      rpt_pll_bool_param_text,
                                                rpt_pll_counter_text,          false,
                                                true};
// The null pointer drops the odd-divider row, so that ids.odd, which a CMU counter does not have,
// is never looked up.
const COUNTER_TEXTS s_pll_family_cmu_fpll_texts = {rpt_pll_output_frequency_text, rpt_pll_int_param_text,
                                                   rpt_pll_phase_shift_text,      nullptr,
                                                   rpt_pll_counter_text,          true,
                                                   false};

// One output counter's rows, after the gate.
void add_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table, const IDS &ids, int k,
                      const COUNTER_TEXTS &texts)
{
    // The frequency has to be made before the gate, because the gate reads it. A counter that
    // fails the gate leaves no trace in the table, not even its heading.
    std::string frequency;
    texts.frequency(atom, ids.out, frequency);
    if (!counter_is_used(atom, k, frequency))
        return;
    // Made before the heading is added, though its row comes further down; only the order of the
    // add calls sets the order of the rows.
    std::string counter;
    if (texts.divider_only)
        texts.counter(atom, NO_ID, ids.high, ids.high, counter);
    else
        texts.counter(atom, ids.bypass, ids.high, ids.low, counter);
    add(table, counter_label(k), "");
    // Reuses the text the gate was decided on, so the row cannot disagree with the decision.
    add(table, "            -- Output Clock Frequency", frequency);
    add(table, "            -- Duty Cycle", text_of(texts.int_param, atom, ids.duty));
    add(table, "            -- Phase Shift", text_of(texts.phase, atom, ids.phase));
    if (texts.bool_param != nullptr)
        add(table, "            -- C Counter Odd Divider Even Duty Enable", text_of(texts.bool_param, atom, ids.odd));
    add(table, "            -- C Counter", counter);
    add(table, "            -- C Counter PH Mux PRST", text_of(texts.int_param, atom, ids.phmux));
    add(table, "            -- C Counter PRST", text_of(texts.int_param, atom, ids.prst));
    if (texts.delay_chain_rows)
        add_delay_chain_rows(table, atom, k);
}

// Every reportable atom of the netlist, through the black boxes, in walk
// order.
template <class F> void for_each_walked_atom(const CDB_ATOM_NETLIST *netlist, F &&fn)
{
    // The end is taken once, before the first step, so fn should only read the netlist and not add
    // or remove nodes.
    for (auto it = netlist->begin_node_list(CDB_TRAVERSE::FLATTEN), end = netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        fn(atom);
    }
}

// The table stays owned by the unique_ptr while rows are added, so an exception during the walk
// does not leak it. The collectors give it up with release() at the end.
std::unique_ptr<RDB_TABLE_OBJECT> new_name_value_table(const char *name)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(name));
    RPT_ASSERT(table_object != NULL);
    // This blank row stands above the first block, so a design without PLLs still gets a table
    // with one row.
    add(table_object.get(), "", "");
    return table_object;
}

// A table of one row without cells: the panels that the clock summaries
// replaced.
RDB_TABLE_OBJECT *one_empty_row_table(const char *name)
{
    RDB_TABLE_OBJECT *table_object = rpt_new_table_object(name);
    RPT_ASSERT(table_object != NULL);
    table_object->add_row(rpt_make_string_row({}));
    return table_object;
}
} // namespace

// ---- the PLL and counter summary -------------------------------------------------

void RPT_COLLECTOR::add_iopll_output_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                                  const PLL_COUNTER_IDS &ids, int k)
{
    // The caller asks for nine counters whatever the atom answers here; an atom that is no IOPLL
    // gets none of them.
    if (atom->is_iopll())
        add_counter_rows(atom, table, ids, k, s_iopll_family_texts);
}

void RPT_COLLECTOR::add_pll_output_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                                const PLL_COUNTER_IDS &ids, int k)
{
    // This test and the one in add_cmu_fpll_output_counter_rows make the choice for add_pll_rows,
    // which calls both for each atom it gets.
    if (atom->is_iopll())
        add_counter_rows(atom, table, ids, k, s_pll_family_iopll_texts);
}

void RPT_COLLECTOR::add_cmu_fpll_output_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                                     const PLL_COUNTER_IDS &ids, int k)
{
    if (atom->is_cmu_fpll())
        add_counter_rows(atom, table, ids, k, s_pll_family_cmu_fpll_texts);
}

// Writes the block of one atom of the legacy type. The M counter is worked out first because its
// value is needed for the bandwidth range, a row that stands above the M counter's own.
void RPT_COLLECTOR::add_iopll_rows_with_type(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table)
{
    std::string m_counter;
    // One call gives two results: the text for the M Counter row and the number that the range
    // text depends on.
    const int m_value = rpt_iopll_counter_text(atom, s_type95_m.bypass, s_type95_m.high, s_type95_m.low, m_counter);
    std::string range;
    rpt_iopll_bandwidth_range_text(atom, m_value, range);

    add_name_row(table, atom);
    add(table, "    -- IOPLL Location", text_of(rpt_pll_location_text, atom));
    add(table, "    -- IOPLL Type", text_of(rpt_iopll_type_text, atom));
    add(table, "    -- IOPLL Bandwidth", text_of(rpt_iopll_bandwidth_text, atom));
    add(table, "        -- IOPLL Bandwidth Range", range);
    add(table, "    -- IOPLL Reference Clock Frequency",
        text_of(rpt_iopll_time_param_text, atom, TIME_TYPE95_REFERENCE_CLOCK));
    add(table, "    -- IOPLL VCO Frequency", text_of(rpt_iopll_time_param_text, atom, TIME_TYPE95_VCO));
    add(table, "    -- IOPLL Operation Mode", text_of(rpt_iopll_operation_mode_text, atom));
    add(table, "    -- M Counter", m_counter);
    std::string n_counter;
    // Only the text is wanted here; nothing further depends on the N value, so the result is
    // ignored.
    rpt_iopll_counter_text(atom, s_type95_n.bypass, s_type95_n.high, s_type95_n.low, n_counter);
    add(table, "    -- N Counter", n_counter);
    add(table, "    -- PLL Refclk Select", "");
    add(table, "            -- PLL Reference Clock Input 0 source", text_of(rpt_iopll_clkin_source_text, atom, 0));
    add(table, "            -- PLL Reference Clock Input 1 source", text_of(rpt_iopll_clkin_source_text, atom, 1));
    add_source_rows(table, atom, rpt_iopll_input_source_name);
    for (int k = 0; k < IOPLL_COUNTERS; ++k)
        add_iopll_output_counter_rows(atom, table, s_set_i[k], k);
    add(table, "", "");
}

// Differs from the block of the legacy type in its rows as well as its identifiers: there is no
// type row, but there are rows for the compensated clock and the enable. The counters come from
// set II instead of set I.
void RPT_COLLECTOR::add_iopll_rows_with_enable(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table)
{
    std::string m_counter;
    // As in the other IOPLL block, this has to run before the range text, which takes the M value.
    const int m_value = rpt_iopll_counter_text(atom, s_type248_m.bypass, s_type248_m.high, s_type248_m.low, m_counter);
    std::string range;
    rpt_iopll_bandwidth_range_text(atom, m_value, range);

    add_name_row(table, atom);
    add(table, "    -- IOPLL Location", text_of(rpt_pll_location_text, atom));
    add(table, "    -- IOPLL Bandwidth", text_of(rpt_iopll_bandwidth_text, atom));
    add(table, "        -- IOPLL Bandwidth Range", range);
    add(table, "    -- IOPLL Reference Clock Frequency",
        text_of(rpt_iopll_time_param_text, atom, CGA_TIME_REFERENCE_CLOCK_FREQUENCY));
    add(table, "    -- IOPLL VCO Frequency", text_of(rpt_iopll_time_param_text, atom, CGA_TIME_VCO_FREQUENCY));
    add(table, "    -- IOPLL Operation Mode", text_of(rpt_iopll_operation_mode_text, atom));
    add(table, "    -- IOPLL Compensated Outclk", text_of(rpt_iopll_compensated_outclk_text, atom));
    add(table, "    -- IOPLL Enable", text_of(rpt_iopll_bool_param_text, atom, CGA_BOOL_IOPLL_ENABLE));
    add(table, "    -- M Counter", m_counter);
    std::string n_counter;
    rpt_iopll_counter_text(atom, s_type248_n.bypass, s_type248_n.high, s_type248_n.low, n_counter);
    add(table, "    -- N Counter", n_counter);
    add(table, "    -- PLL Refclk Select", "");
    add(table, "            -- PLL Reference Clock Input 0 source", text_of(rpt_iopll_pll_clkin_source_text, atom, 0));
    add(table, "            -- PLL Reference Clock Input 1 source", text_of(rpt_iopll_pll_clkin_source_text, atom, 1));
    add_source_rows(table, atom, rpt_iopll_input_source_name);
    for (int k = 0; k < IOPLL_COUNTERS; ++k)
        add_iopll_output_counter_rows(atom, table, s_set_ii[k], k);
    add(table, "", "");
}

// Writes the block shared by CMU fractional PLLs and the plain IOPLL type. Its functions take the
// atom alone, so no M, N or clock identifiers are needed here; only the output counters use the
// tables.
void RPT_COLLECTOR::add_pll_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table)
{
    add_name_row(table, atom);
    add(table, "    -- PLL Location", text_of(rpt_pll_location_text, atom));
    add(table, "    -- PLL Bandwidth", text_of(rpt_pll_bandwidth_text, atom));
    add(table, "        -- PLL Bandwidth Range", text_of(rpt_pll_bandwidth_range_text, atom));
    add(table, "    -- Reference Clock Frequency", text_of(rpt_pll_reference_clock_frequency_text, atom));
    add(table, "    -- PLL VCO Frequency", text_of(rpt_pll_vco_frequency_text, atom));
    add(table, "    -- PLL Operation Mode", text_of(rpt_pll_operation_mode_text, atom));
    add(table, "    -- PLL Enable", text_of(rpt_pll_enable_text, atom));
    add(table, "    -- M Counter", text_of(rpt_pll_m_counter_text, atom));
    add(table, "    -- N Counter", text_of(rpt_pll_n_counter_text, atom));
    add(table, "    -- Delay Chain Setting", text_of(rpt_pll_delay_chain_setting_text, atom));
    // Fractional division and the L counter are shown for CMU PLLs only; an IOPLL goes straight to
    // the clock selection.
    if (atom->is_cmu_fpll())
    {
        add(table, "    -- PLL Fractional Division", text_of(rpt_pll_fractional_division_text, atom));
        add(table, "    -- L Counter", text_of(rpt_pll_l_counter_text, atom));
    }
    add(table, "    -- PLL Refclk Select", "");
    add(table, "            -- PLL Reference Clock Input 0 source", text_of(rpt_pll_refclk_input0_source_text, atom));
    add(table, "            -- PLL Reference Clock Input 1 source", text_of(rpt_pll_refclk_input1_source_text, atom));
    add_source_rows(table, atom, rpt_pll_input_source_name);
    // Both loops run for each atom, and the callees test the atom's kind. An IOPLL thus tries nine
    // counters of set II, and a CMU PLL four of set III.
    for (int k = 0; k < IOPLL_COUNTERS; ++k)
        add_pll_output_counter_rows(atom, table, s_set_ii[k], k);
    for (int k = 0; k < CMU_FPLL_COUNTERS; ++k)
        add_cmu_fpll_output_counter_rows(atom, table, s_set_iii[k], k);
    add(table, "", "");
}

RDB_OBJECT *RPT_COLLECTOR::collect_pll_and_counter_summary()
{
    std::unique_ptr<RDB_TABLE_OBJECT> table_object = new_name_value_table(RDB_PLL_AND_COUNTER_SUMMARY_TABLE_NAME);
    RPT_ASSERT(this->m_atom_netlist != NULL);
    for_each_walked_atom(m_atom_netlist, [&](const CDB_ATOM_NODE *atom) {
        // The atom type chooses the layout of the block, and with it the identifier set. Other
        // atoms add nothing, so the blocks follow each other in walk order.
        switch (atom->get_atom_type())
        {
        case CDB_ATOM_TYPE_IOPLL_LEGACY:
            add_iopll_rows_with_type(atom, table_object.get());
            break;
        case CDB_ATOM_TYPE_IOPLL_ENABLED:
            add_iopll_rows_with_enable(atom, table_object.get());
            break;
        case CDB_ATOM_TYPE_CMU_FPLL:
        case CDB_ATOM_TYPE_IOPLL:
            add_pll_rows(atom, table_object.get());
            break;
        default:
            break;
        }
    });
    // Hands the table to the caller, who owns it from here on.
    return table_object.release();
}

// ---- the PLL delay chain --------------------------------------------------------

void RPT_COLLECTOR::add_output_counter_delay_chain_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                                        const PLL_COUNTER_IDS &ids, int k)
{
    if (!atom->is_iopll())
        return;
    // The frequency is read for the gate alone; this panel has no frequency row. An unused counter
    // is left out together with its heading.
    if (!counter_is_used(atom, k, text_of(rpt_iopll_time_param_text, atom, ids.out)))
        return;
    add(table, counter_label(k), "");
    add_delay_chain_rows(table, atom, k);
}

// Both atom types that reach this function take their counter identifiers from set II, so no
// choice of table is needed.
void RPT_COLLECTOR::add_pll_delay_chain_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table)
{
    add_name_row(table, atom);
    add(table, "    -- Delay Chain Setting", text_of(rpt_iopll_delay_chain_setting_text, atom));
    for (int k = 0; k < IOPLL_COUNTERS; ++k)
        add_output_counter_delay_chain_rows(atom, table, s_set_ii[k], k);
    add(table, "", "");
}

RDB_OBJECT *RPT_COLLECTOR::collect_pll_delay_chain()
{
    std::unique_ptr<RDB_TABLE_OBJECT> table_object = new_name_value_table(RDB_PLL_DELAY_CHAIN_TABLE_NAME);
    RPT_ASSERT(this->m_atom_netlist != NULL);
    for_each_walked_atom(m_atom_netlist, [&](const CDB_ATOM_NODE *atom) {
        const int type = atom->get_atom_type();
        // Legacy IOPLLs and CMU PLLs are passed over, so they have no block in this panel even
        // though the summary lists them.
        if (atom->is_iopll() && (type == CDB_ATOM_TYPE_IOPLL_ENABLED || type == CDB_ATOM_TYPE_IOPLL))
            add_pll_delay_chain_rows(atom, table_object.get());
    });
    return table_object.release();
}

// ---- the PLL summary and usage ---------------------------------------------------

RDB_OBJECT *RPT_COLLECTOR::collect_pll_summary()
{
    // Made before the journal is looked for, so the panel is returned whether or not one is found.
    RDB_TABLE_OBJECT *table_object = one_empty_row_table(RDB_PLL_SUMMARY_TABLE_NAME);
    // The open database is tried first, and the journal is loaded only when there is none. Nothing
    // from it goes into the table; it is only tested for null.
    const LOGDB_DATABASE *db = LOGDB_DATABASE::get_database();
    if (db == nullptr)
        db = rpt_load_entry_journal(RDB_PLL_SUMMARY_TABLE_NAME);
    // Without a journal the panel still has nothing to show: the report goes
    // on instead of ending a finished fit.
    if (db == nullptr)
        rpt_debug_printf(2, "No LOGDB database loaded!");
    return table_object;
}

RDB_OBJECT *RPT_COLLECTOR::collect_pll_usage() { return one_empty_row_table(RDB_PLL_USAGE_TABLE_NAME); }
