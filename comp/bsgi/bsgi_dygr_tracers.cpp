// Fed-port queries and the CRF tracers over the routing graph.
#include "bsgi_dygr_tracers.h"

#include <algorithm>

#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_msg.h"
#include "partcatalog/dev_device.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Answers two questions from the routing graph: which ports of a block have a fan-in edge in a
// given subgraph, and which ports, wires and blocks a depth-first walk from one port meets until
// CRF edges stop it. The two public queries share one filter and differ just in the graph they
// pass. The two tracer classes run the shared walk from their constructors, one over fan-outs and
// one over fan-ins. That walk keeps its own stack and treats ports and wires by different rules,
// each kind with its own visited set.
void get_fed_port_gids(const std::string &uid, DYGR_GRAPH_TYPE graph, std::vector<uint32_t> &gids)
{
    // Cleared before the early return, so a routing block gives an empty list and not the caller's
    // old content.
    gids.clear();
    if (BSGI_CDB_BLOCK_MAPPER::has_instance() && BSGI_CDB_BLOCK_MAPPER::get_instance()->is_routing_block(uid))
        return;
    const BSGI_DBCM_RE_GID_PORT_MAP &map = BSGI_DEV_PROXY::get_instance().get_re_portmap_cache()->get_port_map_by_uid(uid);
    std::vector<uint32_t> port_gids;
    map.get_port_gids(port_gids);
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    std::vector<uint32_t> fanins;
    for (uint32_t p : port_gids)
    {
        bsgi_get_fanin_gids(p, fanins);
        // The fan-in drives the port, so it goes first in the edge lookup. One matching fan-in is
        // enough and adds the port once; a port without fan-ins is left out.
        const bool fed = std::any_of(fanins.begin(), fanins.end(), [&](uint32_t f) {
            return route_info->get_top_level_graph_from_edge(f, p, 0) == graph;
        });
        if (fed)
            gids.push_back(p);
    }
}
} // namespace

void bsgi_get_crf_fed_port_gids(const std::string &uid, std::vector<uint32_t> &gids)
{
    get_fed_port_gids(uid, DYGR_GRAPH_TYPE_CRF, gids);
}

void bsgi_get_fcd_fed_port_gids(const std::string &uid, std::vector<uint32_t> &gids)
{
    get_fed_port_gids(uid, DYGR_GRAPH_TYPE_FCD, gids);
}

// ---- tracers

BSGI_DYGR_CRF_TRACE::~BSGI_DYGR_CRF_TRACE() = default;

void BSGI_DYGR_CRF_TRACE::trace(const BSGI_ICD_INSTANCE_PORT &port, bool forward)
{
    m_start_block = BSGI_ICD_BLOCK_INSTANCE(port.m_block_name);
    m_first_other_block = BSGI_ICD_BLOCK_INSTANCE();
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    BSGI_DEV_PROXY &dev = BSGI_DEV_PROXY::get_instance();
    // The edge between a gid and its neighbour in the trace's direction.
    const auto graph_of = [&](uint32_t gid, uint32_t other) {
        // The lookup takes the driving gid first. Going backward the neighbour is the driver, so
        // the arguments swap.
        return forward ? route_info->get_top_level_graph_from_edge(gid, other, 0)
                       : route_info->get_top_level_graph_from_edge(other, gid, 0);
    };
    // Gids still to trace, next on top; a gid's neighbours take its place
    // in their order, so ports are met as a depth-first walk meets them.
    std::vector<uint32_t> stack{static_cast<uint32_t>(port.get_re_gid())};
    std::vector<uint32_t> neighbours;
    const auto neighbours_of = [&](uint32_t gid) {
        if (forward)
            bsgi_get_fanout_gids(gid, neighbours);
        else
            bsgi_get_fanin_gids(gid, neighbours);
    };
    std::vector<uint32_t> next;
    while (!stack.empty())
    {
        const uint32_t gid = stack.back();
        stack.pop_back();
        next.clear();
        if (!route_info->is_top_level_blc_port(gid))
        {
            // A wire: on along BLC edges only.
            if (!m_visited_wire_gids.insert(gid).second)
                continue;
            neighbours_of(gid);
            for (uint32_t b : neighbours)
            {
                if (graph_of(gid, b) == DYGR_GRAPH_TYPE_BLC)
                    next.push_back(b);
            }
        }
        else
        {
            // Checked before the port is marked visited, so a port that stops the walk here stays
            // out of all the result sets. This holds for the start port too: a backward trace can
            // end with every set empty.
            if (!forward)
            {
                const uint32_t block_gid = dev.get_route_proxy()->get_block_gid_of_port(gid);
                if (!dev.get_placement_proxy()->has_intent_instance(block_gid))
                {
                    BSGI_HACK_WARNING_ONCE("Stopping DYGR CRF tracing at block " +
                                           bsgi_get_die_info()->get_gid_name(gid) + " (" + bsgi_gid_to_text(gid) +
                                           ") due to missing DBCM information!");
                    continue;
                }
            }
            // A gid can be on the stack more than once when paths meet or loop; the second pop
            // ends here, which makes the walk finish.
            if (!m_visited_port_gids.insert(gid).second)
                continue;
            neighbours_of(gid);
            const BSGI_ICD_BLOCK_INSTANCE block(gid);
            m_reached_uids.insert(block.get_uid());
            m_reached_blocks.insert(block);
            if (m_first_other_block.is_null() && block.get_uid() != m_start_block.get_uid())
                m_first_other_block = block;
            for (uint32_t b : neighbours)
            {
                // The near side of the CRF edge is recorded and the far side is not followed.
                // Unlike a wire, a port follows its edges of every other graph, so one with a CRF
                // and a BLC neighbour is recorded and still walked on from.
                if (graph_of(gid, b) == DYGR_GRAPH_TYPE_CRF)
                    m_crf_port_gids.insert(gid);
                else
                    next.push_back(b);
            }
        }
        // Pushed in reverse: for next = {5, 7, 9} the stack gets 9, 7, 5, so 5 is popped first.
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
}

BSGI_DYGR_CRF_DEST_TRACER::BSGI_DYGR_CRF_DEST_TRACER(const BSGI_ICD_INSTANCE_PORT &port) { trace(port, true); }
BSGI_DYGR_CRF_DEST_TRACER::~BSGI_DYGR_CRF_DEST_TRACER() = default;

BSGI_DYGR_CRF_SRC_TRACER::BSGI_DYGR_CRF_SRC_TRACER(const BSGI_ICD_INSTANCE_PORT &port) { trace(port, false); }
BSGI_DYGR_CRF_SRC_TRACER::~BSGI_DYGR_CRF_SRC_TRACER() = default;
