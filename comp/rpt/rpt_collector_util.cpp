// Value texts of the PLL family: any IOPLL or CMU fractional PLL, asked of
// the atom's parameters; the frequency-range and delay-setting texts that
// the IOPLL family shares.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "atomutils/cut_ffpll_info.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_pll.h"
#include "celltext/celltext.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "loopranges/loopranges.h"
#include "netlistcore/netlistcore.h"
#include "rpt_common.h"
#include "rpt_pll_text.h"
#include "rpt_table_utility.h"
#include "timevalues/big_time.h"

// Turns the parameters of a PLL atom into the strings a report table shows. A typical function
// puts "N/A" in its output first, returns early when the value does not apply to that kind of
// atom, and otherwise reads the parameter through cga_current_interface() and formats it. A failed
// read on an applicable atom is usually an internal error raised by RPT_REQUIRE, not an "N/A".
// Delay texts add up delays and pass through rpt_delay_setting_from_time; times and frequencies
// pass through rpt_time_text. The functions keep no state of their own between calls.
const char *const RPT_NOT_APPLICABLE = "N/A";

namespace
{
// The PLL bandwidth preset of an instance, and its values.
constexpr int OPTION_PLL_BANDWIDTH_PRESET = 669;
// The values rpt_pll_bandwidth_text switches on; a preset with any other number shows as "N/A".
enum : int
{
    PRESET_AUTO = 49,
    PRESET_HIGH = 82,
    PRESET_LOW = 83,
    PRESET_MEDIUM = 107,
};
// The PLL types of the loop-range service, and its grade argument.
constexpr int LOOP_PLL_TYPE_IOPLL = 6;
// Zero is a real type here, not a mark for "unset", so rpt_pll_bandwidth_range_text returns for
// other atoms instead of passing on its initial 0.
constexpr int LOOP_PLL_TYPE_CMU_FPLL = 0;
constexpr int LOOP_RANGE_GRADE = 3;

// The gate for values that both kinds have; functions for one kind test is_iopll() or
// is_cmu_fpll() directly.
bool is_generic_pll(const CDB_ATOM_NODE *atom) { return atom->is_iopll() || atom->is_cmu_fpll(); }


// The six delays of a loop's delay-chain sum: added, added, added,
// subtracted, subtracted, subtracted.
struct DELAY_SUM_IDS
{
    // The position carries the sign: rpt_pll_delay_chain_sum adds indexes 0 to 2 and subtracts 3
    // to 5, so reordering a table changes the result without a compile error.
    int ids[6];
};
constexpr DELAY_SUM_IDS s_iopll_delays = {{CGA_TIME_IOPLL_REF_BUF_DLY, CGA_TIME_IOPLL_N_CNT_COARSE_DLY,
                                           CGA_TIME_IOPLL_N_CNT_FINE_DLY, CGA_TIME_IOPLL_CMP_BUF_DLY,
                                           CGA_TIME_IOPLL_M_CNT_COARSE_DLY, CGA_TIME_IOPLL_M_CNT_FINE_DLY}};
constexpr DELAY_SUM_IDS s_cmu_fpll_delays = {{CGA_TIME_CMU_FPLL_REF_BUF_DLY, CGA_TIME_CMU_FPLL_N_CNT_COARSE_DLY,
                                              CGA_TIME_CMU_FPLL_N_CNT_FINE_DLY, CGA_TIME_CMU_FPLL_CMP_BUF_DLY,
                                              CGA_TIME_CMU_FPLL_M_CNT_COARSE_DLY, CGA_TIME_CMU_FPLL_M_CNT_FINE_DLY}};

// The sum of two delays named by their parameter symbols.
BIG_TIME symbol_delay_sum(const CDB_ATOM_NODE *atom, const std::string &coarse_name, const std::string &fine_name)
{
    // These names are built at run time, so each is interned to a symbol and the interface is
    // asked by symbol instead of by a CGA_TIME_ constant. Both delays must be readable: a missing
    // one is reported, not counted as zero.
    KSYM coarse_sym;
    KSYM fine_sym;
    rpt_intern_debug_symbol(coarse_sym, coarse_name);
    rpt_intern_debug_symbol(fine_sym, fine_name);
    BIG_TIME coarse;
    BIG_TIME fine;
    RPT_REQUIRE(cga_current_interface()->get_time_data(atom, coarse_sym, coarse));
    RPT_REQUIRE(cga_current_interface()->get_time_data(atom, fine_sym, fine));
    return coarse + fine;
}

} // namespace

// Reads the parameter as the typed enum E and asks E's translator for the string. The id is a
// plain int, so the compiler cannot check that enum_id really holds an E; the caller must pair
// them correctly and pick an id that fits the atom's kind.
template <class E> void rpt_translated_enum_text(const CDB_ATOM_NODE *atom, int enum_id, std::string &out)
{
    KTL_ENUM_TYPE<E> value;
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, enum_id, value));
    out = ktl_get_translator<E>().get_string(static_cast<int>(value.get()));
}
// The template's body is in this source file, so an enum used from another file needs its
// instantiation listed here; leaving it out shows up as a link error.
template void rpt_translated_enum_text<CDB_PLL_COMPENSATION_MODE_ENUM>(const CDB_ATOM_NODE *, int, std::string &);
template void rpt_translated_enum_text<CDB_IOPLL_FEEDBACK_ENUM>(const CDB_ATOM_NODE *, int, std::string &);
template void rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>(const CDB_ATOM_NODE *, int, std::string &);
template void rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>(const CDB_ATOM_NODE *, int, std::string &);
template void rpt_translated_enum_text<CDB_CMU_FPLL_PLL_CLKIN_0_SRC_ENUM>(const CDB_ATOM_NODE *, int, std::string &);
template void rpt_translated_enum_text<CDB_CMU_FPLL_PLL_CLKIN_1_SRC_ENUM>(const CDB_ATOM_NODE *, int, std::string &);

// Shared by the IOPLL family.
BIG_TIME rpt_pll_delay_chain_sum(const CDB_ATOM_NODE *atom, bool iopll)
{
    // The flag must match the atom's kind, because it alone decides which six ids are read, and
    // each read must succeed.
    const DELAY_SUM_IDS &ids = iopll ? s_iopll_delays : s_cmu_fpll_delays;
    BIG_TIME sum;
    for (int i = 0; i < 6; ++i)
    {
        const int time_id = ids.ids[i];
        BIG_TIME delay;
        RPT_REQUIRE(cga_current_interface()->get_time_data(atom, time_id, delay));
        // The first delay is assigned, not added, so the default-constructed sum never enters the
        // arithmetic. Delays of 100, 200, 50, 80, 100 and 20 run through 100, 300, 350, 270 and
        // 170 to 150.
        sum = i == 0 ? delay : i < 3 ? sum + delay : sum - delay;
    }
    return sum;
}

std::string rpt_frequency_range_text(const PLL_FREQUENCY_RANGE_TYPE &range)
{
    static const char *const s_units[] = {"Hz", "KHz", "MHz", "GHz"};
    // The unit serves as an array index, so its range is checked first; outside 0 to 3 both
    // numbers still print, as in "5 to 10 Unknown".
    const char *unit = range.unit >= 0 && range.unit < 4 ? s_units[range.unit] : "Unknown";
    // A 64-bit number has at most 20 digits, so the longest text, with "Unknown", takes 53 bytes
    // including the terminator.
    char text[96];
    std::snprintf(text, sizeof text, "%" PRIu64 " to %" PRIu64 " %s", range.low, range.high, unit);
    return text;
}

// One setting step is 50 raw units, and no unit conversion is made here: a raw value of 150 gives
// "3".
std::string rpt_delay_setting_from_time(const BIG_TIME &sum)
{
    // The whole raw value: a sum beyond 32 bits keeps its magnitude.
    return std::to_string(sum.get_time_value() / 50);
}

std::string rpt_time_text(const BIG_TIME &time)
{
    // The time is shown in the unit it already carries, with the highest precision BIG_TIME gives
    // for that unit.
    const BIG_TIME_UNIT unit = time.get_time_unit();
    return time.to_string(unit, BIG_TIME::get_max_precision_for(unit), true);
}

void rpt_pll_location_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = CUT_RPT_UTILITY::get_atom_location_name(atom, false, false);
}

void rpt_pll_auto_bandwidth_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = atom->is_cmu_fpll() ? "Auto (Medium)" : "Auto";
}

// Returns false, with "N/A" in out, when the parameter cannot be read; this raises no internal
// error, so a caller can try another source, as rpt_pll_bandwidth_text does.
bool rpt_pll_enum_param_text(const CDB_ATOM_NODE *atom, int enum_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    int value = 0;
    if (!cga_current_interface()->get_enum_data(atom, enum_id, value))
        return false;
    CGA_ENUM_KIND kind;
    std::string text;
    // The user string is preferred and the debug string is the fallback. When the id has no enum
    // kind, both lookups are skipped and text stays empty, so a value of 7 shows as "7".
    if (astr_get_enum_kind_of_datum(enum_id, kind))
    {
        text = astr_get_enum_data_user_string(kind, value);
        if (text.empty())
            text = astr_get_enum_data_debug_string(kind, value);
    }
    // A value no text names shows as its number.
    out = text.empty() ? std::to_string(value) : text;
    return true;
}

// Works in three stages: the atom's own parameter wins, the instance's preset option is asked only
// if that cannot be read, and having neither is an internal error.
void rpt_pll_bandwidth_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!is_generic_pll(atom))
        return;
    if (rpt_pll_enum_param_text(atom, CGA_ENUM_PLL_BANDWIDTH_SELECT, out))
        return;
    // An atom without an instance name cannot be asked for options and goes on as if no preset
    // were set.
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    const HDB_OPTION *option =
        iname != nullptr ? HDB_DERIVED_OPTION<>::get_single_option(iname, OPTION_PLL_BANDWIDTH_PRESET, true) : nullptr;
    if (option != nullptr)
    {
        switch (static_cast<int>(option->get_enum_value()))
        {
        case PRESET_AUTO:
            rpt_pll_auto_bandwidth_text(atom, out);
            break;
        case PRESET_HIGH:
            out = "High";
            break;
        case PRESET_LOW:
            out = "Low";
            break;
        case PRESET_MEDIUM:
            out = "Medium";
            break;
        default:
            out = RPT_NOT_APPLICABLE;
            break;
        }
        return;
    }
    // Neither the parameter nor the preset: the parameter is required.
    KTL_ENUM_TYPE<CDB_PLL_BANDWIDTH_SELECT_ENUM> pll_bw_type;
    // Asks again for the parameter the first stage could not get, this time through RPT_REQUIRE,
    // so the failure is reported with the text of the call. The value read is not used.
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, CGA_ENUM_PLL_BANDWIDTH_SELECT, pll_bw_type));
}

void rpt_pll_bandwidth_range_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    int pll_type = 0;
    if (atom->is_iopll())
        pll_type = LOOP_PLL_TYPE_IOPLL;
    else if (atom->is_cmu_fpll())
        pll_type = LOOP_PLL_TYPE_CMU_FPLL;
    else
        return;
    int m_divider = -1;
    CUT_FFPLL_INFO::get_fractional_pll_m_divider(atom, m_divider);
    KTL_ENUM_TYPE<CDB_PLL_BANDWIDTH_SELECT_ENUM> pll_bw_type;
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, CGA_ENUM_PLL_BANDWIDTH_SELECT, pll_bw_type));
    const int bandwidth_type = static_cast<int>(pll_bw_type.get());
    // Only types 0 to 3 are passed to the range service; for others out keeps the "N/A" set above.
    if (bandwidth_type < 0 || bandwidth_type > 3)
        return;
    PLL_FREQUENCY_RANGE_TYPE range;
    // The range depends on the M divider as well as on the bandwidth and PLL types, so two PLLs
    // with the same bandwidth setting can show different ranges.
    pll_get_freq_range_for_bandwidth_type(bandwidth_type, pll_type, m_divider, LOOP_RANGE_GRADE, range);
    out = rpt_frequency_range_text(range);
}

// The phase-shift function is a general reader of time parameters: given this id it formats a
// frequency in the same way, with "N/A" for other atoms.
void rpt_pll_reference_clock_frequency_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    rpt_pll_phase_shift_text(atom, CGA_TIME_REFERENCE_CLOCK_FREQUENCY, out);
}

void rpt_pll_vco_frequency_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    rpt_pll_output_frequency_text(atom, CGA_TIME_VCO_FREQUENCY, out);
}

void rpt_pll_output_frequency_text(const CDB_ATOM_NODE *atom, int time_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    if (!is_generic_pll(atom))
        return;
    BIG_TIME time;
    RPT_REQUIRE(cga_current_interface()->get_time_data(atom, time_id, time));
    out = rpt_time_text(time);
}

void rpt_pll_phase_shift_text(const CDB_ATOM_NODE *atom, int time_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!is_generic_pll(atom))
        return;
    BIG_TIME time;
    RPT_REQUIRE(cga_current_interface()->get_time_data(atom, time_id, time));
    out = rpt_time_text(time);
}

// The id must name a parameter that the atom's kind has, since a failed read on either PLL kind is
// an internal error.
void rpt_pll_int_param_text(const CDB_ATOM_NODE *atom, int int_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!is_generic_pll(atom))
        return;
    int value = 0;
    RPT_REQUIRE(cga_current_interface()->get_int_data(atom, int_id, value));
    out = std::to_string(value);
}

void rpt_pll_operation_mode_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (is_generic_pll(atom))
        rpt_translated_enum_text<CDB_PLL_COMPENSATION_MODE_ENUM>(atom, CGA_ENUM_PLL_COMPENSATION_MODE, out);
}

void rpt_pll_enable_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!is_generic_pll(atom))
        return;
    bool enabled = false;
    // The two kinds keep the flag under different ids. The check above leaves only CMU fractional
    // PLLs for the else branch.
    if (atom->is_iopll())
        RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, CGA_BOOL_IOPLL_ENABLE, enabled));
    else
        RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, CGA_BOOL_CMU_FPLL_ENABLE, enabled));
    out = rpt_on_off(enabled);
}

// Accepts IOPLLs only, unlike the integer and time readers; a CMU fractional PLL gets "N/A" and
// bool_id is not read.
void rpt_pll_bool_param_text(const CDB_ATOM_NODE *atom, int bool_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!atom->is_iopll())
        return;
    bool value = false;
    RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, bool_id, value));
    out = rpt_on_off(value);
}

// For a CMU fractional PLL high_id must be the id of the whole divider, and bypass_id and low_id
// are ignored.
void rpt_pll_counter_text(const CDB_ATOM_NODE *atom, int bypass_id, int high_id, int low_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (atom->is_iopll())
    {
        bool bypass = false;
        int high = 0;
        int low = 0;
        RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, bypass_id, bypass));
        RPT_REQUIRE(cga_current_interface()->get_int_data(atom, high_id, high));
        RPT_REQUIRE(cga_current_interface()->get_int_data(atom, low_id, low));
        // A bypassed counter shows 1 whatever its counts hold. Otherwise the divider is their sum,
        // so 3 and 2 give "5"; the cast widens before adding, which keeps two large ints from
        // overflowing.
        out = bypass ? "1" : std::to_string(static_cast<long long>(high) + low);
    }
    else if (atom->is_cmu_fpll())
    {
        // A fractional PLL's counter is one divider.
        int divider = 0;
        RPT_REQUIRE(cga_current_interface()->get_int_data(atom, high_id, divider));
        out = std::to_string(divider);
    }
}

// The id is chosen while the arguments are evaluated, before rpt_pll_counter_text can assert, so
// atom is tested for null here; a null atom then reaches that assertion.
void rpt_pll_m_counter_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    rpt_pll_counter_text(atom, CGA_BOOL_IOPLL_M_CNT_BYPASS_EN,
                         atom != nullptr && atom->is_cmu_fpll() ? CGA_INT_CMU_FPLL_M_CNT_DIV : CGA_INT_IOPLL_M_CNT_HI_DIV,
                         CGA_INT_IOPLL_M_CNT_LO_DIV, out);
}

// As with the M counter, high_id carries the single divider for a CMU fractional PLL and the high
// count otherwise.
void rpt_pll_n_counter_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    rpt_pll_counter_text(atom, CGA_BOOL_IOPLL_N_CNT_BYPASS_EN,
                         atom != nullptr && atom->is_cmu_fpll() ? CGA_INT_CMU_FPLL_N_CNT_DIV : CGA_INT_IOPLL_N_CNT_HI_DIV,
                         CGA_INT_IOPLL_N_CNT_LO_DIV, out);
}

void rpt_pll_l_counter_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!atom->is_cmu_fpll())
        return;
    int divider = 0;
    RPT_REQUIRE(cga_current_interface()->get_int_data(atom, CGA_INT_CMU_FPLL_L_CNT_DIV, divider));
    out = std::to_string(divider);
}

void rpt_pll_delay_chain_setting_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (is_generic_pll(atom))
        out = rpt_delay_setting_from_time(rpt_pll_delay_chain_sum(atom, atom->is_iopll()));
}

void rpt_pll_c_counter_delay_chain_text(const CDB_ATOM_NODE *atom, int counter, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!is_generic_pll(atom))
        return;
    // For counter 3 of an IOPLL the names become TIME_IOPLL_C_CNT_3_COARSE_DLY and
    // TIME_IOPLL_C_CNT_3_FINE_DLY. The spelling must match the parameter symbols exactly, as
    // nothing checks it at compile time.
    const std::string prefix = atom->is_iopll() ? "TIME_IOPLL_C_CNT_" : "TIME_CMU_FPLL_C_CNT_";
    const std::string n = std::to_string(counter);
    out = rpt_delay_setting_from_time(symbol_delay_sum(atom, prefix + n + "_COARSE_DLY", prefix + n + "_FINE_DLY"));
}

void rpt_pll_lvds_delay_chain_text(const CDB_ATOM_NODE *atom, int counter, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    // The index is checked before the names are built, so a counter outside 0 to 3 gives "N/A" and
    // not a failed required read.
    if (!atom->is_iopll() || counter < 0 || counter >= 4)
        return;
    const std::string n = std::to_string(counter);
    out = rpt_delay_setting_from_time(
        symbol_delay_sum(atom, "TIME_IOPLL_PLL_COARSE_DLY_" + n, "TIME_IOPLL_PLL_FINE_DLY_" + n));
}

// False stands for three cases a caller cannot tell apart: the atom is no IOPLL, the counter is
// outside 0 to 3, or the flag is off.
bool rpt_pll_lvds_delay_chain_enabled(const CDB_ATOM_NODE *atom, int counter)
{
    RPT_ASSERT(atom != NULL);
    if (!atom->is_iopll() || counter < 0 || counter >= 4)
        return false;
    KSYM enable_sym;
    rpt_intern_debug_symbol(enable_sym, "BOOL_IOPLL_PLL_DLY_" + std::to_string(counter) + "_ENABLE");
    bool enabled = false;
    RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, enable_sym, enabled));
    return enabled;
}

void rpt_pll_fractional_division_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (!atom->is_cmu_fpll())
        return;
    KTL_ENUM_TYPE<CDB_CMU_FPLL_DSM_MODE_ENUM> dsm_mode;
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, CGA_ENUM_CMU_FPLL_DSM_MODE, dsm_mode));
    // In any other mode the fraction bits are not read and the fraction shows as "0".
    if (dsm_mode.get() != CDB_CMU_FPLL_DSM_MODE_FRACTIONAL)
    {
        out = "0";
        return;
    }
    std::vector<bool> fraction;
    RPT_REQUIRE(cga_current_interface()->get_bitvec_data(atom, CGA_BITVEC_CMU_FPLL_FRACTIONAL_DIVISION, fraction));
    // Element 0 is the lowest bit of a numerator over 2^32: with only bit 31 set the text is
    // "2147483648 / 4294967296", one half. Bits past 31 are ignored and a shorter vector leaves
    // the high bits zero. The 64-bit type is needed because 2^32 does not fit in 32 bits.
    uint64_t k = 0;
    for (size_t bit = 0; bit < 32 && bit < fraction.size(); ++bit)
    {
        if (fraction[bit])
            k |= uint64_t{1} << bit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%" PRIu64 " / %" PRIu64, k, uint64_t{1} << 32);
    out = text;
}

// The second branch tests is_fpll_source(), not the is_cmu_fpll() used for other values, so
// is_generic_pll cannot replace these tests.
void rpt_pll_refclk_input0_source_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (atom->is_iopll())
        rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>(atom, CGA_ENUM_IOPLL_PLL_CLKIN_0_SRC, out);
    else if (atom->is_fpll_source())
        rpt_translated_enum_text<CDB_CMU_FPLL_PLL_CLKIN_0_SRC_ENUM>(atom, CGA_ENUM_CMU_FPLL_PLL_CLKIN_0_SRC, out);
}

// Input 1 has its own enum types and ids, so the template argument and the id have to be changed
// together.
void rpt_pll_refclk_input1_source_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (atom->is_iopll())
        rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>(atom, CGA_ENUM_IOPLL_PLL_CLKIN_1_SRC, out);
    else if (atom->is_fpll_source())
        rpt_translated_enum_text<CDB_CMU_FPLL_PLL_CLKIN_1_SRC_ENUM>(atom, CGA_ENUM_CMU_FPLL_PLL_CLKIN_1_SRC, out);
}

// The driver of an input port: the short path of the atom whose output
// feeds it; "N/A" at the first missing step.
void rpt_input_source_name(const CDB_ATOM_NODE *atom, int port_type, int index, std::string &out)
{
    out = RPT_NOT_APPLICABLE;
    // The port counts as present if either the atom's type or the atom itself has it.
    if (!atom->type_has_input_port(port_type) && !atom->has_input_port(port_type))
        return;
    // Each step runs only if the one before gave a pointer, so an unconnected input ends with a
    // null iname and out unchanged.
    const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(port_type, index);
    const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    const CDB_ATOM_NODE *owner = source != nullptr ? source->get_atom() : nullptr;
    const HDB_INSTANCE_NAME *iname = owner != nullptr ? owner->get_instance_name() : nullptr;
    if (iname != nullptr)
        out = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
}

// Adds the null assertion and the PLL filter that rpt_input_source_name leaves to its callers.
void rpt_pll_input_source_name(const CDB_ATOM_NODE *atom, int port_type, int index, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (atom->is_iopll() || atom->is_fpll_source())
        rpt_input_source_name(atom, port_type, index, out);
}
