#pragma once
// Value texts of the clock panels: the PLL family (any IOPLL or CMU
// fractional PLL) and the IOPLL family (atom types 95 and 248), with the
// frequency-range and delay-setting texts they share. Each function writes
// its result into out; a value that does not apply to the atom reads "N/A".
// A parameter that a function needs and the atom lacks is an internal error.
#include <cstdint>
#include <string>

#include "korvane_export.h"

class BIG_TIME;
class CDB_ATOM_NODE;
class LOGDB_DATABASE;
struct PLL_FREQUENCY_RANGE_TYPE;

RPT_API extern const char *const RPT_NOT_APPLICABLE; // "N/A"

// "<low> to <high> <unit>" with the unit "Hz", "KHz", "MHz", "GHz" or
// "Unknown".
RPT_API std::string rpt_frequency_range_text(const PLL_FREQUENCY_RANGE_TYPE &range);
// A summed delay's setting: its raw value divided by 50, truncated toward
// zero.
RPT_API std::string rpt_delay_setting_from_time(const BIG_TIME &sum);
// A time value in its own unit at that unit's full precision, with the unit.
RPT_API std::string rpt_time_text(const BIG_TIME &time);

// The delay-chain sum of a loop: reference buffer + N coarse + N fine -
// compensation buffer - M coarse - M fine, of the IOPLL's or the CMU
// fractional PLL's six delays (all required).
BIG_TIME rpt_pll_delay_chain_sum(const CDB_ATOM_NODE *atom, bool iopll);
// The short path of the atom driving the input port (type and index) when
// the atom has such a port; "N/A" at the first missing step.
void rpt_input_source_name(const CDB_ATOM_NODE *atom, int port_type, int index, std::string &out);

// The translator's text of a required enumerated parameter (defined for the
// enumerations of the PLL parameters).
template <class E> void rpt_translated_enum_text(const CDB_ATOM_NODE *atom, int enum_id, std::string &out);

// ---- the PLL family ----------------------------------------------------------
RPT_API void rpt_pll_location_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_auto_bandwidth_text(const CDB_ATOM_NODE *atom, std::string &out);
// False, and "N/A", when the atom lacks the parameter.
RPT_API bool rpt_pll_enum_param_text(const CDB_ATOM_NODE *atom, int enum_id, std::string &out);
RPT_API void rpt_pll_bandwidth_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_bandwidth_range_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_reference_clock_frequency_text(const CDB_ATOM_NODE *atom, std::string &out);
// These two write nothing for an atom that is no PLL.
RPT_API void rpt_pll_vco_frequency_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_output_frequency_text(const CDB_ATOM_NODE *atom, int time_id, std::string &out);
RPT_API void rpt_pll_phase_shift_text(const CDB_ATOM_NODE *atom, int time_id, std::string &out);
RPT_API void rpt_pll_int_param_text(const CDB_ATOM_NODE *atom, int int_id, std::string &out);
RPT_API void rpt_pll_operation_mode_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_enable_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_bool_param_text(const CDB_ATOM_NODE *atom, int bool_id, std::string &out);
RPT_API void rpt_pll_m_counter_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_n_counter_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_l_counter_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_counter_text(const CDB_ATOM_NODE *atom, int bypass_id, int high_id, int low_id, std::string &out);
RPT_API void rpt_pll_delay_chain_setting_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_c_counter_delay_chain_text(const CDB_ATOM_NODE *atom, int counter, std::string &out);
RPT_API void rpt_pll_lvds_delay_chain_text(const CDB_ATOM_NODE *atom, int counter, std::string &out);
RPT_API bool rpt_pll_lvds_delay_chain_enabled(const CDB_ATOM_NODE *atom, int counter);
RPT_API void rpt_pll_fractional_division_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_refclk_input0_source_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_refclk_input1_source_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_pll_input_source_name(const CDB_ATOM_NODE *atom, int port_type, int index, std::string &out);

// ---- the IOPLL family (types 95 and 248) -------------------------------------
RPT_API void rpt_iopll_type_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_iopll_bandwidth_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_iopll_bandwidth_range_text(const CDB_ATOM_NODE *atom, int m_counter, std::string &out);
RPT_API void rpt_iopll_operation_mode_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_iopll_compensated_outclk_text(const CDB_ATOM_NODE *atom, std::string &out);
// Answers the counter's value as well.
RPT_API int rpt_iopll_counter_text(const CDB_ATOM_NODE *atom, int bypass_id, int high_id, int low_id,
                                   std::string &out);
RPT_API void rpt_iopll_int_param_text(const CDB_ATOM_NODE *atom, int int_id, std::string &out);
RPT_API void rpt_iopll_bool_param_text(const CDB_ATOM_NODE *atom, int bool_id, std::string &out);
RPT_API void rpt_iopll_time_param_text(const CDB_ATOM_NODE *atom, int time_id, std::string &out);
RPT_API void rpt_iopll_delay_chain_setting_text(const CDB_ATOM_NODE *atom, std::string &out);
RPT_API void rpt_iopll_clkin_source_text(const CDB_ATOM_NODE *atom, int input, std::string &out);
RPT_API void rpt_iopll_pll_clkin_source_text(const CDB_ATOM_NODE *atom, int input, std::string &out);
RPT_API void rpt_iopll_input_source_name(const CDB_ATOM_NODE *atom, int port_type, int index, std::string &out);

// ---- the entry journal's records (DLL, DQS and DQ summaries) ------------------
// Loads the journal and tells whether one of its records has the kind;
// false without a journal.
RPT_API bool rpt_logdb_has_entries_of_kind(int kind);
// Loads the journal (read back from its file) for the panel and answers it;
// null when there is none. A journal file that is there but cannot be read
// (not a regular file, beyond the bound) answers null too, with warning
// 21643 naming the file and the panel.
RPT_API const LOGDB_DATABASE *rpt_load_entry_journal(const std::string &panel);
