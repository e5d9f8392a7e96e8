#pragma once
// Routing mode's routing pass: the design's signals through the device's
// programmable routing become block-level nets. The importer follows the
// direct fan-outs of atom outputs, the route-element network trees of the
// compiled design and the fan-in chains of unsourced inputs, and joins
// block ports, routing-multiplexer ports and atom ports in nets. It never
// edits the netlist itself: every net is an operation of one recipe (only
// atoms it needs are imported into the netlist on demand).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "korvane_export.h"
#include "routenets/cdb_re_routing.h"
#include "templatekit/ktl_hash_lite.h"

class BSG_NETLIST;
class BSG_PORT;
class BSG_RECIPE;
class BSGI_RE_GID_PORT_MAP;
class CDB_ATOM_ITERM;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DYGR_ROUTE_INFO;

// One edge from a source gid to a destination gid, classified: whether the
// destination is a top-level block port (of an enabled block), whether the
// routing processor took the edge as an edge of a routing block (an enabled
// one), and that block's multiplexer ports as "<uid>:<port>" texts.
class BSGI_API BSGI_ROUTING_EDGE
{
public:
    // Offers the edge to the routing processor only with update and a
    // source; a destination of -1 is an internal error.
    BSGI_ROUTING_EDGE(uint32_t src_gid, uint32_t dest_gid, bool update);

    bool m_is_top_level = false;
    bool m_is_routing = false;
    std::vector<std::string> m_input_ports;
    std::vector<std::string> m_output_ports;
    uint32_t m_src_gid;
    uint32_t m_dest_gid;
    bool m_is_enabled = false;
    bool m_is_enabled_routing = false;
    std::string m_routing_uid;
    bool m_update;
};

class BSGI_API BSGI_ROUTING_IMPORTER
{
public:
    // Registers its gid-to-terminal port map and indexes the roots of the
    // design's CRF, BLC and FCD networks.
    BSGI_ROUTING_IMPORTER(BSG_NETLIST *netlist, BSG_RECIPE *recipe);
    virtual ~BSGI_ROUTING_IMPORTER();
    BSGI_ROUTING_IMPORTER(const BSGI_ROUTING_IMPORTER &) = delete;
    BSGI_ROUTING_IMPORTER &operator=(const BSGI_ROUTING_IMPORTER &) = delete;

    // The whole import into the recipe.
    void run() { import_routing(); }
    void import_routing();

    // ---- networks
    // Types 1 (BLC), 2 (CRF) and 3 (FCD).
    const CDB_RE_NETWORK &get_network(int graph_type) const;
    void index_network_roots(int graph_type);
    // (node id, graph type) of every tree rooted at the gid, by node id,
    // then type.
    std::set<std::pair<int32_t, int32_t>> get_networks_rooted_at(uint32_t gid) const;

    // ---- the network trace, printing its account on standard output
    void trace_networks_rooted_at(uint32_t gid, BSG_PORT *pending);
    void trace_from_parent(int graph_type, int32_t node_id, BSG_PORT *pending);
    void connect_routing_to_routing(const BSGI_ROUTING_EDGE &parent, const BSGI_ROUTING_EDGE &child,
                                    BSG_PORT *&pending);
    void connect_from_enabled_port(const BSGI_ROUTING_EDGE &parent, const BSGI_ROUTING_EDGE &child,
                                   BSG_PORT *&pending, bool is_leaf);
    void connect_to_enabled_port(const BSGI_ROUTING_EDGE &parent, const BSGI_ROUTING_EDGE &child,
                                 BSG_PORT *&pending, bool parent_is_root);
    void connect_through_disabled_port(const BSGI_ROUTING_EDGE &parent, const BSGI_ROUTING_EDGE &child,
                                       BSG_PORT *&pending, bool parent_is_root, bool is_leaf);
    std::string get_source_port_name(const BSGI_ROUTING_EDGE &parent, const BSGI_ROUTING_EDGE &child) const;

    // ---- the run's steps
    void map_virtual_pin_ports(const CDB_ATOM_NETLIST *atom_netlist);
    void convert_boundary_ports(const CDB_ATOM_NETLIST *atom_netlist);
    void import_atom_routing(const CDB_ATOM_NODE *atom);
    // A fan-in chain from the destination end back to its source, closed by
    // -1.
    void import_re_gid_chain(const std::vector<uint32_t> &re_gids);

    // ---- lookups, imports and nets
    BSG_PORT *find_port_by_name(const std::string &port_text) const;
    BSG_PORT *find_port_of_gid(uint32_t gid) const;
    BSG_PORT *import_iterm_port(const CDB_ATOM_ITERM *iterm);
    BSG_PORT *import_oterm_port(const CDB_ATOM_OTERM *oterm);
    BSG_PORT *import_oterm_port_of_gid(uint32_t gid);
    std::vector<BSG_PORT *> import_iterm_ports_of_gid(uint32_t gid);
    void connect_ports(BSG_PORT *a, BSG_PORT *b);
    void connect_port_names(const std::string &a, const std::string &b);
    void connect_port_name_to_port(const std::string &a, BSG_PORT *b);
    void connect_gid_to_port_name(uint32_t gid, const std::string &b);
    void connect_gids(uint32_t gid, uint32_t other_gid);
    void connect_gid_to_port(uint32_t gid, BSG_PORT *b);

private:
    using ROOT_INDEX = KTL_HASH_LITE<uint32_t, int32_t>;
    ROOT_INDEX &root_index(int graph_type);
    // The trace from the roots at a gid, or from one node, on a stack of
    // its own.
    void walk(bool from_roots, int graph_type, int32_t node_id, uint32_t gid, BSG_PORT *pending);
    // The step of one edge of a trace (step 2 of trace_from_parent).
    void trace_edge_of(int graph_type, int32_t node_id, int32_t parent_id, uint32_t gid, const std::string &name,
                       BSG_PORT *&pending);
    void routing_cases(const BSGI_ROUTING_EDGE &parent, const BSGI_ROUTING_EDGE &child, BSG_PORT *&pending);
    void routing_entry(const BSGI_ROUTING_EDGE &child, BSG_PORT *&pending);
    // trace_edge of the routing processor without the texts that name no
    // port of the netlist.
    std::vector<std::string> traced_ports(uint32_t first_gid, uint32_t second_gid) const;
    void create_net(BSG_PORT *a, BSG_PORT *b);

    BSG_NETLIST *m_netlist;
    BSG_RECIPE *m_recipe;
    std::unique_ptr<BSGI_RE_GID_PORT_MAP> m_port_map;
    ROOT_INDEX m_crf_roots;
    ROOT_INDEX m_blc_roots;
    ROOT_INDEX m_fcd_roots;
    const DYGR_ROUTE_INFO *m_route_info = nullptr;
    std::map<uint32_t, BSG_PORT *> m_virtual_pin_ports;
    // Trees being traced (graph type, root node id): a leaf never enters a
    // tree that is still open above it.
    std::set<std::pair<int32_t, int32_t>> m_open_trees;
};

// Marks every port that has no net and is of connection type 0 (connected)
// as unconnected (type 2).
BSGI_API void bsgi_routing_cleanup_netlist(BSG_NETLIST *netlist);
