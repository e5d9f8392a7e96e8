#pragma once
// The pin tables of the fitter report: the cells of a pin row, the location
// and termination columns, and the delay-chain tables. Every cell takes the
// pin atom (and, where stated, the I/O utility or a family) and answers a new
// text; the tables decide which cells a row holds.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "korvane_export.h"
#include "partcatalog/dev_device.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CUT_ATOM_IO;
class RPT_COLLECTOR;

// ---- rows and columns of the three pin tables
RPT_API bool rpt_pin_is_reportable_pin(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
// Appends the location column titles; answers their count.
RPT_API int rpt_pin_add_location_headers(const CDB_ATOM_NETLIST *atom_netlist, std::vector<std::string> &header,
                                         const CUT_ATOM_IO *cut_io);
// Appends the pin's location cells for count columns; answers how many.
RPT_API int rpt_pin_add_location_cells(const CDB_ATOM_NODE *atom, std::vector<std::string> &row, int count);
RPT_API bool rpt_pad_info_has_io_standard_data(const DEV_PAD_INFO *pad_info, int item);
RPT_API bool rpt_device_supports_pad_feature(const DEV_DEVICE *device, int pad_bool_item);
RPT_API bool rpt_device_has_termination_control_block(const DEV_DEVICE *device);
RPT_API int rpt_debug_printf_level2(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- cells
RPT_API std::string rpt_pin_combinational_fanout(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_registered_fanout(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_input_register(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM family,
                                           const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_output_register(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_oe_register(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_powers_up(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_slew_rate(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_pci_io(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_open_drain(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_tri_primitive(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_bus_hold(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_weak_pull_up(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_turbo_bit(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_current_strength(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_io_bypass_out(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_pre_emphasis(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_differential_voltage(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_duty_cycle_delay(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_duty_cycle_control(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
RPT_API std::string rpt_pin_output_load(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_pin_io_bank_name(const DEV_PAD_INFO *pad_info, const CDB_ATOM_NODE *atom);

// ---- terminations
// The on-chip termination text of the pin's input buffer (input side) or
// output buffer.
RPT_API std::string rpt_pin_oct_termination(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io, bool input_side);
RPT_API std::string rpt_pin_termination_control_block(const CDB_ATOM_NODE *atom, bool base_family_is_50);

// ---- delay chains
RPT_API void rpt_add_legacy_delay_chain_header(std::vector<std::string> &header, DEV_FAMILY_ENUM family);
RPT_API void rpt_add_legacy_delay_chain_row(const CDB_ATOM_NODE *pin, std::vector<std::string> &row,
                                            DEV_FAMILY_ENUM family);
RPT_API void rpt_get_legacy_delay_chain_types(std::vector<int> &types);
RPT_API bool rpt_device_reports_delay_chain_data();
// The data id of a pad-to-core chain; all ones for an index other than 0 or 1.
RPT_API uint32_t rpt_pad_to_core_data_id(int chain_index, bool flag);
RPT_API uint32_t rpt_get_atom_uint_data(const CDB_ATOM_NODE *atom, uint32_t data_id, DEV_FAMILY_ENUM family);
RPT_API std::string rpt_delay_chain_setting_text(int setting);
RPT_API std::string rpt_delay_chain_data_header_name(int data_id);
RPT_API std::string rpt_legacy_delay_chain_header_name(int chain_type);

// Port and chain numbers the pin tables ask the netlist for.
enum : int
{
    RPT_LEGACY_CHAIN_PAD_TO_CORE = 8,
    RPT_PORT_DQS_OUT = 256,
};
