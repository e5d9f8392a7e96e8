#pragma once
// Checks of the partition netlists and their boundaries (the database
// facade's own members are declared with it): bidirectional ports split over
// a boundary, wire loops through boundaries, dangling boundary ports, atoms
// sharing a location, termination blocks in several partitions, partition
// outputs without routing, FXPI registers at boundaries, tile settings and
// tied-off boundary inputs after a commit.
#include <string>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class KHD_CHECKED_ATOMS_SCOPE;
class KHD_DESIGN;
class KHD_PARTITION;
class U2B2_PORT_MAP_DB;
namespace FXPI
{
class UTIL;
}

// The checks given a scope (checked) take the atoms they look at from it
// (see KHD_DATABASE_UTILS::IMPL::CHECKED_ATOMS).

// A bidirectional boundary port whose driver comes from a child partition
// while its loads do not reach the child's bidirectional port (or the
// reverse); the first such port is reported.
KHD_API bool check_no_split_partition_bidirs(const KHD_DESIGN &design, bool errors_as_warnings,
                                             KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);

// Following the crossings from the terminal back through its sources comes
// back to a terminal already passed (the path goes to the debug channel).
KHD_API bool is_free_of_wire_loop(const CDB_ATOM_ITERM *iterm);

// A boundary port whose instance's unit name begins with "emif_port_".
KHD_API bool is_emif_port(const CDB_ATOM_NODE &atom);

// The boundary rules of one netlist and, below its black boxes, of every
// netlist under it; the counters are added to. Tolerant: undriven and
// unmapped terminals the parent must drive are warnings.
KHD_API bool check_hierarchical_connections(const CDB_ATOM_NETLIST &netlist, int &unmapped, int &undriven,
                                            int &ignored, bool tolerant, KHD_SNAPSHOT snapshot,
                                            KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);

// No two atoms of the design (co-placed registers aside) share a location.
KHD_API bool check_for_atom_location_conflicts(const KHD_DESIGN &design, bool errors_as_warnings,
                                               KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);

// Every on-chip termination atom of the design lies in one netlist.
KHD_API bool khd_check_oct_things_are_in_same_partition(const KHD_DESIGN &design, bool errors_as_warnings,
                                                        KHD_CHECKED_ATOMS_SCOPE *checked = nullptr);

// Whether the terminal's local fan-out reaches a blackbox or boundary port;
// the last such atom is given back.
KHD_API bool find_boundary_destination(const CDB_ATOM_OTERM &oterm, const CDB_ATOM_NODE *&boundary);
// An output leaving its partition through a port has its port map or its
// routing; warns or posts why not.
KHD_API bool check_boundary_oterm_port_map(const KHD_DESIGN &design, const CDB_ATOM_OTERM &oterm,
                                           const CDB_ATOM_NODE *boundary, const U2B2_PORT_MAP_DB &port_map);

// The terminal's local fan-out reaches the data input of a register on a
// pass-through register site.
KHD_API bool drives_fxpi_register(const FXPI::UTIL &util, const CDB_ATOM_OTERM *oterm);
// After a final commit on the pass-through register family: no boundary port
// of any partition feeds such a register.
KHD_API bool check_partitions_for_no_fxpi_reg_connections(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip,
                                                          KHD_SNAPSHOT snapshot, bool errors_as_warnings);

// After a final commit on a family with HSLP tiles, every partition's routing
// carries its tile settings and usage (an internal error otherwise).
KHD_API void khd_check_for_hslp_settings(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip,
                                         KHD_SNAPSHOT snapshot);
// No input of a black box or boundary port is tied to a constant; an internal
// error unless report_only, which answers false instead.
KHD_API bool check_boundary_iterms_not_tied_off(const KHD_DESIGN &design, bool report_only);

// Names the checks print: a netlist by its instance's short path ("|" for
// none or an empty one), a port by its instance's unit name (the port's own
// name where the unit is not recorded).
std::string khd_netlist_label(const CDB_ATOM_NETLIST *netlist);
std::string khd_port_unit_name(const CDB_ATOM_NODE &port);
// Messages of a check that posts its errors as warnings when asked.
class MSG_POST;
void khd_post_finding(MSG_POST *msg, bool as_warning);
