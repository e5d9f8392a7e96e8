// Nets along the device's FCD edges between block nodes, and the routing
// graph dumps around ports and blocks.
#include "bsgi_fcd_importer.h"

#include <iostream>

#include "blockgraph/blockgraph.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_dygr_debug_dump.h"
#include "bsgi_dygr_tracers.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_icd_block_importer.h"
#include "bsgi_msg.h"
#include "bsgi_re_network_proxy.h"
#include "bsgi_u2b2_portmap.h"
#include "routinggraph/routinggraph.h"

namespace
{
// The block type whose ports an FCD edge passes through to its BLC side.
constexpr const char *k_io_filler_type = "cc_dcm_io_filler_1lab";

// Fetches all fan-outs of the gid, then keeps those whose edge from it lies in the graph. The
// callers chain it to go from one subgraph to the next, as in FCD, then BLC, then FCD through a
// filler.
std::vector<uint32_t> fanouts_of_graph(uint32_t gid, DYGR_GRAPH_TYPE graph)
{
    std::vector<uint32_t> fanouts;
    std::vector<uint32_t> kept;
    bsgi_get_fanout_gids(gid, fanouts);
    bsgi_filter_fanout_gids_by_graph(gid, fanouts, graph, kept);
    return kept;
}
} // namespace

BSGI_FCD_IMPORTER::BSGI_FCD_IMPORTER(BSGI_DBCM_ICD_BLOCK_IMPORTER *block_importer, BSG_NETLIST *netlist)
    : m_netlist(netlist), m_block_importer(block_importer)
{
}

BSGI_FCD_IMPORTER::~BSGI_FCD_IMPORTER() = default;

BSG_PORT *BSGI_FCD_IMPORTER::get_block_port_end_point(uint32_t gid) const
{
    // Null has two causes, a gid that is no block port and a port the netlist lacks, and callers
    // can't tell them apart. That is why the filler case in import_block_connections also asks for
    // the block type.
    if (!bsgi_re_gid_is_block_port(gid))
        return nullptr;
    return BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)).lookup_bsg_port(*m_netlist);
}

// Handles each port of the block by itself: collects the netlist ports its FCD fan-outs reach,
// adds one net for them, then runs the two port-map steps on the same end points. Nothing is
// joined here directly; the changes are added to the recipe as operations.
void BSGI_FCD_IMPORTER::import_block_connections(BSG_RECIPE *recipe, const BSGI_ICD_BLOCK_INSTANCE &block)
{
    std::vector<uint32_t> port_gids;
    BSGI_DEV_PROXY::get_instance().get_re_portmap_cache()->get_port_map_by_uid(block.get_uid()).get_port_gids(port_gids);
    BSGI_DYGR_ROUTE_PROXY *route_proxy = BSGI_DEV_PROXY::get_instance().get_route_proxy();
    BSGI_DYGR_PLACEMENT_PROXY *placement = BSGI_DEV_PROXY::get_instance().get_placement_proxy();
    for (uint32_t gid : port_gids)
    {
        const std::vector<uint32_t> fcd = fanouts_of_graph(gid, DYGR_GRAPH_TYPE_FCD);
        BSG_PORT *ep = get_block_port_end_point(gid);
        // The block's own ports must be in the netlist before this runs, since the lookup reads
        // m_netlist and the port heads every net made below.
        BSGI_ASSERT(ep);
        std::vector<const BSG_PORT *> end_points{ep};
        for (uint32_t subset_gid : fcd)
        {
            BSGI_ASSERT(subset_gid != DEV_ILLEGAL_GLOBAL_ID);
            const uint32_t block_gid = route_proxy->get_block_gid_of_port(subset_gid);
            BSGI_ASSERT(block_gid != DEV_ILLEGAL_GLOBAL_ID);
            // Only this fan-out is skipped; the port's other fan-outs still make their net.
            if (!placement->has_intent_instance(block_gid))
            {
                BSGI_HACK_WARNING_ONCE("The block '" + bsgi_gid_to_text(block_gid) + "' with GID '" +
                                       std::to_string(block_gid) + "' is missing DBCM intent instance!" +
                                       "The missing DBCM intent instance might cause blockbench failures!");
                continue;
            }
            BSG_PORT *t = get_block_port_end_point(subset_gid);
            // A filler counts only when its port is not in the netlist. If the lookup finds the
            // port, it is joined directly like any other.
            if (t == nullptr && BSGI_ICD_BLOCK_INSTANCE(block_gid).get_block_type() == k_io_filler_type)
            {
                // Through the filler: the ports behind each of its BLC
                // outputs make a net of their own with the source port.
                for (uint32_t blc : fanouts_of_graph(subset_gid, DYGR_GRAPH_TYPE_BLC))
                {
                    std::vector<const BSG_PORT *> behind;
                    for (uint32_t next : fanouts_of_graph(blc, DYGR_GRAPH_TYPE_FCD))
                    {
                        if (BSG_PORT *port = get_block_port_end_point(next))
                            behind.push_back(port);
                    }
                    // Tested before the source port is added, otherwise a BLC output with nothing
                    // behind it would make a net of the source port alone.
                    if (behind.empty())
                        continue;
                    behind.push_back(ep);
                    recipe->add_operation(BSG_CREATE_NET_OP(behind));
                }
            }
            if (t != nullptr)
                end_points.push_back(t);
        }
        // The source port is counted, so 1 means no fan-out was found in the netlist. A port that
        // reaches others through fillers alone stops here too: its filler nets are in the recipe
        // already, and the port-map steps don't run for it.
        if (end_points.size() < 2)
            continue;
        recipe->add_operation(BSG_CREATE_NET_OP(end_points));
        const std::vector<const BSG_PORT *> copy = end_points;
        // Added after the net's own operation, because both steps take end points off their nets
        // and join them anew.
        import_crf_port_map_connections(recipe, copy);
        import_fcd_network_port_map_connections(recipe, copy);
    }
}

// The plain variant of import_block_connections: no test for an intent instance, no way through
// fillers and no port-map steps. A fan-out without a netlist port is left out silently.
void BSGI_FCD_IMPORTER::import_block_connections_routing(BSG_RECIPE *recipe, const BSGI_ICD_BLOCK_INSTANCE &block)
{
    std::vector<uint32_t> port_gids;
    BSGI_DEV_PROXY::get_instance().get_re_portmap_cache()->get_port_map_by_uid(block.get_uid()).get_port_gids(port_gids);
    for (uint32_t gid : port_gids)
    {
        const std::vector<uint32_t> fcd = fanouts_of_graph(gid, DYGR_GRAPH_TYPE_FCD);
        BSG_PORT *ep = get_block_port_end_point(gid);
        BSGI_ASSERT(ep);
        // Printed before the fan-outs are looked at, so ports that end up without a net are listed
        // as well.
        std::cout << "PORT FCD NAME: " << ep->get_name() << std::endl;
        std::vector<const BSG_PORT *> end_points{ep};
        for (uint32_t subset_gid : fcd)
        {
            if (BSG_PORT *t = get_block_port_end_point(subset_gid))
                end_points.push_back(t);
        }
        if (end_points.size() >= 2)
            recipe->add_operation(BSG_CREATE_NET_OP(end_points));
    }
}

namespace
{
// The ports an endpoint's atom port is joined with, each with the block
// port its own atom port went onto (null when none).
struct MAPPED_PORT
{
    const BSG_END_POINT *port;
    // Filled from get_physical_port, so it is a block port and not an atom port. Both port-map
    // steps test it for null before use.
    BSG_PORT *logical;
};

// Goes from the block port to its atom port, over that port's net to the other end points, and
// from each of those back to a block port. If block port P carries atom port a, and a shares a net
// with b and c, the result has one entry for b and one for c. It is empty without a map, without
// an atom port, without a net, or when the atom port is alone on its net.
std::vector<MAPPED_PORT> mapped_ports_of(const BSG_PORT *end_point)
{
    std::vector<MAPPED_PORT> mapped;
    if (!BSGI_LOGICAL_PHYSICAL_MAP::has_instance())
        return mapped;
    const BSGI_LOGICAL_PHYSICAL_MAP *map = BSGI_LOGICAL_PHYSICAL_MAP::get_instance();
    const BSG_PORT *atom_port = map->get_logical_port(end_point->debug_str());
    if (atom_port == nullptr || atom_port->get_net() == nullptr)
        return mapped;
    for (BSG_END_POINT *other : atom_port->get_net()->get_end_points())
    {
        if (other == atom_port)
            continue;
        BSG_PORT *port = other->cast_to_port();
        // An end point without a block port still gets an entry. The size of the result therefore
        // counts all the other end points on the net, which the size test in
        // import_crf_port_map_connections depends on.
        mapped.push_back({other, port != nullptr ? map->get_physical_port(port->debug_str()) : nullptr});
    }
    return mapped;
}

// The way back from get_block_port_end_point: the gid is found from the port's path.
uint32_t gid_of(const BSG_PORT *port)
{
    return static_cast<uint32_t>(BSGI_ICD_INSTANCE_PORT(port->get_path()).get_re_gid());
}

// The CRF graph holds a network node at the gid.
constexpr int32_t k_crf_network = 2;
} // namespace

// For each end point with mapped neighbours, looks backward and forward for the single port where
// a CRF edge is met, then ties that port to the neighbour's block port. The neighbour is either a
// node of the CRF network itself or is traced in the same direction to its own CRF port.
void BSGI_FCD_IMPORTER::import_crf_port_map_connections(BSG_RECIPE *recipe,
                                                        const std::vector<const BSG_PORT *> &end_points)
{
    for (const BSG_PORT *end_point : end_points)
    {
        const std::vector<MAPPED_PORT> mapped = mapped_ports_of(end_point);
        // Leaves before the two traces below, which walk the graph and have no use without a
        // neighbour.
        if (mapped.empty())
            continue;
        const BSGI_CDB_BLOCK_MAPPER *mapper = BSGI_CDB_BLOCK_MAPPER::get_instance();
        const BSGI_ICD_INSTANCE_PORT port(end_point->get_path());
        // Both traces depend on the end point alone, so they are made once and used for all its
        // neighbours.
        const BSGI_DYGR_CRF_SRC_TRACER src(port);
        const BSGI_DYGR_CRF_DEST_TRACER dest(port);
        const BSGI_DYGR_CRF_TRACE *tracers[] = {&src, &dest};
        for (const MAPPED_PORT &m : mapped)
        {
            if (m.logical == nullptr)
                continue;
            for (const BSGI_DYGR_CRF_TRACE *tracer : tracers)
            {
                // With no CRF port there is nothing to join, and with two or more the choice would
                // be ambiguous, so exactly one is required. The mapper must also have the blocks
                // the trace reached.
                if (tracer->m_crf_port_gids.size() != 1 || !mapper->has_blocks(tracer->m_reached_blocks))
                    continue;
                // Can be null when the netlist lacks that port. The network case below then gives
                // up, while the traced case makes its net without it.
                BSG_PORT *found = get_block_port_end_point(*tracer->m_crf_port_gids.begin());
                const uint32_t logical_gid = gid_of(m.logical);
                if (BSGI_RE_NETWORK_PROXY::get_instance().has_node(k_crf_network, logical_gid))
                {
                    // Joining the neighbour's port with itself would make no connection.
                    if (found == nullptr || found == m.logical)
                        continue;
                    recipe->add_operation(BSG_CREATE_NET_OP({m.logical, found}));
                    recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(m.logical));
                    recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(end_point));
                    continue;
                }
                // Trace the logical port the same way.
                const BSGI_ICD_INSTANCE_PORT logical(m.logical->get_path());
                std::set<uint32_t> again;
                // Comparing the pointer tells the direction, so the neighbour is traced the same
                // way as the end point.
                if (tracer == &src)
                    again = BSGI_DYGR_CRF_SRC_TRACER(logical).m_crf_port_gids;
                else
                    again = BSGI_DYGR_CRF_DEST_TRACER(logical).m_crf_port_gids;
                // The same rule of exactly one CRF port applies to the neighbour; otherwise this
                // direction adds nothing.
                BSG_PORT *other = again.size() == 1 ? get_block_port_end_point(*again.begin()) : nullptr;
                if (other == nullptr)
                    continue;
                std::vector<const BSG_PORT *> net{other, m.logical};
                if (found != nullptr)
                    net.push_back(found);
                net.push_back(end_point);
                recipe->add_operation(BSG_CREATE_NET_OP(net));
                // Counts neighbours with a null block port too. With three neighbours on block
                // ports A, B and none, handling A gives size 3, so B is disconnected and A stays
                // on the new net. With just A and B the size is 2 and nothing is disconnected.
                if (mapped.size() < 3)
                    continue;
                for (const MAPPED_PORT &rest : mapped)
                {
                    if (rest.logical != nullptr && rest.logical != m.logical && rest.logical != end_point)
                        recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(rest.logical));
                }
            }
        }
    }
}

// Looks for a neighbour whose block port lies on a block that the network trace from the end point
// reaches. When there is one, the end point is moved to a net with its own FCD fan-outs; the
// neighbour's port serves as the condition and is not added to that net by itself.
void BSGI_FCD_IMPORTER::import_fcd_network_port_map_connections(BSG_RECIPE *recipe,
                                                                const std::vector<const BSG_PORT *> &end_points)
{
    const BSGI_FLOW_TRACKER &flows = BSGI_FLOW_TRACKER::get_instance();
    for (const BSG_PORT *end_point : end_points)
    {
        const std::vector<MAPPED_PORT> mapped = mapped_ports_of(end_point);
        if (mapped.empty())
            continue;
        const BSGI_FCD_RE_NETWORK_TRACER tracer(BSGI_ICD_INSTANCE_PORT(end_point->get_path()));
        for (const MAPPED_PORT &m : mapped)
        {
            // An atom net can lead back to the same block port, which is no connection to look
            // for.
            if (m.logical == nullptr || m.logical == end_point)
                continue;
            for (const BSGI_ICD_BLOCK_INSTANCE &block : tracer.m_reached_blocks)
            {
                if (!flows.is_block_type_supported(block.get_block_type()))
                    continue;
                // The node may be missing from the netlist, which counts as no match.
                const BSG_NODE *node = m_netlist->lookup_node(block.get_uid());
                const BSG_PORT *match = node != nullptr ? node->lookup_full_port_string(m.logical->get_full_name())
                                                        : nullptr;
                // The name finds a candidate, but the port object itself decides: it must be the
                // very port the map gave.
                if (match == nullptr || match != m.logical)
                    continue;
                // The endpoint leaves its net for one with the ports its
                // own FCD fan-outs reach.
                std::vector<const BSG_PORT *> net{end_point};
                // The end point and each port it is joined with are disconnected ahead of the
                // create operation, so the recipe first takes them off their former nets.
                recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(end_point));
                for (uint32_t fanout : fanouts_of_graph(gid_of(end_point), DYGR_GRAPH_TYPE_FCD))
                {
                    if (BSG_PORT *port = get_block_port_end_point(fanout))
                    {
                        recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(port));
                        net.push_back(port);
                    }
                }
                recipe->add_operation(BSG_CREATE_NET_OP(net));
            }
        }
    }
}

// ---- dumps

void bsgi_dump_dygr_connectivity(const std::string &port_text)
{
    const BSGI_ICD_INSTANCE_PORT port(port_text);
    BSGI_DYGR_DEBUG_DUMP(std::cout).dump_node(static_cast<uint32_t>(port.get_re_gid()));
    std::cout << std::flush;
}

// The pointer must lead to a list, as it is used without a test; an empty list prints nothing. One
// dump object serves all the blocks.
void bsgi_dump_dygr_fcd_block_info(const std::vector<const char *> *uids)
{
    BSGI_DYGR_DEBUG_DUMP dump(std::cout);
    for (const char *uid : *uids)
    {
        BSGI_DBCM_RE_GID_PORT_MAP &port_map =
            BSGI_DEV_PROXY::get_instance().get_re_portmap_cache()->get_port_map_by_uid(uid);
        std::vector<std::string> names;
        port_map.get_port_names(names);
        // The names come from the same map that turns each one back into its gid, so the two
        // always belong to one block.
        for (const std::string &name : names)
            dump.dump_port(static_cast<uint32_t>(port_map.get_port_gid(name)), name, 1);
    }
    std::cout << std::flush;
}
