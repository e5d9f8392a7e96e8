#pragma once
// The resource usage summary that the tools add to their reports: logic
// cells or LGM estimates, registers, pins, memory bits, DSP elements, PLLs,
// DLLs, LVDS and transceiver blocks, expanders and fan-out, each usage row
// against the device's availability (kcu_resource_usage_summary.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "korvane_export.h"

class CMP_FACADE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CUT_ATOM_COUNTER;
class DEV_DEVICE;
class RDB_OBJECT;
class RDB_TABLE_ELEMENT;
class RDB_TABLE_OBJECT;
class RDB_TABLE_ROW;

// The new summary table of the facade's compile for the device, owned by the
// caller; null when the chip has no atom netlist. section_name prefixes the
// name and "Synthesis" selects the synthesis variants; a partition name
// makes the table that partition's; used_only leaves the availability out.
KCU_API RDB_OBJECT *kcu_collect_resource_usage_summary(CMP_FACADE *facade, DEV_DEVICE *device, bool used_only,
                                                       const std::string &section_name,
                                                       const std::string &partition_name);

// 1234567 -> "1,234,567".
KCU_API std::string kcu_format_with_thousands(int64_t value);
// "used" alone without availability, else "used / available ( p % )", with
// "< 1" for a used count below one percent.
KCU_API std::string kcu_format_usage(int64_t used, int64_t available);
// (label, usage text); null when both counts are 0 (available taken as 0
// with used_only).
KCU_API RDB_TABLE_ROW *kcu_make_usage_row(const std::string &label, int used, int available, bool used_only);
// The usage row of a device element, labelled with its printable name and
// an "s"; the available count is the current device's.
KCU_API RDB_TABLE_ROW *kcu_make_element_usage_row(int element, int used, bool used_only);
KCU_API RDB_TABLE_ROW *kcu_make_counted_element_usage_row(const CUT_ATOM_COUNTER &counter, int element,
                                                          bool used_only);
// (label, value with "%d") added to the table; nothing without a table.
KCU_API void kcu_add_count_row(const std::string &label, int value, RDB_TABLE_OBJECT *table);

// Tests of a logic cell (the atom must be one).
KCU_API bool lcell_is_in_carry_chain(const CDB_ATOM_NODE *atom);
KCU_API bool lcell_extra_input_is_live(const CDB_ATOM_NODE *atom);
KCU_API bool lcell_is_wire_lut(const CDB_ATOM_NODE *atom, bool invertors_are_wires);
KCU_API int lcell_count_used_data_inputs(const CDB_ATOM_NODE *atom);
// Registers an atom contributes: I/O registers of a pin, 1 for a register
// of type 392 or 394, 0 for a virtual pin and anything else.
KCU_API int atom_register_count(const CDB_ATOM_NODE *atom);

// The LGM estimate rows; answers the I/O register count (0 without a
// device or without the LABs' ALE count).
KCU_API int kcu_add_lgm_logic_rows(RDB_TABLE_OBJECT *table, const DEV_DEVICE *device, int base_family,
                                   const CDB_ATOM_NETLIST &netlist);
// The PLL total and one sub-row per PLL kind used.
KCU_API void kcu_add_pll_rows(RDB_TABLE_OBJECT *table, const CUT_ATOM_COUNTER &counter);
