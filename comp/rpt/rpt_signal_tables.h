#pragma once
// Free helpers of the signal panels (control, global and high fan-out
// signals) and of the routing usage panel.
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "korvane_export.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class CDB_RE_ROUTING;
class DEV_DEVICE;
class DYGR_ROUTE_INFO;
class HDB_INSTANCE_NAME;
class RDB_TABLE_OBJECT;
class RPT_COLLECTOR;
class U2B2_PORT_MAP_DB;

using RPT_VISITED_ATOMS = std::unordered_set<const CDB_ATOM_NODE *>;

// ---- control and global signals (rpt_collector_signal_tables.cpp)
// The distinct atoms the terminal's fan-out reaches, looking through
// router-created wires; an atom in the visited set adds nothing.
RPT_API int rpt_count_distinct_fanout_atoms(const CDB_ATOM_OTERM *oterm, RPT_VISITED_ATOMS *visited_nodes);
// Appends the fan-out input terminals behind any router-created wires (each
// wire entered once).
RPT_API void rpt_collect_fanout_iterms(std::vector<CDB_ATOM_ITERM *> *iterms, const CDB_ATOM_OTERM *oterm,
                                       RPT_VISITED_ATOMS *visited_nodes);
RPT_API HDB_INSTANCE_NAME *rpt_get_signal_iname(const CDB_ATOM_OTERM *oterm);
RPT_API std::string rpt_get_signal_location_name(const CDB_ATOM_OTERM *oterm);
RPT_API void rpt_summarize_global_signals_by_clock_region(const RDB_TABLE_OBJECT *detail, RDB_TABLE_OBJECT *summary);
RPT_API void rpt_summarize_global_signals_by_promotion(const RDB_TABLE_OBJECT *detail, RDB_TABLE_OBJECT *summary);

// ---- non-global high fan-out (rpt_collector_signal_tables.cpp)
struct RPT_FANOUT_COUNT
{
    int physical_fanout = 0;
    int fanout = 0;
};
// The non-global fan-out below the terminal through router-created wires,
// and the distinct physical ports of each level with a port-map database.
RPT_API RPT_FANOUT_COUNT rpt_count_non_global_fanout(const CDB_ATOM_OTERM *oterm, const U2B2_PORT_MAP_DB *port_map);

// ---- routing usage (rpt_collector_interconnect_tables.cpp)
// One device-element pair whose connections the routing usage counts.
struct RPT_TRACKED_CONNECTION
{
    int driver_element = 0;
    int target_element = 0;
    bool operator==(const RPT_TRACKED_CONNECTION &) const = default;
};
// A walk over the visible entries of a routing model (neither removed nor
// hidden), in index order.
struct RPT_INTERCONNECT_CURSOR
{
    const CDB_RE_ROUTING *routing = nullptr;
    int index = 0;
    int end = 0;
};
// At the first visible entry (or the end).
RPT_API RPT_INTERCONNECT_CURSOR rpt_interconnect_begin(const CDB_RE_ROUTING *routing);
// From the cursor's entry, steps over hidden ones to a visible entry or the end.
RPT_API void rpt_interconnect_index_next(RPT_INTERCONNECT_CURSOR &cursor);
// Past the cursor's entry to the next visible one (or the end).
RPT_API void rpt_interconnect_step(RPT_INTERCONNECT_CURSOR &cursor);
// The entry that drives the entry (through a hidden driver to the driver
// of the entry it stands for), or -1.
RPT_API int rpt_routing_entry_driver(const CDB_RE_ROUTING *routing, int index);
// Counts the visible entries' device elements and the tracked connections.
RPT_API void rpt_count_used_route_elements(std::map<int, int> &element_counts, std::vector<int> &tracked_conn_counts,
                                           const std::vector<RPT_TRACKED_CONNECTION> &tracked_connections,
                                           const CDB_RE_ROUTING *routing, const DYGR_ROUTE_INFO *dygr_route_info);
RPT_API RDB_TABLE_OBJECT *rpt_build_routing_usage_table(RPT_COLLECTOR *collector,
                                                        const std::map<int, int> &element_counts,
                                                        const std::vector<int> &tracked_conn_counts,
                                                        bool has_tracked_connections);
// Rewrites the usage of the row of element 347 from the atoms.
RPT_API void rpt_recount_element_usage_from_atoms(RDB_TABLE_OBJECT *table, const DEV_DEVICE *dev_device,
                                                  const CDB_ATOM_NETLIST *atom_netlist);
