// The clock panels: the PLL value texts, the PLL and counter summary and the
// PLL delay chain, the DLL, DQS and DQ summaries, the clock delay control
// panel and the row-less PLL summary and usage, collected through the
// report manager.
#include <functional>

#include <sys/stat.h>

#include "cellaccess/cellaccess_pll.h"
#include "journalstore/journalstore.h"
#include "loopranges/loopranges.h"
#include "netlistcore/netlistcore_pll.h"
#include "netlistcore/netlistcore_regs.h"
#include "reportstore/rdb_table.h"
#include "rpt_hssi_reconfig.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_pll_text.h"
#include "runtimeinfo/runtimeinfo.h"
#include "timevalues/big_time.h"

namespace
{
// Looks the current interface up afresh at each call and dereferences it unchecked, so an
// interface must be current before a helper below is used.
CGA_INTERFACE &cga() { return *cga_current_interface(); }

// Every parameter the PLL rows read, so that a block is complete: ints 2,
// bools off, times 100 MHz, except for the values below.
void give_pll_parameters(CDB_ATOM_NODE *atom)
{
    // The blanket values go in first and the lines after this loop overwrite some of them, so the
    // loop has to stay at the top. It numbers 1 to 1200 for ints, bools and times alike; enums are
    // not covered and get their values one by one below.
    for (int id = 1; id <= 1200; ++id)
    {
        cga().set_int_data(atom, id, 2);
        cga().set_bool_data(atom, id, false);
        cga().set_time_data(atom, id, BIG_TIME(100, BIG_TIME_UNIT_MHZ));
    }
    for (auto [id, value] : std::initializer_list<std::pair<int, int>>{{1606, 0},
                                                                      {1595, 1},
                                                                      {1599, 1},
                                                                      {1593, 0},
                                                                      {1602, 1},
                                                                      {1953, 1},
                                                                      {1954, 1},
                                                                      {53434, 0},
                                                                      {53435, 3},
                                                                      {53597, 0},
                                                                      {53621, 0},
                                                                      {53622, 1}})
        cga().set_enum_data(atom, id, value);
    // Turns over the false that the loop gave these two ids; placed before the loop, the lines
    // would have no effect.
    cga().set_bool_data(atom, 1057, true);
    cga().set_bool_data(atom, 1142, true);
    // Delay-chain sums of 250 ps: setting 5.
    const int iopll_delays[] = {62, 91, 90, 20, 89, 88};
    const int fpll_delays[] = {140, 138, 139, 135, 136, 137};
    // Taken at the same index as the two id lists, so the three arrays must keep one order. Added
    // straight the values make 650 ps, so the 250 ps is a difference, for example 300 + 100 + 50
    // less 100 + 100 + 0. At 50 ps a step that gives 250 / 50 = 5.
    const int ps[] = {300, 100, 50, 100, 100, 0};
    for (int i = 0; i < 6; ++i)
    {
        // These ids lie within 1 to 1200 and so already hold 100 MHz; here they are replaced by
        // times in ps, again something that works only after the blanket loop.
        cga().set_time_data(atom, iopll_delays[i], BIG_TIME(ps[i], BIG_TIME_UNIT_PS));
        cga().set_time_data(atom, fpll_delays[i], BIG_TIME(ps[i], BIG_TIME_UNIT_PS));
    }
    cga().set_int_data(atom, 487, 0);
    // Counters 0 to 8 have their delay parameters keyed by name instead of by number, so the
    // numbered loop does not reach them.
    for (int k = 0; k < 9; ++k)
    {
        const std::string n = std::to_string(k);
        for (const char *prefix : {"TIME_IOPLL_C_CNT_", "TIME_CMU_FPLL_C_CNT_"})
        {
            // Coarse 150 ps and fine 100 ps add up to 250 ps, which the tests expect as C counter
            // setting 5. A test that changes the fine part alone moves the sum: -500 gives -350 ps
            // and setting -7.
            cga().set_time_data(atom, prefix + n + "_COARSE_DLY", BIG_TIME(150, BIG_TIME_UNIT_PS));
            cga().set_time_data(atom, prefix + n + "_FINE_DLY", BIG_TIME(100, BIG_TIME_UNIT_PS));
        }
        // 60 ps + 40 ps = 100 ps, so the LVDS chain shows 2 and cannot be mistaken for the C
        // counter chain's 5.
        cga().set_time_data(atom, "TIME_IOPLL_PLL_COARSE_DLY_" + n, BIG_TIME(60, BIG_TIME_UNIT_PS));
        cga().set_time_data(atom, "TIME_IOPLL_PLL_FINE_DLY_" + n, BIG_TIME(40, BIG_TIME_UNIT_PS));
        // Counter 0 alone starts with its LVDS chain enabled, so a block of an IOPLL shows the
        // LVDS row under counter 0 and not under counter 1, unless a test enables more.
        cga().set_bool_data(atom, "BOOL_IOPLL_PLL_DLY_" + n + "_ENABLE", k == 0);
    }
}

// A PLL with its reference-clock inputs and three output counters: counter
// 0 drives a register, counter 1 drives nothing at a non-zero frequency,
// counter 2 drives nothing at 0 MHz; counters 3 and up have no port.
CDB_ATOM_NODE *add_pll(CDB_ATOM_NETLIST &nl, const std::string &name, int type)
{
    CDB_ATOM_NODE *atom = kvfixtures::add_atom(nl, name, type, 0, 0);
    // Four clock inputs, then the core reference clock and the cascade input: the same sources, in
    // the same order, as the labels at the end of s_refclk_rows.
    for (int i = 0; i < 4; ++i)
        atom->add_iterm(CDB_PORT_PLL_CLKIN);
    atom->add_iterm(CDB_PORT_PLL_CORE_REFCLK);
    atom->add_iterm(CDB_PORT_PLL_CASCADE_IN);
    // The number of ports bounds the counters shown: counter 3 has a non-zero frequency parameter
    // from the blanket fill but no port, and a test below expects no row for it.
    for (int k = 0; k < 3; ++k)
        atom->add_oterm(CDB_PORT_PLL_OUTCLK);
    // Has to run before the 0 MHz of counter 2 is set, as it writes 100 MHz to ids 36 and 76 among
    // the others.
    give_pll_parameters(atom);
    // Counter 2's output frequency: set I numbers it 36, sets II and III 76.
    cga().set_time_data(atom, type == CDB_ATOM_TYPE_IOPLL_LEGACY ? 36 : 76, BIG_TIME(0, BIG_TIME_UNIT_MHZ));
    // The register gives output 0 its fan-out, so counter 0 stays in use even when a test sets its
    // frequency to 0 MHz. It sits in the same netlist as the PLL but starts no block of its own.
    CDB_ATOM_NODE *reg = kvfixtures::add_atom(nl, name + "_reg", CDB_ATOM_TYPE_REGISTER, 1, 1);
    kvfixtures::wire(atom->get_output_term_by_type(CDB_PORT_PLL_OUTCLK, 0), reg->get_input_term(0));
    return atom;
}

// The texts of the table the manager files for the panel (empty when it
// files none).
TABLE_TEXTS filed(PIN_TABLE_FIXTURE &f, RPT_COLLECTOR_PANEL_ENUM panel, const std::string &table_name)
{
    return rpt_filed_table_texts(f, panel, table_name);
}

std::vector<std::string> column(const TABLE_TEXTS &rows, size_t c)
{
    std::vector<std::string> out;
    for (const std::vector<std::string> &row : rows)
        out.push_back(c < row.size() ? row[c] : "<none>");
    return out;
}

// The rows of one block: from the row labelled name to its separator.
TABLE_TEXTS block(const TABLE_TEXTS &rows, const std::string &name)
{
    // Stays empty when no row carries the name, and runs to the last row when no separator
    // follows. Rows inside the block need a first cell, since it is read without a size check.
    TABLE_TEXTS out;
    bool in = false;
    for (const std::vector<std::string> &row : rows)
    {
        // Tested only while still outside the block, so the first row with the name opens it and a
        // later equal label is taken as an ordinary row.
        if (!in && !row.empty() && row[0] == name)
            in = true;
        if (!in)
            continue;
        // Stored before the separator test, so the separator belongs to the result; that is why
        // the expected label lists end with an empty label.
        out.push_back(row);
        if (row[0].empty())
            break;
    }
    return out;
}

// The value beside the label, counting matches from 0: occurrence 1 is the second row with that
// label, such as the output frequency of the second counter shown. "<no row>" tells an absent row
// from a heading row, whose value is the empty text.
std::string value_of(const TABLE_TEXTS &rows, const std::string &label, int occurrence = 0)
{
    for (const std::vector<std::string> &row : rows)
    {
        // The decrement comes last in the condition, so it happens only for a two-cell row whose
        // label matches; put earlier, it would count unrelated rows too.
        if (row.size() == 2 && row[0] == label && occurrence-- == 0)
            return row[1];
    }
    return "<no row>";
}

using LABELS = std::vector<std::string>;

// Joins label lists so that an expected block can be written as a sum. The left list is taken by
// value, so in a chain of sums the temporary result is moved along and the named constants stay as
// they are.
LABELS operator+(LABELS a, const LABELS &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reference-clock rows, expected alike in the blocks of the four PLL types, between the PLL's
// own rows and its first counter. Blocks are compared whole, so the leading blanks and the order
// count.
const LABELS s_refclk_rows = {"    -- PLL Refclk Select",
                              "            -- PLL Reference Clock Input 0 source",
                              "            -- PLL Reference Clock Input 1 source",
                              "            -- CLKIN(0) source",
                              "            -- CLKIN(1) source",
                              "            -- CLKIN(2) source",
                              "            -- CLKIN(3) source",
                              "            -- CORE_REFCLK source",
                              "            -- PLL_CASCADE_IN source"};

// The labels expected for one output counter. The number k appears in the heading alone; odd and
// tail carry the differences between PLL types. For example, counter_rows(0, true) with the two
// delay-chain labels as tail gives 4 + 1 + 3 + 2 = 10 labels.
LABELS counter_rows(int k, bool odd, const LABELS &tail = {})
{
    LABELS rows = {"    -- PLL Output Counter " + std::to_string(k), "            -- Output Clock Frequency",
                   "            -- Duty Cycle", "            -- Phase Shift"};
    // The odd-divider row belongs between the phase shift and the C counter, which is why it is
    // added here and not through tail. The CMU-FPLL block is the one that leaves it out.
    if (odd)
        rows.push_back("            -- C Counter Odd Divider Even Duty Enable");
    rows = rows + LABELS{"            -- C Counter", "            -- C Counter PH Mux PRST", "            -- C Counter PRST"};
    return rows + tail;
}

using JOURNAL = RPT_JOURNAL_FIXTURE;
} // namespace

// ---- value texts ---------------------------------------------------------------

TEST(RptPllText, ValueTextsAsOneTable)
{
    PIN_TABLE_FIXTURE f;
    f.tree.instance("top");
    CDB_ATOM_NODE *iopll = add_pll(*f.nl, "iopll", CDB_ATOM_TYPE_IOPLL);
    CDB_ATOM_NODE *fpll = add_pll(*f.nl, "fpll", CDB_ATOM_TYPE_CMU_FPLL);
    CDB_ATOM_NODE *legacy = add_pll(*f.nl, "legacy", CDB_ATOM_TYPE_IOPLL_LEGACY);
    CDB_ATOM_NODE *enabled = add_pll(*f.nl, "enabled", CDB_ATOM_TYPE_IOPLL_ENABLED);
    CDB_ATOM_NODE *lut = kvfixtures::add_atom(*f.nl, "lut", CDB_ATOM_TYPE_LUT, 1, 1);
    // The LUT gets the complete parameter set although it is no PLL, so its "N/A" texts come from
    // the atom's type and not from parameters it lacks.
    give_pll_parameters(lut);
    // High 3 and low 4 give 7, which differs from the 2 + 2 = 4 of the blanket values; an answer
    // from the wrong ids would be noticed.
    cga().set_int_data(iopll, 549, 3);
    cga().set_int_data(iopll, 550, 4);
    // Switches the CMU-FPLL from the integer mode of the common parameters to the fractional one.
    // A later row sets the value back to 0 and expects "0", with the bit vector still in place.
    cga().set_enum_data(fpll, 53597, 1);
    // 32 bits with the first and the last set: 1 + 2147483648 = 2147483649, shown over 2^32 =
    // 4294967296. Neither number fits a signed 32-bit integer.
    cga().set_bitvec_data(fpll, 29012, std::vector<bool>{true, false, false, false, false, false, false, false,
                                                        false, false, false, false, false, false, false, false,
                                                        false, false, false, false, false, false, false, false,
                                                        false, false, false, false, false, false, false, true});
    // Calls a text function with its output string as the last argument. The string starts as
    // "untouched", so a function that returns without writing can be told from one that writes
    // "N/A" or an empty text; the VCO row of the LUT relies on this.
    auto text = [](auto fn, auto... args) {
        std::string out = "untouched";
        fn(args..., out);
        return out;
    };
    // Makes a change and then reads, all within one table entry. The change is not undone, so the
    // entries after it see it too.
    auto set = [](std::function<void()> change, std::function<std::string()> read) {
        change();
        return read();
    };
    // Removes the bandwidth parameter so that the text has to come from option 669, reads it, then
    // sets the parameter to 1 again and drops the option. Without that clean-up the bandwidth
    // entries further down would start from a different state.
    auto with_option = [&](CDB_ATOM_NODE *atom, const char *value) {
        cga().remove_data(atom, "enum", CGA_ENUM_PLL_BANDWIDTH_SELECT);
        atom->get_instance_name()->set_string_option(669, value);
        std::string out;
        rpt_pll_bandwidth_text(atom, out);
        cga().set_enum_data(atom, CGA_ENUM_PLL_BANDWIDTH_SELECT, 1);
        atom->get_instance_name()->remove_option(669);
        return out;
    };
    // The limits are 64 bits wide because one case uses 5000000000 and 6000000000. The unit is a
    // code: the cases expect 0 as Hz, 2 as MHz and 5, which has no name, as "Unknown".
    auto range = [](uint64_t low, uint64_t high, int unit) {
        PLL_FREQUENCY_RANGE_TYPE r;
        r.low = low;
        r.high = high;
        r.unit = unit;
        return rpt_frequency_range_text(r);
    };
    // One step is 50 ps and the division drops the remainder toward zero: 100 gives 2, -99 gives
    // -1 (rounding down would give -2) and -49 gives 0. 50 * 2^32 + 100 gives 2^32 + 2 =
    // 4294967298, so the result must not pass through 32 bits.
    auto setting = [](int64_t ps) { return rpt_delay_setting_from_time(BIG_TIME(ps, BIG_TIME_UNIT_PS)); };

    // The entries are evaluated from top to bottom, as a braced list guarantees, and several
    // depend on the ones before: the range for bandwidth select 5 reads the value set one entry
    // earlier. Moving an entry or inserting one that changes a parameter can alter the texts after
    // it.
    const struct
    {
        const char *what;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"range in MHz", range(250, 1600, 2), "250 to 1600 MHz"},
        {"range of an unknown unit", range(250, 1600, 5), "250 to 1600 Unknown"},
        {"range beyond 32 bits", range(5000000000ull, 6000000000ull, 0), "5000000000 to 6000000000 Hz"},
        {"delay 100", setting(100), "2"},
        {"delay -99", setting(-99), "-1"},
        {"delay -49", setting(-49), "0"},
        {"delay beyond 32 bits", setting(50 * 4294967296ll + 100), "4294967298"},
        {"fraction, bits 0 and 31", text(rpt_pll_fractional_division_text, fpll), "2147483649 / 4294967296"},
        {"fraction, integer mode", set([&] { cga().set_enum_data(fpll, 53597, 0); },
                                       [&] { return text(rpt_pll_fractional_division_text, fpll); }),
         "0"},
        {"fraction of an IOPLL", text(rpt_pll_fractional_division_text, iopll), "N/A"},
        {"IOPLL M counter 3 + 4", text(rpt_pll_m_counter_text, iopll), "7"},
        {"IOPLL M counter bypassed", set([&] { cga().set_bool_data(iopll, 1043, true); },
                                         [&] { return text(rpt_pll_m_counter_text, iopll); }),
         "1"},
        {"CMU-FPLL M divider", set([&] { cga().set_int_data(fpll, 625, 40); },
                                   [&] { return text(rpt_pll_m_counter_text, fpll); }),
         "40"},
        {"option High", with_option(iopll, "High"), "High"},
        {"option Low", with_option(iopll, "Low"), "Low"},
        {"option Medium", with_option(iopll, "Medium"), "Medium"},
        {"option Auto, IOPLL", with_option(iopll, "Auto"), "Auto"},
        {"option Auto, CMU-FPLL", with_option(fpll, "Auto"), "Auto (Medium)"},
        {"bandwidth select 5", set([&] { cga().set_enum_data(iopll, 1953, 5); },
                                   [&] { return text(rpt_pll_bandwidth_text, iopll); }),
         "Optimised"},
        {"bandwidth select 5, range", text(rpt_pll_bandwidth_range_text, iopll), "N/A"},
        {"bandwidth select 4 has a debug text only", set([&] { cga().set_enum_data(iopll, 1953, 4); },
                                                         [&] { return text(rpt_pll_bandwidth_text, iopll); }),
         "PLL_BW_CHARACTERISATION"},
        {"bandwidth select 2, range", set([&] { cga().set_enum_data(iopll, 1953, 2); },
                                          [&] { return text(rpt_pll_bandwidth_range_text, iopll); }),
         "4 to 15 MHz"},
        {"operation mode", text(rpt_pll_operation_mode_text, fpll), "Normal"},
        {"IOPLL refclk 1", text(rpt_pll_refclk_input1_source_text, iopll), "Reference Clock Network"},
        {"CMU-FPLL refclk 1", text(rpt_pll_refclk_input1_source_text, fpll), "Dedicated Clock Input"},
        {"VCO frequency", text(rpt_pll_vco_frequency_text, iopll), "100 MHz"},
        {"LVDS chain of counter 4", text(rpt_pll_lvds_delay_chain_text, iopll, 4), "N/A"},
        {"LVDS chain of counter 3", text(rpt_pll_lvds_delay_chain_text, iopll, 3), "2"},
        {"C counter chain", text(rpt_pll_c_counter_delay_chain_text, fpll, 8), "5"},
        // An atom that is no PLL.
        {"no PLL: location", text(rpt_pll_location_text, lut), "Unassigned"},
        {"no PLL: auto text", text(rpt_pll_auto_bandwidth_text, lut), "Auto"},
        {"no PLL: bandwidth", text(rpt_pll_bandwidth_text, lut), "N/A"},
        {"no PLL: range", text(rpt_pll_bandwidth_range_text, lut), "N/A"},
        {"no PLL: M counter", text(rpt_pll_m_counter_text, lut), "N/A"},
        {"no PLL: enable", text(rpt_pll_enable_text, lut), "N/A"},
        {"no PLL: delay chain", text(rpt_pll_delay_chain_setting_text, lut), "N/A"},
        {"no PLL: refclk 0", text(rpt_pll_refclk_input0_source_text, lut), "N/A"},
        {"no PLL: VCO writes nothing", text(rpt_pll_vco_frequency_text, lut), "untouched"},
        // The IOPLL family.
        {"IOPLL type 3", set([&] { cga().set_enum_data(legacy, 1606, 3); },
                             [&] { return text(rpt_iopll_type_text, legacy); }),
         "I/O Bank"},
        {"IOPLL type 2", set([&] { cga().set_enum_data(legacy, 1606, 2); },
                             [&] { return text(rpt_iopll_type_text, legacy); }),
         "Fabric-Feeding"},
        {"IOPLL bandwidth mode 1", text(rpt_iopll_bandwidth_text, legacy), "Medium"},
        {"IOPLL bandwidth mode 3", set([&] { cga().set_enum_data(enabled, 1595, 3); },
                                       [&] { return text(rpt_iopll_bandwidth_text, enabled); }),
         "N/A"},
        {"IOPLL counter 3 + 4", set([&] {
                                        // Ids 480 and 481 are the high and low counts, 3 + 4 = 7.
                                        // They stay set for the next entry, which turns bypass id
                                        // 939 on and expects "1": bypass wins over the counts.
                                        cga().set_int_data(legacy, 480, 3);
                                        cga().set_int_data(legacy, 481, 4);
                                    },
                                    [&] { return text(rpt_iopll_counter_text, legacy, 939, 480, 481); }),
         "7"},
        {"IOPLL counter bypassed", set([&] { cga().set_bool_data(legacy, 939, true); },
                                       [&] { return text(rpt_iopll_counter_text, legacy, 939, 480, 481); }),
         "1"},
        {"type-95 source on type 248", text(rpt_iopll_clkin_source_text, enabled, 0), "N/A"},
        {"type-248 source on type 95", text(rpt_iopll_pll_clkin_source_text, legacy, 0), "N/A"},
        {"type-95 source 1", text(rpt_iopll_clkin_source_text, legacy, 1), "Core Reference Clock"},
        {"clock input 2", text(rpt_iopll_pll_clkin_source_text, enabled, 2), "N/A"},
        {"type-95 delay chain", text(rpt_iopll_delay_chain_setting_text, legacy), "N/A"},
        {"type-248 delay chain", text(rpt_iopll_delay_chain_setting_text, enabled), "5"},
        {"compensated clock", text(rpt_iopll_compensated_outclk_text, enabled), "0"},
    };
    // By now the texts have been read and the parameters hold their last values, so the loop only
    // compares. A mismatch does not stop it, and the entry's name tells which text differed.
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(RptPllText, IopllBandwidthRangeAsksForThePresetOfItsMode)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *legacy = add_pll(*f.nl, "legacy", CDB_ATOM_TYPE_IOPLL_LEGACY);
    // The mode is not passed on as it is: modes 0, 1 and 2 ask for types 1, 2 and 3, and mode 3
    // asks for type 0. The second argument of the call is the 12 handed in by the test. Mode 3
    // still has a range here, although the bandwidth text for it is "N/A".
    const struct
    {
        int mode;
        std::string text;
        std::string call;
    } cases[] = {
        {0, "2 to 8 MHz", "iopll_get_freq_range_for_bandwidth_type(1, 12)"},
        {1, "4 to 15 MHz", "iopll_get_freq_range_for_bandwidth_type(2, 12)"},
        {2, "8 to 30 MHz", "iopll_get_freq_range_for_bandwidth_type(3, 12)"},
        {3, "1 to 4 MHz", "iopll_get_freq_range_for_bandwidth_type(0, 12)"},
    };
    for (const auto &c : cases)
    {
        cga().set_enum_data(legacy, 1595, c.mode);
        // Cleared in each round, as the comparison below expects exactly one recorded call.
        loopranges_clear_recorded_calls();
        std::string out;
        rpt_iopll_bandwidth_range_text(legacy, 12, out);
        EXPECT_EQ(out, c.text) << c.mode;
        EXPECT_EQ(loopranges_recorded_calls(), std::vector<std::string>{c.call}) << c.mode;
    }
    // The generic range passes the bandwidth type, the PLL type, the M
    // divider (3 + 4 here) and the grade 3.
    CDB_ATOM_NODE *iopll = add_pll(*f.nl, "iopll", CDB_ATOM_TYPE_IOPLL);
    // Makes the M divider 3 + 4 = 7, the third argument of the expected call; the blanket values
    // would give 4.
    cga().set_int_data(iopll, 549, 3);
    cga().set_int_data(iopll, 550, 4);
    // Drops the call that the last round of the loop left behind, which would otherwise stand
    // first in the list.
    loopranges_clear_recorded_calls();
    std::string out;
    rpt_pll_bandwidth_range_text(iopll, out);
    EXPECT_EQ(loopranges_recorded_calls(), std::vector<std::string>{"pll_get_freq_range_for_bandwidth_type(1, 6, 7, 3)"});
}

TEST(RptPllText, MissingRequiredParametersAreInternalErrors)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *iopll = add_pll(*f.nl, "iopll", CDB_ATOM_TYPE_IOPLL);
    CDB_ATOM_NODE *legacy = add_pll(*f.nl, "legacy", CDB_ATOM_TYPE_IOPLL_LEGACY);
    // add_pll has set the complete parameters, so what is taken away here is what the errors below
    // are about. Bypass id 939 is still false on the legacy PLL, so its counter text gets as far
    // as reading the high count, 480.
    cga().remove_data(iopll, "enum", CGA_ENUM_PLL_BANDWIDTH_SELECT);
    cga().remove_data(legacy, "enum", CGA_ENUM_IOPLL_BW_MODE);
    cga().remove_data(legacy, "int", 480);
    std::string out;
    // The second argument is the text of the condition that fails, so rewording that condition in
    // the panel code, or renaming its variables, means changing the text here as well.
    EXPECT_INTERNAL_ERROR(rpt_pll_bandwidth_text(iopll, out),
                          "cga_current_interface()->get_enum_data(atom, CGA_ENUM_PLL_BANDWIDTH_SELECT, pll_bw_type)");
    EXPECT_INTERNAL_ERROR(rpt_iopll_bandwidth_text(legacy, out),
                          "cga_current_interface()->get_enum_data(atom, CGA_ENUM_IOPLL_BW_MODE, pll_bw_type)");
    EXPECT_INTERNAL_ERROR(rpt_iopll_counter_text(legacy, 939, 480, 481, out),
                          "cga_current_interface()->get_int_data(atom, high_id, high)");
    // The null atom is caught by the function's own check, before a parameter is asked for.
    EXPECT_INTERNAL_ERROR(rpt_pll_lvds_delay_chain_enabled(nullptr, 0), "atom != NULL");
    // The enum text turns a missing parameter into "N/A".
    EXPECT_FALSE(rpt_pll_enum_param_text(iopll, CGA_ENUM_PLL_BANDWIDTH_SELECT, out));
    EXPECT_EQ(out, "N/A");
}

// ---- the PLL and counter summary and the PLL delay chain -------------------------

TEST(RptPllPanels, BlocksByAtomTypeWithTheUsedCountersInWalkOrder)
{
    PIN_TABLE_FIXTURE f(50, 50, "top|sub ns");
    // The black box goes into the top netlist before the other PLLs, so the PLL inside it comes
    // first in the walk. Adding it later would change the expected order of names.
    CDB_ATOM_BLACKBOX *bb = kvfixtures::add_partition_blackbox(*f.nl, f.tree.ns("top|sub"));
    CDB_ATOM_NODE *b = add_pll(*bb->get_child_netlist(), "pll_b", CDB_ATOM_TYPE_IOPLL_ENABLED);
    CDB_ATOM_NODE *a = add_pll(*f.nl, "pll_a", CDB_ATOM_TYPE_IOPLL_LEGACY);
    CDB_ATOM_NODE *c = add_pll(*f.nl, "pll_c", CDB_ATOM_TYPE_IOPLL);
    CDB_ATOM_NODE *fp = add_pll(*f.nl, "pll_f", CDB_ATOM_TYPE_CMU_FPLL);
    kvfixtures::add_atom(*f.nl, "other", CDB_ATOM_TYPE_LUT);

    const TABLE_TEXTS rows = filed(f, RPT_PANEL_PLL_AND_COUNTER_SUMMARY, RDB_PLL_AND_COUNTER_SUMMARY_TABLE_NAME);
    // Ends the test here if the panel was not filed, since the next line reads the first row.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", ""}));
    // Walk order: the black box's contents in its place.
    std::vector<std::string> names;
    // A PLL's name is a non-empty label straight after an empty one. The leading empty row lets
    // the first block be found by the same test, and starting at 1 keeps r - 1 within the table.
    for (size_t r = 1; r < rows.size(); ++r)
    {
        if (rows[r - 1][0].empty() && !rows[r][0].empty())
            names.push_back(rows[r][0]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{b->get_hpath(), a->get_hpath(), c->get_hpath(), fp->get_hpath()}));

    // Counters 0 and 1 appear and counter 2 does not, having neither fan-out nor a frequency above
    // 0. This PLL type has a type row, and no rows for the compensated clock or the enable.
    const LABELS block_a = LABELS{a->get_hpath(),
                                  "    -- IOPLL Location",
                                  "    -- IOPLL Type",
                                  "    -- IOPLL Bandwidth",
                                  "        -- IOPLL Bandwidth Range",
                                  "    -- IOPLL Reference Clock Frequency",
                                  "    -- IOPLL VCO Frequency",
                                  "    -- IOPLL Operation Mode",
                                  "    -- M Counter",
                                  "    -- N Counter"} +
                           s_refclk_rows + counter_rows(0, true) + counter_rows(1, true) + LABELS{""};
    EXPECT_EQ(column(block(rows, a->get_hpath()), 0), block_a);
    // Differs from the block above in its own rows: no type row, but a compensated clock and an
    // enable. The reference-clock and counter rows are the same.
    const LABELS block_b = LABELS{b->get_hpath(),
                                  "    -- IOPLL Location",
                                  "    -- IOPLL Bandwidth",
                                  "        -- IOPLL Bandwidth Range",
                                  "    -- IOPLL Reference Clock Frequency",
                                  "    -- IOPLL VCO Frequency",
                                  "    -- IOPLL Operation Mode",
                                  "    -- IOPLL Compensated Outclk",
                                  "    -- IOPLL Enable",
                                  "    -- M Counter",
                                  "    -- N Counter"} +
                           s_refclk_rows + counter_rows(0, true) + counter_rows(1, true) + LABELS{""};
    EXPECT_EQ(column(block(rows, b->get_hpath()), 0), block_b);
    // Shared by the IOPLL and the CMU-FPLL blocks, which differ only in what follows these ten
    // labels.
    const LABELS block_c_head = {"    -- PLL Location",          "    -- PLL Bandwidth",
                                 "        -- PLL Bandwidth Range", "    -- Reference Clock Frequency",
                                 "    -- PLL VCO Frequency",       "    -- PLL Operation Mode",
                                 "    -- PLL Enable",              "    -- M Counter",
                                 "    -- N Counter",               "    -- Delay Chain Setting"};
    // The LVDS row is expected under counter 0 alone, the one whose chain add_pll enabled; the C
    // counter chain row stands under both counters.
    const LABELS block_c = LABELS{c->get_hpath()} + block_c_head + s_refclk_rows +
                           counter_rows(0, true,
                                        {"            -- C Counter Delay Chain Setting",
                                         "            -- LVDS Delay Chain Setting"}) +
                           counter_rows(1, true, {"            -- C Counter Delay Chain Setting"}) + LABELS{""};
    EXPECT_EQ(column(block(rows, c->get_hpath()), 0), block_c);
    // The CMU-FPLL adds the fractional division and the L counter before the reference-clock rows,
    // and its counters carry neither the odd-divider row nor delay-chain rows.
    const LABELS block_f = LABELS{fp->get_hpath()} + block_c_head +
                           LABELS{"    -- PLL Fractional Division", "    -- L Counter"} + s_refclk_rows +
                           counter_rows(0, false) + counter_rows(1, false) + LABELS{""};
    EXPECT_EQ(column(block(rows, fp->get_hpath()), 0), block_f);

    const TABLE_TEXTS c_rows = block(rows, c->get_hpath());
    EXPECT_EQ(value_of(c_rows, "    -- Delay Chain Setting"), "5");
    // Occurrence 1 is counter 1's row: it drives nothing and is listed on the strength of its 100
    // MHz.
    EXPECT_EQ(value_of(c_rows, "            -- Output Clock Frequency", 1), "100 MHz");
    EXPECT_EQ(value_of(block(rows, a->get_hpath()), "    -- IOPLL Type"), "I/O Bank");
}

TEST(RptPllPanels, CounterGateAndAMissingBandwidth)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *c = add_pll(*f.nl, "pll_c", CDB_ATOM_TYPE_IOPLL);
    // Counter 2 at a non-zero frequency without fan-out is used now.
    cga().set_time_data(c, 76, BIG_TIME(1, BIG_TIME_UNIT_MHZ));
    TABLE_TEXTS rows = filed(f, RPT_PANEL_PLL_AND_COUNTER_SUMMARY, RDB_PLL_AND_COUNTER_SUMMARY_TABLE_NAME);
    // An empty value means that the heading row is there, as headings have no value; an absent
    // counter would give "<no row>".
    EXPECT_EQ(value_of(rows, "    -- PLL Output Counter 2"), "");
    EXPECT_EQ(value_of(rows, "    -- PLL Output Counter 3"), "<no row>");
    // Counter 1 at 0 MHz without fan-out is left out; counter 0 drives a
    // register.
    cga().set_time_data(c, 75, BIG_TIME(0, BIG_TIME_UNIT_MHZ));
    // Ids 74, 75 and 76 are the frequencies of counters 0, 1 and 2 for this PLL type. With
    // counters 0 and 1 both at 0 MHz, fan-out alone decides between them.
    cga().set_time_data(c, 74, BIG_TIME(0, BIG_TIME_UNIT_MHZ));
    rows = filed(f, RPT_PANEL_PLL_AND_COUNTER_SUMMARY, RDB_PLL_AND_COUNTER_SUMMARY_TABLE_NAME);
    EXPECT_EQ(value_of(rows, "    -- PLL Output Counter 0"), "");
    EXPECT_EQ(value_of(rows, "    -- PLL Output Counter 1"), "<no row>");

    // Neither a bandwidth parameter nor a preset.
    cga().remove_data(c, "enum", CGA_ENUM_PLL_BANDWIDTH_SELECT);
    EXPECT_INTERNAL_ERROR(filed(f, RPT_PANEL_PLL_AND_COUNTER_SUMMARY, RDB_PLL_AND_COUNTER_SUMMARY_TABLE_NAME),
                          "cga_current_interface()->get_enum_data(atom, CGA_ENUM_PLL_BANDWIDTH_SELECT, pll_bw_type)");
    // A design without PLLs files nothing.
    PIN_TABLE_FIXTURE empty;
    EXPECT_TRUE(filed(empty, RPT_PANEL_PLL_AND_COUNTER_SUMMARY, RDB_PLL_AND_COUNTER_SUMMARY_TABLE_NAME).empty());
}

TEST(RptPllPanels, DelayChainOfTheIopllsWithEnabledLvdsChainsOnly)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *c = add_pll(*f.nl, "pll_c", CDB_ATOM_TYPE_IOPLL);
    CDB_ATOM_NODE *b = add_pll(*f.nl, "pll_b", CDB_ATOM_TYPE_IOPLL_ENABLED);
    add_pll(*f.nl, "pll_a", CDB_ATOM_TYPE_IOPLL_LEGACY);
    add_pll(*f.nl, "pll_f", CDB_ATOM_TYPE_CMU_FPLL);
    // Enables a second LVDS chain on this PLL only, so counter 1 has an LVDS row in the first
    // block and none in the block of pll_b.
    cga().set_bool_data(c, "BOOL_IOPLL_PLL_DLY_1_ENABLE", true);
    // 150 ps - 500 ps = -350 ps, and -350 / 50 = -7: a negative sum is shown with its sign.
    cga().set_time_data(c, "TIME_IOPLL_C_CNT_1_FINE_DLY", BIG_TIME(-500, BIG_TIME_UNIT_PS));
    const TABLE_TEXTS rows = filed(f, RPT_PANEL_PLL_DELAY_CHAIN, RDB_PLL_DELAY_CHAIN_TABLE_NAME);
    // The legacy IOPLL and the CMU-FPLL get no block, and counter 2 is left out as in the summary.
    // The setting of pll_c is "N/A" in this panel although the summary shows "5" for a PLL with
    // the same parameters; pll_b shows "5".
    const TABLE_TEXTS expected = {
        {"", ""},
        {c->get_hpath(), ""},
        {"    -- Delay Chain Setting", "N/A"},
        {"    -- PLL Output Counter 0", ""},
        {"            -- C Counter Delay Chain Setting", "5"},
        {"            -- LVDS Delay Chain Setting", "2"},
        {"    -- PLL Output Counter 1", ""},
        {"            -- C Counter Delay Chain Setting", "-7"},
        {"            -- LVDS Delay Chain Setting", "2"},
        {"", ""},
        {b->get_hpath(), ""},
        {"    -- Delay Chain Setting", "5"},
        {"    -- PLL Output Counter 0", ""},
        {"            -- C Counter Delay Chain Setting", "5"},
        {"            -- LVDS Delay Chain Setting", "2"},
        {"    -- PLL Output Counter 1", ""},
        {"            -- C Counter Delay Chain Setting", "5"},
        {"", ""},
    };
    EXPECT_EQ(rows, expected);
}

// ---- DLL, DQS and DQ summaries ----------------------------------------------------

TEST(RptDllPanels, RecordsInStoredOrderUnderTheirHeaders)
{
    PIN_TABLE_FIXTURE f;
    JOURNAL j;
    // The kinds are mixed on purpose: 16 goes to the DLL panel and 18 to the DQ panel, while kind
    // 5 must turn up in neither. Each panel keeps the order in which its own records were added.
    j.add(16, {"dll_a", "DLL_1"});
    j.add(18, {"dq_0", "DQ"});
    j.add(5, {"a rule"});
    // One field more than the first DLL record, and the next record has a single field. Rows are
    // expected with just the fields of their record, neither padded nor cut to the 16 or 13
    // columns of the header.
    j.add(16, {"dll_b", "DLL_2", "extra"});
    j.add(18, {"dq_1"});

    const TABLE_TEXTS dll = filed(f, RPT_PANEL_DLL_SUMMARY, RDB_DLL_SUMMARY_TABLE_NAME);
    ASSERT_EQ(dll.size(), 3u);
    EXPECT_EQ(dll[0].size(), 16u);
    EXPECT_EQ(dll[0][0], RDB_TBLHDR_DLL);
    EXPECT_EQ(dll[0][15], RDB_TBLHDR_DLL_OFFSET_CTRL_STATIC_OFFSET);
    EXPECT_EQ(dll[1], (std::vector<std::string>{"dll_a", "DLL_1"}));
    EXPECT_EQ(dll[2], (std::vector<std::string>{"dll_b", "DLL_2", "extra"}));
    const TABLE_TEXTS dq = filed(f, RPT_PANEL_DQ_SUMMARY, RDB_DQ_SUMMARY_TABLE_NAME);
    ASSERT_EQ(dq.size(), 3u);
    EXPECT_EQ(dq[0].size(), 13u);
    EXPECT_EQ(dq[0][12], RDB_TBLHDR_DQS_DLL_OFFSET_CTRL);
    EXPECT_EQ(dq[2], (std::vector<std::string>{"dq_1"}));
    // No DQS atom and no DQS record: no DQS summary.
    EXPECT_TRUE(filed(f, RPT_PANEL_DQS_SUMMARY, RDB_DQS_SUMMARY_TABLE_NAME).empty());

    // The switches suppress their panels.
    for (const auto &[name, panel, table] :
         {std::tuple{"rpt_skip_dll_summary", RPT_PANEL_DLL_SUMMARY, RDB_DLL_SUMMARY_TABLE_NAME},
          std::tuple{"rpt_skip_dq_summary", RPT_PANEL_DQ_SUMMARY, RDB_DQ_SUMMARY_TABLE_NAME}})
    {
        // Set for one panel at a time and cleared before the next round, so that a switch cannot
        // hide the other panel or linger into the checks that follow.
        cfg_set_value(name, "on");
        EXPECT_TRUE(filed(f, panel, table).empty()) << name;
        cfg_clear_value(name);
    }
    // Without a journal there are no records.
    LOGDB_DATABASE::unload_database();
    // Points the project at a directory that this test does not create. The unloading before it
    // matters as well: entries still in memory could answer the question.
    gen_set_project_dir_path((j.dir.path() / "elsewhere").string());
    EXPECT_FALSE(rpt_logdb_has_entries_of_kind(16));
}

TEST(RptDllPanels, DqsHeaderFromTheFirstDqsAtomThenFromRecords)
{
    PIN_TABLE_FIXTURE f;
    JOURNAL j;
    kvfixtures::add_atom(*f.nl, "plain", CDB_ATOM_TYPE_LUT);
    // The plain LUT comes first in the netlist and has to be passed over; this pad becomes the DQS
    // atom through the parameter set next.
    CDB_ATOM_NODE *dqs = kvfixtures::add_atom(*f.nl, "dqs", CDB_ATOM_TYPE_IO_PAD, 0, 1);
    cga().set_enum_data(dqs, CGA_ENUM_DATUM_DQS_PIN, 1);
    dqs->add_iterm(CDB_PORT_DQSN);
    // The value is false, and the column for it is still expected in the header.
    cga().set_bool_data(dqs, CGA_BOOL_DQS_OFFSET_CTRL_ENABLE, false);
    cga().set_bool_data(dqs, CGA_BOOL_DQS_GATED, true);
    // Asks the collector directly, because the manager files no table that has a header alone, as
    // checked further down.
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_dqs_summary),
              (TABLE_TEXTS{{RDB_TBLHDR_DQS, RDB_TBLHDR_DQSN, RDB_TBLHDR_DQS_LOCATION, RDB_TBLHDR_DQS_X_LOCATION,
                            RDB_TBLHDR_DQS_Y_LOCATION, RDB_TBLHDR_DQS_INPUT_FREQUENCY,
                            RDB_TBLHDR_DQS_STATIC_PHASE_SHIFT, RDB_TBLHDR_DQS_OFFSET_CTRL_ENABLE,
                            RDB_TBLHDR_DQS_GATED_DQS}}));
    // A DLL port brings the bus, DLL and DLL phase-shift columns.
    dqs->add_iterm(CDB_PORT_DQS_DLL);
    std::vector<std::string> header;
    // The DLL port adds the bus, the DLL and its phase shift and takes the static phase-shift
    // column away: 9 + 3 - 1 = 11 columns.
    ASSERT_TRUE(f.collector()->find_dqs_header(f.nl.get(), header));
    EXPECT_EQ(header, (std::vector<std::string>{RDB_TBLHDR_DQS, RDB_TBLHDR_DQSN, RDB_TBLHDR_DQS_LOCATION,
                                                RDB_TBLHDR_DQS_X_LOCATION, RDB_TBLHDR_DQS_Y_LOCATION,
                                                RDB_TBLHDR_DQS_BUS, RDB_TBLHDR_DQS_INPUT_FREQUENCY,
                                                RDB_TBLHDR_DQS_DLL, RDB_TBLHDR_DQS_DLL_PHASE_SHIFT,
                                                RDB_TBLHDR_DQS_OFFSET_CTRL_ENABLE, RDB_TBLHDR_DQS_GATED_DQS}));
    // The header alone is dropped by the manager.
    EXPECT_TRUE(filed(f, RPT_PANEL_DQS_SUMMARY, RDB_DQS_SUMMARY_TABLE_NAME).empty());
    // Records replace it with the fixed header.
    j.add(17, {"dqs_0", "DQS"});
    // With a record present the header no longer depends on the atom: it has 20 columns and begins
    // with the DQS name column instead of the one the atom's header begins with.
    const TABLE_TEXTS rows = filed(f, RPT_PANEL_DQS_SUMMARY, RDB_DQS_SUMMARY_TABLE_NAME);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 20u);
    EXPECT_EQ(rows[0][0], RDB_TBLHDR_DQS_NAME);
    EXPECT_EQ(rows[0][19], RDB_TBLHDR_DQS_GATED_DQS);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"dqs_0", "DQS"}));
    cfg_set_value("rpt_skip_dqs_summary", "on");
    EXPECT_TRUE(filed(f, RPT_PANEL_DQS_SUMMARY, RDB_DQS_SUMMARY_TABLE_NAME).empty());
    cfg_clear_value("rpt_skip_dqs_summary");
}

// A journal file that is there but cannot be read is told for each panel
// that reads it, and the panel shows none of its records (the entries once
// loaded are not shown as the journal's).
TEST(RptDllPanels, AJournalThatCannotBeReadIsToldForEachPanel)
{
    PIN_TABLE_FIXTURE f;
    JOURNAL j;
    j.add(16, {"dll_a"});
    j.add(18, {"dq_0"});
    j.add(17, {"dqs_0"});
    const std::string file = (j.dir.path() / "db" / "top.cmp.ldb").string();
    // mkfifo fails when the path exists, so the journal file written by the records above has to
    // go first.
    std::filesystem::remove(file);
    // A FIFO exists but is not a regular file. Opening one for reading normally waits for a
    // writer, so code that opened it before looking at the file type would hang here instead of
    // giving the warning.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const auto warning = [&](const std::string &panel) {
        return "Warning (21643): The entry journal was not read: \"" + file + "\" is not a regular file. The " + panel +
               " panel shows none of its records.";
    };
    using COLLECT = RDB_OBJECT *(RPT_COLLECTOR::*)();
    // The I/O rules panel is in the list without a record of its own above: the warning depends on
    // reading the journal, not on what it held.
    const std::pair<COLLECT, const char *> rows[] = {
        {&RPT_COLLECTOR::collect_dll_summary, RDB_DLL_SUMMARY_TABLE_NAME},
        {&RPT_COLLECTOR::collect_dq_summary, RDB_DQ_SUMMARY_TABLE_NAME},
        {&RPT_COLLECTOR::collect_dqs_summary, RDB_DQS_SUMMARY_TABLE_NAME},
        {&RPT_COLLECTOR::collect_io_rules_summary, RDB_IO_RULES_SUMMARY_TABLE_NAME},
    };
    for (const auto &[collect, panel] : rows)
    {
        SCOPED_TRACE(panel);
        // Without this the list would still hold the warning of the previous panel, and the
        // comparison expects exactly one line.
        msg_clear_recorded();
        EXPECT_TRUE(f.collect(collect).empty());
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{warning(panel)});
    }
    msg_clear_recorded();
    // This reader is a free function returning records, so it does not fit the table of collector
    // members; it must give the same warning with its own panel name.
    EXPECT_TRUE(rpt_read_hssi_reconfig_records().empty());
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{warning(RDB_HSSI_RECONFIG_TABLE_NAME)});
}

// ---- clock delay control -----------------------------------------------------------

TEST(RptClkDelayCtrl, OneRowPerControlWithItsPinAndSetting)
{
    PIN_TABLE_FIXTURE f(50, 50, "top|sub ns");
    EXPECT_TRUE(filed(f, RPT_PANEL_CLK_DELAY_CTRL, RDB_CLK_DELAY_CTRL_TABLE_NAME).empty());
    // One pin feeds the controls, so their rows share a single source name.
    CDB_ATOM_NODE *pin = kvfixtures::add_atom(*f.nl, "clk_in", CDB_ATOM_TYPE_PIN, 0, 0);
    pin->add_oterm(CDB_PORT_PAD_OUT);
    // Adds a control driven by the pin. A setting of -2 stands for "no parameter": nothing is
    // stored then. It cannot be -1, as that is a stored value the test needs as well.
    auto add_control = [&](const std::string &name, int setting) {
        CDB_ATOM_NODE *cdc = kvfixtures::add_atom(*f.nl, name, CDB_ATOM_TYPE_CLK_DELAY_CTRL, 0, 1);
        cdc->add_iterm(CDB_PORT_CLK_DELAY_CTRL_IN);
        kvfixtures::wire(pin->get_output_term(0), cdc->get_input_term(0));
        if (setting != -2)
            cga().set_int_data(cdc, CGA_INT_CLK_DELAY_CTRL_SETTING, setting);
        return cdc;
    };
    // An absent setting and a stored -1 both show "N/A", while 0 is a real setting and shows "0";
    // a plain test for non-zero would get the last one wrong.
    CDB_ATOM_NODE *absent = add_control("cdc_absent", -2);
    CDB_ATOM_NODE *minus = add_control("cdc_minus", -1);
    CDB_ATOM_NODE *zero = add_control("cdc_zero", 0);
    msg_clear_recorded();
    const TABLE_TEXTS rows = filed(f, RPT_PANEL_CLK_DELAY_CTRL, RDB_CLK_DELAY_CTRL_TABLE_NAME);
    const std::string source = pin->get_hpath();
    EXPECT_EQ(rows, (TABLE_TEXTS{{RDB_TBLE_HDR_NAME, RDB_TBLHDR_CLK_DELAY_CTRL_SOURCE_IO,
                                  RDB_TBLHDR_CLK_DELAY_CTRL_LOCATION, RDB_TBLHDR_CLK_DELAY_CTRL_DELAY_CHAIN_SETTING},
                                 {absent->get_hpath(), source, "Unassigned", "N/A"},
                                 {minus->get_hpath(), source, "Unassigned", "N/A"},
                                 {zero->get_hpath(), source, "Unassigned", "0"}}));
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Entering CLK_DELAY_CTRL info collection"));

    // A control fed by a constant.
    CDB_ATOM_NODE *tied = kvfixtures::add_atom(*f.nl, "cdc_tied", CDB_ATOM_TYPE_CLK_DELAY_CTRL, 0, 1);
    CDB_ATOM_ITERM *tied_in = tied->add_iterm(CDB_PORT_CLK_DELAY_CTRL_IN);
    // Tying the input off and flagging it as ground makes the check for a real connection fail,
    // before the source atom is looked at.
    f.nl->tie_off(tied_in);
    cdb_set_iterm_flags(tied_in, CDB_ITERM_FLAG_TIED_GND);
    EXPECT_INTERNAL_ERROR(filed(f, RPT_PANEL_CLK_DELAY_CTRL, RDB_CLK_DELAY_CTRL_TABLE_NAME),
                          "::cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    // Undoes the constant in full, flag and connection, so that the LUT becomes the driver and the
    // failure moves on to the second check: a source that is not a pin.
    cdb_set_iterm_flags(tied_in, 0);
    f.nl->disconnect(tied_in);
    CDB_ATOM_NODE *lut = kvfixtures::add_atom(*f.nl, "lut", CDB_ATOM_TYPE_LUT, 1, 1);
    kvfixtures::wire(lut, tied);
    EXPECT_INTERNAL_ERROR(filed(f, RPT_PANEL_CLK_DELAY_CTRL, RDB_CLK_DELAY_CTRL_TABLE_NAME),
                          "(src_atom != 0) && src_atom->is_pin()");
    // Gives this control a valid source again. It stays in the netlist, so the filing for the next
    // control would otherwise end in the same error.
    f.nl->disconnect(tied_in);
    kvfixtures::wire(pin->get_output_term(0), tied_in);

    // A control that a stored netlist left without an instance name shows
    // its atom name.
    CDB_ATOM_NODE *bare = f.nl->add_node("bare_cdc", CDB_ATOM_TYPE_CLK_DELAY_CTRL);
    kvfixtures::wire(pin->get_output_term(0), bare->add_iterm(CDB_PORT_CLK_DELAY_CTRL_IN));
    EXPECT_EQ(filed(f, RPT_PANEL_CLK_DELAY_CTRL, RDB_CLK_DELAY_CTRL_TABLE_NAME).back(),
              (std::vector<std::string>{"bare_cdc", source, "Unassigned", "N/A"}));
}

// ---- PLL summary and usage ------------------------------------------------------------

TEST(RptPllPanels, SummaryAndUsageFileNothingAndTheSummaryLoadsTheJournal)
{
    PIN_TABLE_FIXTURE f;
    add_pll(*f.nl, "pll_c", CDB_ATOM_TYPE_IOPLL);
    JOURNAL j;
    j.add(16, {"dll_a"});
    // Drops what is in memory, so a database found later must have been loaded by a panel.
    LOGDB_DATABASE::unload_database();
    // The usage panel goes first: it leaves the database unloaded, which could not be seen once
    // the summary has loaded it.
    EXPECT_TRUE(filed(f, RPT_PANEL_PLL_USAGE, RDB_PLL_USAGE_TABLE_NAME).empty());
    EXPECT_EQ(LOGDB_DATABASE::get_database(), nullptr);
    EXPECT_TRUE(filed(f, RPT_PANEL_PLL_SUMMARY, RDB_PLL_SUMMARY_TABLE_NAME).empty());
    // Ends the test if nothing was loaded, as the next line follows the pointer.
    ASSERT_NE(LOGDB_DATABASE::get_database(), nullptr);
    EXPECT_EQ(LOGDB_DATABASE::get_database()->get_number_of_entries(), 1);
    // A journal that cannot be had leaves the report going, with a debug
    // line.
    LOGDB_DATABASE::unload_database();
    gen_set_project_dir_path((j.dir.path() / "elsewhere").string());
    msg_clear_recorded();
    // The result is the same empty table as with a journal, so the debug line is what shows that
    // the load was tried and gave nothing.
    EXPECT_TRUE(filed(f, RPT_PANEL_PLL_SUMMARY, RDB_PLL_SUMMARY_TABLE_NAME).empty());
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "No LOGDB database loaded!"));
}
