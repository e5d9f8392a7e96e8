#pragma once
// The design's three route-element networks (BLC, CRF, FCD) as the import
// walks them: an index from gid to network node, the children of a node
// (a leaf goes on into the other networks at its gid) and a trace from a
// block port along the FCD and BLC networks to the block ports it meets.
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/dygr_route_graph.h"
#include "templatekit/ktl_hash_lite.h"

// One node of one network; index -1 is the invalid handle.
class BSGI_API BSGI_RE_NETWORK_NODE
{
public:
    BSGI_RE_NETWORK_NODE() = default;
    BSGI_RE_NETWORK_NODE(int32_t graph_type, int32_t node_index) : m_graph_type(graph_type), m_node_index(node_index) {}
    bool is_valid() const { return m_node_index != -1; }
    int32_t get_graph_type() const { return m_graph_type; }
    int32_t get_node_index() const { return m_node_index; }
    bool operator==(const BSGI_RE_NETWORK_NODE &o) const = default;

    int32_t m_graph_type = 0;
    int32_t m_node_index = -1;
};

using BSGI_RE_GID_TABLE = KTL_HASH_LITE<uint32_t, int32_t>;

// The index of the current design's networks. Built at first use after the
// compiler proxy exists; dropped with the compiler proxy, so that the next
// design gets an index of its own.
class BSGI_API BSGI_RE_NETWORK_PROXY
{
public:
    static BSGI_RE_NETWORK_PROXY &get_instance();
    // Drops the process's index (the design is released).
    static void reset_instance();
    virtual ~BSGI_RE_NETWORK_PROXY();
    BSGI_RE_NETWORK_PROXY(const BSGI_RE_NETWORK_PROXY &) = delete;
    BSGI_RE_NETWORK_PROXY &operator=(const BSGI_RE_NETWORK_PROXY &) = delete;

    // The node of a gid in the network of that type, -1 when none: by the
    // gid's node id first (roots and leaves, then interior nodes), else by
    // the gid table (roots and leaves).
    int32_t find_node(int32_t graph_type, uint32_t gid) const;
    bool has_node(int32_t graph_type, uint32_t gid) const;
    uint32_t get_gid(int32_t graph_type, int32_t node_index) const;
    // gid -> node index over the roots and leaves; on a shared gid the node
    // met later in pre-order is kept.
    const BSGI_RE_GID_TABLE &get_gid_table(int32_t graph_type) const;
    // The network of a type (as the compiler proxy gave it).
    const CDB_RE_NETWORK &get_network(int32_t graph_type) const;

private:
    BSGI_RE_NETWORK_PROXY();
    using NODE_ID_INDEX = std::unordered_map<int32_t, int32_t>;
    const NODE_ID_INDEX &node_id_index(int32_t graph_type) const;

    std::unique_ptr<NODE_ID_INDEX> m_crf_node_index;
    std::unique_ptr<NODE_ID_INDEX> m_fcd_node_index;
    std::unique_ptr<NODE_ID_INDEX> m_blc_node_index;
    BSGI_RE_GID_TABLE m_crf_gid_table;
    BSGI_RE_GID_TABLE m_blc_gid_table;
    BSGI_RE_GID_TABLE m_fcd_gid_table;
    const CDB_RE_NETWORK *m_networks[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The nodes of a port's gid, BLC first, then FCD, then CRF.
BSGI_API void bsgi_get_port_network_nodes(BSGI_ICD_INSTANCE_PORT port, std::vector<BSGI_RE_NETWORK_NODE> &nodes);
BSGI_API uint32_t bsgi_get_network_node_gid(BSGI_RE_NETWORK_NODE node);
// The children of a node; a leaf has the children of its gid's nodes in the
// other networks (BLC, FCD, CRF order), found the same way. Each gid goes
// on into the other networks once per call, so networks stitched into a
// loop end.
BSGI_API void bsgi_get_network_node_children(BSGI_RE_NETWORK_NODE node, std::vector<BSGI_RE_NETWORK_NODE> &children);
BSGI_API BSGI_ICD_BLOCK_INSTANCE bsgi_get_port_block_instance(const BSGI_ICD_INSTANCE_PORT &port);
// The node after i in pre-order along the network's links (first child,
// else next sibling, else the next sibling of the nearest ancestor that has
// one); -1 after the last. Free slots are not skipped.
BSGI_API int32_t bsgi_next_preorder_node(const CDB_RE_NETWORK &network, int32_t i);

// From a block port along the FCD network (and after the first step the
// BLC network too) to the top-level block ports it reaches.
class BSGI_API BSGI_FCD_RE_NETWORK_TRACER
{
public:
    explicit BSGI_FCD_RE_NETWORK_TRACER(const BSGI_ICD_INSTANCE_PORT &port);
    virtual ~BSGI_FCD_RE_NETWORK_TRACER();

    std::set<uint32_t> m_visited_gids;
    std::set<uint32_t> m_crf_gids;
    std::set<BSGI_ICD_BLOCK_INSTANCE> m_reached_blocks;
    // Blocks reached over blocks that the block mapper all holds.
    std::set<BSGI_ICD_BLOCK_INSTANCE> m_mapped_blocks;
    std::set<uint32_t> m_fcd_gids;

private:
    struct VISIT
    {
        uint32_t gid;
        bool first;
        bool mapped;
    };
    // Records one port; appends, in visiting order, the gids that it leads
    // to in the network of that type.
    void walk(uint32_t gid, int32_t graph_type, std::vector<uint32_t> &next) const;
    void walk_down(int32_t node_index, int32_t graph_type, std::vector<uint32_t> &next) const;
    void walk_up(int32_t node_index, int32_t graph_type, std::vector<uint32_t> &next) const;
    void visit(uint32_t gid, bool first, bool mapped);
};
