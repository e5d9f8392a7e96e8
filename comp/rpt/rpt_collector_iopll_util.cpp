// Value texts of the IOPLL family (atom types 95 and 248): the panel asks
// them only of those atoms, and every parameter they read is required.
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_pll.h"
#include "loopranges/loopranges.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_pll.h"
#include "rpt_common.h"
#include "rpt_pll_text.h"
#include "timevalues/big_time.h"

// Turns the parameters of one IOPLL atom into the texts that a report shows. The usual path sets
// the output to the not-applicable text, reads a parameter through the current cell access
// interface and then overwrites the output, so a value or atom type without a text of its own
// keeps not applicable. The clock input and delay chain methods test the atom type before they
// look further. The generic integer, boolean and time methods take the parameter id from the
// caller, and the compensated clock method is built on the integer one.
void rpt_iopll_type_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    KTL_ENUM_TYPE<CDB_IOPLL_IOPLL_TYPE_ENUM> iopll_type;
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, CGA_ENUM_IOPLL_TYPE, iopll_type));
    // Two-way choice: a value other than FABRIC_FEEDING gets the I/O bank text, so an enumerator
    // added later would get it too.
    out = iopll_type.get() == CDB_IOPLL_IOPLL_TYPE_FABRIC_FEEDING ? "Fabric-Feeding" : "I/O Bank";
}

void rpt_iopll_bandwidth_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    KTL_ENUM_TYPE<CDB_IOPLL_BW_MODE_ENUM> pll_bw_type;
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, CGA_ENUM_IOPLL_BW_MODE, pll_bw_type));
    static const char *const s_texts[] = {"Low", "Medium", "High"};
    const int mode = static_cast<int>(pll_bw_type.get());
    // The enum's number is the index, so the texts must keep the order 0, 1, 2; mode 1 gives
    // "Medium". A mode outside that range keeps not applicable.
    if (mode >= 0 && mode < 3)
        out = s_texts[mode];
}

// Differs from rpt_iopll_bandwidth_text for a mode outside 0 to 2: that method leaves not
// applicable, while here the automatic preset still gives a range to print.
void rpt_iopll_bandwidth_range_text(const CDB_ATOM_NODE *atom, int m_counter, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    KTL_ENUM_TYPE<CDB_IOPLL_BW_MODE_ENUM> pll_bw_type;
    RPT_REQUIRE(cga_current_interface()->get_enum_data(atom, CGA_ENUM_IOPLL_BW_MODE, pll_bw_type));
    const int mode = static_cast<int>(pll_bw_type.get());
    // Low, medium and high are presets 1 to 3; any other mode asks for the
    // automatic preset.
    const auto preset =
        static_cast<PLL_BANDWIDTH_PRESET_ENUM>(mode >= 0 && mode < 3 ? mode + 1 : PLL_BANDWIDTH_PRESET_AUTO);
    PLL_FREQUENCY_RANGE_TYPE range;
    // Fills range from the preset and m_counter, so it must run before the range is formatted.
    // Mode 2, for instance, arrives here as preset 3.
    iopll_get_freq_range_for_bandwidth_type(preset, m_counter, range);
    out = rpt_frequency_range_text(range);
}

void rpt_iopll_operation_mode_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    rpt_translated_enum_text<CDB_IOPLL_FEEDBACK_ENUM>(atom, CGA_ENUM_IOPLL_FEEDBACK, out);
}

void rpt_iopll_compensated_outclk_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    rpt_iopll_int_param_text(atom, CGA_INT_IOPLL_CLOCK_TO_COMPENSATE, out);
}

// Gives the counter both as text and as the returned number, so a caller can go on calculating
// with it. High and low are read even for a bypassed counter, so the atom must carry all three
// parameters.
int rpt_iopll_counter_text(const CDB_ATOM_NODE *atom, int bypass_id, int high_id, int low_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    bool bypass = false;
    int high = 0;
    int low = 0;
    RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, bypass_id, bypass));
    RPT_REQUIRE(cga_current_interface()->get_int_data(atom, high_id, high));
    RPT_REQUIRE(cga_current_interface()->get_int_data(atom, low_id, low));
    const int value = iopll_get_counter_value(high, low, bypass);
    out = std::to_string(value);
    return value;
}

void rpt_iopll_int_param_text(const CDB_ATOM_NODE *atom, int int_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    int value = 0;
    RPT_REQUIRE(cga_current_interface()->get_int_data(atom, int_id, value));
    out = std::to_string(value);
}

void rpt_iopll_bool_param_text(const CDB_ATOM_NODE *atom, int bool_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    bool value = false;
    RPT_REQUIRE(cga_current_interface()->get_bool_data(atom, bool_id, value));
    out = value ? "On" : "Off";
}

void rpt_iopll_time_param_text(const CDB_ATOM_NODE *atom, int time_id, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    BIG_TIME time;
    RPT_REQUIRE(cga_current_interface()->get_time_data(atom, time_id, time));
    out = rpt_time_text(time);
}

void rpt_iopll_delay_chain_setting_text(const CDB_ATOM_NODE *atom, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    // The summed delay chain time is turned back into a setting for IOPLL_ENABLED atoms; another
    // type keeps not applicable.
    if (atom->get_atom_type() == CDB_ATOM_TYPE_IOPLL_ENABLED)
        out = rpt_delay_setting_from_time(rpt_pll_delay_chain_sum(atom, true));
}

// Answers for IOPLL_LEGACY atoms, while rpt_iopll_pll_clkin_source_text answers for IOPLL_ENABLED
// ones, so at most one of the two gives a source for the same atom.
void rpt_iopll_clkin_source_text(const CDB_ATOM_NODE *atom, int input, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (atom->get_atom_type() != CDB_ATOM_TYPE_IOPLL_LEGACY)
        return;
    // Each input has its own parameter and enum type, which must be changed together; an input
    // other than 0 or 1 keeps not applicable.
    if (input == 0)
        rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>(atom, CGA_ENUM_IOPLL_CLKIN_0_SRC, out);
    else if (input == 1)
        rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>(atom, CGA_ENUM_IOPLL_CLKIN_1_SRC, out);
}

void rpt_iopll_pll_clkin_source_text(const CDB_ATOM_NODE *atom, int input, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    out = RPT_NOT_APPLICABLE;
    if (atom->get_atom_type() != CDB_ATOM_TYPE_IOPLL_ENABLED)
        return;
    // The enum types are those of the legacy method, but the parameter ids are different ones, so
    // the two methods can't share their calls.
    if (input == 0)
        rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>(atom, CGA_ENUM_IOPLL_PLL_CLKIN_0_SRC, out);
    else if (input == 1)
        rpt_translated_enum_text<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>(atom, CGA_ENUM_IOPLL_PLL_CLKIN_1_SRC, out);
}

// Sets no default of its own: the text is whatever rpt_input_source_name writes.
void rpt_iopll_input_source_name(const CDB_ATOM_NODE *atom, int port_type, int index, std::string &out)
{
    RPT_ASSERT(atom != NULL);
    rpt_input_source_name(atom, port_type, index, out);
}
