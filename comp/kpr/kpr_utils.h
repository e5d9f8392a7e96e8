#pragma once
// Free helpers over recompilable partitions: their children, the wire LUTs of
// their boundary ports, their programming-file index, value and design hash,
// and the lists of ports that the port checks report.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvane_export.h"

class HDB_NAMESPACE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_BOUNDARY_PORT;

namespace KPR::UTILS
{
// Appends the nearest recompilable descendants of ns, depth-first in child
// order: a recompilable child hides everything below it, any other child is
// looked through. The vector is not cleared.
KPR_API void get_pr_children(const HDB_NAMESPACE &ns, std::vector<const HDB_NAMESPACE *> &pr_children);

// ------------------------------------------------------------- wire LUTs

// Where a netlist's wire LUTs belong.
struct INSERT_WIRELUT_REQ
{
    // In the partition's own netlist, and that netlist may still be modified.
    bool can_insert_in_child = false;
    // In the parent partition.
    bool insert_in_parent = false;
};

// The port's signal comes from a global signal: walking upstream through
// partition crossings reaches a global input terminal, or the parent-side
// pin of an input port is driven by a global buffer. A wire loop through
// crossings has no global source.
KPR_API bool has_global_source(const CDB_ATOM_BOUNDARY_PORT *bp);
// No wire LUT synthesized from this port (or, on the parent side, from its
// black box) sits next to it on the given side.
KPR_API bool has_no_pre_existing_wirelut(const CDB_ATOM_BOUNDARY_PORT *boundary_port, bool in_parent);
// Empty when the netlist's partition expects no wire LUTs (also for a
// netlist without a name space).
KPR_API std::optional<INSERT_WIRELUT_REQ> get_insert_wl_in_parent_partition(const CDB_ATOM_NETLIST &netlist);

// ------------------------------------------------ programming-file index

// The partition's position among the recompilable partitions, four bits a
// PR level; 0 for the top name space and when a limit is exceeded (the
// error is posted unless the design silences it).
KPR_API uint32_t get_pr_pof_index(const HDB_NAMESPACE &ns);
// The PR POF ID of the enclosing region (option 1174, eight hex digits with
// an optional "0x"); 0xFFFFFFFF when absent, and when malformed after posting
// EKPR_ILLEGAL_HEX_OPTION_TEXT.
KPR_API uint32_t get_pr_pof_value(const HDB_NAMESPACE &ns);
// The option 1174 text of the enclosing region, or its bytes.
KPR_API std::string get_pr_pof_value_data(const HDB_NAMESPACE &ns, bool as_bytes);
// The bytes of option 1175 of the partition or its enclosing region; empty
// when absent.
KPR_API std::string get_design_hash(const HDB_NAMESPACE &ns);
// Two hex digits a byte; the result is empty or 32 bytes long. A text that
// does not make 32 bytes posts EKPR_ILLEGAL_HEX_OPTION_TEXT and answers empty.
KPR_API std::string convert_hex_string_to_byte_array(const std::string &hex_chars);

// ------------------------------------------------------ port check lists

// Output ports whose wire LUT is driven by a constant while the parent uses
// the port.
KPR_API std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_constant_driven_pr_output_ports(const CDB_ATOM_NETLIST &netlist);
// Input ports used by nothing real inside the partition while the parent
// drives them from real logic.
KPR_API std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_dangling_pr_input_ports_for_drc(const CDB_ATOM_NETLIST &netlist);
// Ports next to a LUT, a black box or another boundary port on either side.
KPR_API std::vector<const CDB_ATOM_BOUNDARY_PORT *> get_unregistered_pr_boundary_ports(const CDB_ATOM_NETLIST &netlist);
} // namespace KPR::UTILS
