#pragma once
// The transceiver parameter panels' helpers (rpt_collector_dvl_xcb_tables.cpp).
#include <cstdint>
#include <istream>
#include <string>

#include "korvane_export.h"
#include "rpt_collector.h"

class CDB_ATOM_DEFINITION_PARAM;
class CGA_INTERFACE;
class CUT_HSSI_CLUSTER;
class KSYM;
template <typename TAG> class KSYM_SCOPED_SYMBOL;
struct CDB_PARAM_NAMESPACE;

// Reads category lines from the stream until it is no longer good: each line
// trimmed of characters of code 32 or less at both ends and split at every
// ","; field 2 (element), field 3 (parameter) and field 11 (category) make
// an entry unless the key is already there (the first line wins). An empty
// line, or one without field 11, gives no entry. Never fails on any input.
RPT_API void rpt_parse_attribute_categories(std::istream &in, RPT_XCVR_ATTRIBUTE_CATEGORIES &categories);
// The largest attribute file a setting may name.
inline constexpr uint64_t RPT_ATTRIBUTE_FILE_LIMIT = uint64_t{16} << 20;
// Whether a row is added for the parameter in the pass (basic or advanced),
// with its name and value cells.
RPT_API bool rpt_xcvr_parameter_row(const CDB_ATOM_NODE *atom, const CGA_INTERFACE *cga,
                                    const CDB_ATOM_DEFINITION_PARAM *param,
                                    const RPT_XCVR_ATTRIBUTE_CATEGORIES &categories, std::string &value_cell,
                                    std::string &name_cell, bool basic);
// The parameter's value text (empty when the atom, the definition or the
// interface is missing); a base-2 value of 1 to 64 digits is shown in
// decimal, any other text as read.
RPT_API std::string rpt_xcvr_parameter_value(const CDB_ATOM_NODE *atom, const CDB_ATOM_DEFINITION_PARAM *param,
                                             const CGA_INTERFACE *cga);
// The channel atom of a receiver (element 646) or transmitter (element 647)
// in the cluster; null for other atoms.
RPT_API const CDB_ATOM_NODE *rpt_xcvr_channel_atom(const CDB_ATOM_NODE *atom, const CUT_HSSI_CLUSTER *cluster);
// The clock-recovery atom that drives a receiver; null for none.
RPT_API const CDB_ATOM_NODE *rpt_xcvr_driver_atom(const CDB_ATOM_NODE *atom);
// The symbol as one of the parameter name space; a symbol of another name
// space is an internal error.
RPT_API KSYM_SCOPED_SYMBOL<CDB_PARAM_NAMESPACE> rpt_scoped_param_symbol(const KSYM &symbol);
// The decimal text of 1 to 64 base-2 digits; the text unchanged otherwise.
RPT_API std::string rpt_binary_text_to_decimal(const std::string &text);
