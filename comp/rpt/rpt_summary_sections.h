#pragma once
// Counting functions of the resource usage summary and the HSLP summary:
// per-atom fan-out and register counts, pad-based pin, I/O-register and LVDS
// channel counts, memory and UFM counts, wire LUTs and power-setting tiles.
#include <array>

#include "korvane_export.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"

class CDB_PWR_TILE_SETTING_INFO;

// Twelve tile counts in four groups of three (high speed, low power, all):
// tiles, used tiles, tiles holding a LAB, used tiles holding a LAB.
using RPT_HSLP_TILE_COUNTS = std::array<int, 12>;

RPT_API RPT_HSLP_TILE_COUNTS rpt_count_hslp_tiles(const DEV_DEVICE *device, const CDB_PWR_TILE_SETTING_INFO *settings);

// The non-global fan-out of an output terminal; count gains every connection
// (clock buffers without clock select included). Router-created wires are
// followed through; a wire already on the followed path is not entered again.
RPT_API int rpt_oterm_fanout(const CDB_ATOM_OTERM *oterm, int &count);
RPT_API int rpt_atom_register_count(const CDB_ATOM_NODE *atom);
RPT_API bool rpt_atom_pad_has_property(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device, int property);
RPT_API int rpt_count_device_pins(const DEV_DEVICE *device, int kind, bool all_clock_pins);
RPT_API int rpt_io_registers_available(const DEV_DEVICE *device, DEV_FAMILY_ENUM family);
RPT_API int rpt_memory_implementation_bits(int a, int b, int c, int d, const DEV_BASIC_INFO *basic_info);
RPT_API void rpt_count_lvds_pad_channels(const DEV_DEVICE *device, int *total_rx_count, int *total_tx_count);
RPT_API int rpt_ufm_blocks_available(const DEV_BASIC_INFO *basic_info);
RPT_API int rpt_count_ufm_blocks_used(const CDB_ATOM_NETLIST *netlist);
RPT_API int rpt_count_wire_luts(const CDB_ATOM_NETLIST *netlist, DEV_FAMILY_ENUM family);
