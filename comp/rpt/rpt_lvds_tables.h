#pragma once
// The LVDS panels: receivers, DPA receivers and transmitters with their
// clocks, pins, data rates and PLLs, and the package-skew compensation of
// each clock group (rpt_collector_lvds_pll_tables.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "korvane_export.h"
#include "partcatalog/dev_device.h"

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DEV_PAD;
class DEV_PKG_INFO;

// A missing trace delay.
constexpr int CDB_ILLEGAL_TSM_DELAY = -2147483647;

// The six values one pass of a package-skew panel shares between its rows.
struct RPT_LVDS_SKEW_EXTREMES
{
    int reference_delay = 0;
    int reference_total = 0;
    int largest_difference = 0;
    int smallest_difference = 0;
    int largest_total_difference = 0;
    int smallest_total_difference = 0;
};

// Whether the channel's DPA mode is the value of its family (family 28
// compares its top mode); a channel without the mode parameter matches none.
RPT_API bool rpt_lvds_dpa_mode_equals(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, int top_mode_value,
                                      int mode_value);
// The driver of the channel's input: its short path, the RDB_VCC or RDB_GND
// text of a tied input, RDB_NONE otherwise.
RPT_API std::string rpt_lvds_input_source_name(const CDB_ATOM_NODE *channel, int port);
// The pad on the channel's serial input or output ("--" for none); a
// transmitter on several pads shows the last in fan-out order.
RPT_API std::string rpt_lvds_rx_pin_name(const CDB_ATOM_NODE *channel);
RPT_API std::string rpt_lvds_tx_pin_name(const CDB_ATOM_NODE *channel);
// "<rate> Mbps" of the clock that feeds the channel, or "--".
RPT_API std::string rpt_lvds_data_rate_text(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, bool receiver);
// The short path of the PLL that clocks the channel, or "--".
RPT_API std::string rpt_lvds_pll_name(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, bool receiver);
// The IOPLL that drives the channel's input 9279 from its output 4350.
RPT_API CDB_ATOM_NODE *rpt_lvds_find_dpa_iopll(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family);
// The IOPLL output that feeds a clock tree, through chained trees; null for
// none and for a loop of trees.
RPT_API const CDB_ATOM_OTERM *rpt_lvds_clock_tree_source(const CDB_ATOM_NODE *tree, DEV_FAMILY_ENUM family);
// The IOPLL LVDS clock output that feeds a PHYCLK atom, or null.
RPT_API const CDB_ATOM_OTERM *rpt_lvds_phyclk_source(const CDB_ATOM_NODE *phyclk);

// ---- package skew
// " ", " ", " " and (a - b) - (c - d) followed by the unit.
RPT_API std::vector<std::string> rpt_lvds_skew_summary_row(int a, int b, int c, int d, const std::string &unit);
// The largest valid pin trace delay of the package (0 without any).
RPT_API int rpt_lvds_package_max_trace_delay(const DEV_PKG_INFO *package, bool use_new);
// One pin's trace delay (CDB_ILLEGAL_TSM_DELAY when missing); a null
// package is the current device's.
RPT_API int rpt_lvds_pin_trace_delay(int pin_id, const DEV_PKG_INFO *package, bool use_new);
// A pad's "TRACE_D" parasitic value in ps (0 when absent).
RPT_API int rpt_lvds_pad_trace_delay(const DEV_PAD *pad, const DEV_PKG_INFO *package);
// The channel's pin name and its pad's location; found is false (location
// untouched) when no pad was met.
RPT_API std::string rpt_lvds_rx_pad_name(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, int32_t &location,
                                         bool &found);
RPT_API std::string rpt_lvds_tx_pad_name(const CDB_ATOM_NODE *channel, DEV_FAMILY_ENUM family, int32_t &location,
                                         bool &found);
// The current device's migration chain (empty without one).
RPT_API int rpt_lvds_migration_part_count();
RPT_API std::vector<int> rpt_lvds_migration_part_list();
// Whether an older clock buffer's clock is fast: the doubled nominal VCO
// period of the older PLL feeding it exceeds 840 ps.
RPT_API bool rpt_lvds_legacy_clock_is_fast(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM family);
