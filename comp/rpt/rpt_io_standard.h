#pragma once
// The I/O standard, supply-group, bank-usage and output-load panels of the
// fitter report: the per-pin texts and currents they share, the group names
// and current texts, and the fixed default-load and termination tables.
#include <string>

#include "korvane_export.h"
#include "partcatalog/dev_device.h"

class CDB_ATOM_NODE;
class CUT_ATOM_IO;
struct RPT_IO_STANDARD_ROW;

// ---- one pin
RPT_API bool rpt_is_excluded_io_atom(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io);
// RDB_INPUT_PIN, RDB_OUTPUT_PIN or RDB_BIDIR_PIN by the direction bits; "".
RPT_API std::string rpt_get_pin_type_text(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_get_pin_io_standard_text(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_get_pin_vref_text(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_vref_group_text(int group);
// The VCCIO of the standard at the pin's pad (output or bidirectional pins
// only); RDB_NONE, or with_default the device's default VCCIO, otherwise.
RPT_API std::string rpt_get_pin_vccio_text(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device,
                                           int standard);
RPT_API std::string rpt_get_pin_vccio_text_with_default(const CDB_ATOM_NODE *atom, int location,
                                                        const DEV_DEVICE *device, int standard);
RPT_API std::string rpt_get_default_vccio_text(const DEV_PAD_INFO *pad_info);
// The real current of the standard at the pin's pad, in mA (0 for input-only
// pins and strengths without currents).
RPT_API int rpt_get_pin_vcc_current(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard);
RPT_API int rpt_get_pin_gnd_current(const CDB_ATOM_NODE *atom, int location, const DEV_DEVICE *device, int standard);

// ---- rows and counters of the I/O standards and supply-group tables
RPT_API RPT_IO_STANDARD_ROW *rpt_find_or_add_io_standard_row(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM base_family,
                                                             const DEV_DEVICE *device);
RPT_API void rpt_count_io_standard_pin(const CDB_ATOM_NODE *atom, RPT_IO_STANDARD_ROW *row, const DEV_DEVICE *device,
                                       DEV_FAMILY_ENUM base_family);
// The device pass of the VCC and GND tables over the process-wide row lists.
RPT_API void rpt_count_vcc_group_pads(const DEV_PAD_INFO *pad_info);
RPT_API void rpt_count_gnd_group_pads(const DEV_PAD_INFO *pad_info);

// ---- texts
// Two characters: " A" .. " Z", "AA" .. "YZ".
RPT_API std::string rpt_io_group_name(int index);
RPT_API std::string rpt_format_milliamps(int milliamps);
RPT_API std::string rpt_format_current_usage(int current, int maximum);

// ---- output loads
RPT_API int rpt_default_output_load_pf(int standard);
RPT_API void rpt_get_termination_text(int standard, std::string &text, DEV_FAMILY_ENUM family);
