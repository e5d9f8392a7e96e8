#pragma once
// Route masks: for every routing resource of the device, the placement region
// that owns it. This header holds what every mask computation shares: the
// mask, the bundle of device and design data the computations read, the one
// routine through which a region is written into the mask, the per-family
// element-type tables and the classification of a network by its driver.
//
// A gid is a route element as the route information accepts it: a global id,
// or a route-graph node id with bit 31 set. Fanin and fanout walks yield node
// ids; as_gid turns one back into a gid.
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korvane_export.h"
#include "kpr_region_map.h"
#include "partcatalog/dev_device.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/routinggraph.h"
#include "siliconutils/siliconutils.h"
#include "timingblocks/timingblocks.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;

namespace KPR::MASK
{
inline uint32_t as_gid(int node_id) { return static_cast<uint32_t>(node_id) | DYGR_NODE_ID_BIT; }

// One region id per route node; -1 where no step attributed the node.
template <class ROUTE_INFO>
class ROUTE_MASK
{
public:
    explicit ROUTE_MASK(const ROUTE_INFO *route_info)
        : m_route_info(route_info),
          m_region_of_node(static_cast<size_t>(route_info ? route_info->get_num_route_nodes() : 0), -1)
    {
    }
    int get(uint32_t gid) const { return m_region_of_node[index(gid)]; }
    void set(uint32_t gid, int region) { m_region_of_node[index(gid)] = region; }
    const ROUTE_INFO *get_route_info() const { return m_route_info; }
    const std::vector<int> &regions() const { return m_region_of_node; }

private:
    size_t index(uint32_t gid) const
    {
        const int id = m_route_info->get_node_id(gid);
        if (id < 0 || static_cast<size_t>(id) >= m_region_of_node.size())
            throw std::out_of_range("invalid vector<T> subscript");
        return static_cast<size_t>(id);
    }

    const ROUTE_INFO *m_route_info;
    std::vector<int> m_region_of_node;
};

using DYGR_ROUTE_MASK = ROUTE_MASK<DYGR_ROUTE_INFO>;

// How a second region for a gid is resolved.
struct ADD_POLICY
{
    // Held and new region nested: 0 fail, 1 keep a root entry (fail otherwise)
    // when the new one is deeper, 2 keep the outer one, 3 move down to the
    // new one unless the gid's floor forbids it.
    int m_on_nested;
    // Unrelated: 0 fail, 1 take their lowest common PR ancestor as entry and floor.
    int m_on_unrelated;
    // Read by the generator of the families with splitter data: 0 a partner is
    // not allowed, 1 add the partner too, otherwise ignore it.
    int m_on_fxpi_partner;
};

enum NET_TYPE : int
{
    STATIC_NETS = 0,
    PR_NETS = 1,
    CLKBUF_NETS = 2,
};

// Atoms of a netlist by id.
class KPR_API ATOM_MAP
{
public:
    explicit ATOM_MAP(const CDB_ATOM_NETLIST *netlist);
    // The atom; it must be the netlist's atom of that id.
    const CDB_ATOM_NODE *lookup(int atom_id) const;

private:
    const CDB_ATOM_NETLIST *m_netlist;
    std::unordered_map<int, const CDB_ATOM_NODE *> m_atoms;
};

// CRF network node to the stitched-network node of the same gid.
struct CRF_MAP
{
    const CDB_RE_STITCHED_NETWORK *m_stitched_network = nullptr;
    std::unordered_map<int, int> m_crf_to_stitched_node_id;
};

// The data of one mask computation. Borrows everything but its derived maps,
// its floor map and its global-node set.
class KPR_API DATA_TEMPLATE
{
public:
    DATA_TEMPLATE(DEV_FAMILY_ENUM family, const DYGR_ROUTE_INFO *route_info, const DEV_BASIC_INFO *basic_info,
                  const REGION_MAP_2D *region_map, DYGR_ROUTE_MASK *route_mask,
                  const CUT_DEV_DRIVER_LOCATION_UTIL *driver_locations,
                  const CUT_DEV_CLOCK_REGION_LOOKUP *clock_regions, std::shared_ptr<CLK::BLOCK_DB> block_db,
                  const CDB_ATOM_NETLIST *atom_netlist, const CDB_RE_STITCHED_NETWORK *stitched_network,
                  const CDB_RE_ROUTING *routing, const CDB_RE_NETWORK *crf, const CDB_RE_NETWORK *blc);
    DATA_TEMPLATE(const DATA_TEMPLATE &) = delete;
    DATA_TEMPLATE &operator=(const DATA_TEMPLATE &) = delete;

    int mask(uint32_t gid) const { return m_route_mask->get(gid); }
    void set_mask(uint32_t gid, int region) { m_route_mask->set(gid, region); }
    // The driver location, checked against the grid.
    std::pair<int, int> driver_location(uint32_t gid) const;
    // One form per element (its global id), so that sets and floors keyed by
    // gid do not hold an element twice.
    uint32_t canonical(uint32_t gid) const
    {
        const int id = m_rt_info->get_node_id(gid);
        return id < 0 ? gid : m_rt_info->get_global_id(id);
    }
    void add_global_node(uint32_t gid) { m_global_nodes.insert(static_cast<int>(canonical(gid))); }
    bool is_global_node(uint32_t gid) const { return m_global_nodes.count(static_cast<int>(canonical(gid))) != 0; }
    // The gid's floor; -1 when it has none.
    int floor_of(uint32_t gid) const
    {
        auto it = m_cant_be_lower_than.find(canonical(gid));
        return it == m_cant_be_lower_than.end() ? -1 : it->second;
    }
    void set_floor(uint32_t gid, int region) { m_cant_be_lower_than[canonical(gid)] = region; }
    // The gid of a CRF, BLC or stitched route-element value.
    uint32_t gid_of_network_value(int value) const { return m_rt_info->get_global_id(value); }

    bool m_debug;
    bool m_debug_high;
    CDB_RE_GLOBAL_NODE_SET m_global_nodes;
    DYGR_ROUTE_MASK *m_route_mask;
    const DYGR_ROUTE_INFO *m_rt_info;
    const DEV_BASIC_INFO *m_basic_info;
    DEV_FAMILY_ENUM m_family;
    const REGION_MAP_2D *m_region_map;
    const CUT_DEV_DRIVER_LOCATION_UTIL *m_driver_locations;
    const CUT_DEV_CLOCK_REGION_LOOKUP *m_clock_regions;
    std::shared_ptr<CLK::BLOCK_DB> m_block_db;
    DEV_FAMILY_ENUM m_element_tables;
    std::unordered_map<uint32_t, int> m_cant_be_lower_than;
    const CDB_ATOM_NETLIST *m_atom_netlist;
    const CDB_RE_STITCHED_NETWORK *m_stitched_network;
    const CDB_RE_ROUTING *m_routing;
    const CDB_RE_NETWORK *m_crf;
    const CDB_RE_NETWORK *m_blc;
    ATOM_MAP m_atom_map;
    CRF_MAP m_crf_map;
    int m_root_region_id;
};

// The generator steps in the order generation calls them.
class KPR_API GENERATOR_INTERFACE
{
public:
    virtual ~GENERATOR_INTERFACE();
    virtual void assign_device_clocks() = 0;
    virtual void run_pass(int pass) = 0;
    virtual void add_gid_to_region(uint32_t gid, int region, const ADD_POLICY &policy) = 0;
    virtual void attribute_routing_gids() = 0;
};

// The element type of a gid (internal error when it names no element).
KPR_API int get_re_type(const DYGR_ROUTE_INFO *route_info, uint32_t gid);

// Element-type tables of families 28 and 48.
KPR_API bool is_location_owned_type(DEV_FAMILY_ENUM family, const DEV_BASIC_INFO *basic_info, int type);
KPR_API bool is_family_fxpi_type(DEV_FAMILY_ENUM family, int type);
KPR_API bool is_fxpi_path_type(DEV_FAMILY_ENUM family, int type);
KPR_API bool is_flood_excluded_type(DEV_FAMILY_ENUM family, int type);
KPR_API std::vector<int> get_single_fanout_chain_types(DEV_FAMILY_ENUM family);
KPR_API int get_rowclk_type(DEV_FAMILY_ENUM family, const DYGR_ROUTE_INFO *route_info);

// The network type of the atom that drives a network, and its region.
KPR_API NET_TYPE classify_net(const DATA_TEMPLATE &data, const CDB_ATOM_NODE *atom, int &region);
// The PR region of a netlist's partition; the root region outside every one.
KPR_API int get_netlist_pr_region(const CDB_ATOM_NETLIST &netlist);
// The atom at the output port that drives the CRF node's stitched network.
KPR_API const CDB_ATOM_NODE *get_network_driver_atom(const DATA_TEMPLATE &data, int crf_node);
// (atom id, port type) of every input atom port below the CRF node's
// stitched node, in post-order.
KPR_API std::vector<std::pair<int, int>> get_network_sink_ports(const DATA_TEMPLATE &data, int crf_node);
// Adds the CRF node and everything below it through the generator.
KPR_API void add_network_subtree(DATA_TEMPLATE &data, GENERATOR_INTERFACE &generator, int crf_node, NET_TYPE type,
                                 int region, const ADD_POLICY &policy);

// The largest flood worklist capacity used so far in the process (100 at first).
KPR_API size_t &flood_reservation_hint();
} // namespace KPR::MASK

namespace KPR
{
// Writes a gid's region into the mask under the policy.
KPR_API void add_node_gid_to_region(MASK::DATA_TEMPLATE &data, uint32_t gid, int region, const MASK::ADD_POLICY &policy);
} // namespace KPR
