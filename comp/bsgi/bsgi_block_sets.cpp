// The block set of an import grown over the design's atoms and routing,
// and the dump of the route-element networks with their block ports.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_msg.h"
#include "bsgi_re_network_proxy.h"
#include "bsgi_routing_processor.h"
#include "bsgi_u2b2_portmap.h"
#include "netlistcore/netlistcore.h"
#include "portmapstore/portmapstore.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Filler blocks between I/O columns carry no configuration of their own.
constexpr const char *k_filler_block_type = "cc_dcm_io_filler_1lab";

bool in_flow_list(const BSGI_ICD_BLOCK_INSTANCE &block)
{
    return BSGI_FLOW_TRACKER::get_instance().is_block_uid_in_flow_list(block);
}

// Also serves as the check of a graph type, because a value other than these three ends in the
// internal error.
const char *graph_type_name(int graph_type)
{
    switch (graph_type)
    {
    case DYGR_GRAPH_TYPE_BLC:
        return "BLC";
    case DYGR_GRAPH_TYPE_CRF:
        return "CRF";
    case DYGR_GRAPH_TYPE_FCD:
        return "FCD";
    default:
        BSGI_INTERNAL_ERROR("unexpected DYGR_GRAPH_TYPE");
    }
}

// The check runs before the cast, so only a known graph type reaches the compiler proxy.
const CDB_RE_NETWORK &design_network(int graph_type)
{
    graph_type_name(graph_type); // its error for a type of no network
    return BSGI_COMPILER_PROXY::get_instance()->get_re_network(static_cast<DYGR_GRAPH_TYPE>(graph_type));
}

// The live nodes of a network in pre-order along its links.
std::vector<int32_t> preorder_nodes(const CDB_RE_NETWORK &network)
{
    std::vector<int32_t> out;
    // The walk ends at -1, so a network without a root gives an empty list. Deleted nodes are
    // stepped over but still lead on to their successors.
    for (int32_t i = network.get_first_root(); i != -1; i = bsgi_next_preorder_node(network, i))
    {
        if (network.is_valid_node_id(i))
            out.push_back(i);
    }
    return out;
}
} // namespace

// The order matters: the second step expands the atoms of blocks already in m_blocks, so the atom
// blocks must be there first.
void BSGI_CDB_BLOCK_MAPPER::build_block_set()
{
    add_atom_blocks();
    add_connected_blocks();
}

// The atom blocks come first because add_routing_blocks starts from the atoms of the blocks in
// m_blocks. The network blocks come last and add only what is still absent.
void BSGI_CDB_BLOCK_MAPPER::build_block_set_routing()
{
    add_atom_blocks();
    add_routing_blocks();
    add_network_blocks();
}

// Collecting the instances in a set first means that a block shared by many atoms is put to the
// flow tracker at most once here.
void BSGI_CDB_BLOCK_MAPPER::add_atom_blocks()
{
    std::set<BSGI_ICD_BLOCK_INSTANCE> atom_blocks;
    m_uid_atom_map.get_block_instances(atom_blocks);
    for (const BSGI_ICD_BLOCK_INSTANCE &block : atom_blocks)
    {
        // Blocks that are already present, such as the enabled ones inserted by the constructor,
        // stay without a new look at the flow list.
        if (m_blocks.count(block) == 0 && in_flow_list(block))
            m_blocks.insert(block);
    }
}

void BSGI_CDB_BLOCK_MAPPER::add_connected_blocks()
{
    // Blocks added here are not expanded themselves.
    const std::set<BSGI_ICD_BLOCK_INSTANCE> blocks = m_blocks;
    // The loop runs over a copy because m_blocks grows inside it. Iterating the live set would
    // also visit inserted blocks that sort later, and the import would spread further than one
    // step.
    for (const BSGI_ICD_BLOCK_INSTANCE &block : blocks)
    {
        for (int32_t atom_id : m_uid_atom_map.get_atom_ids(block))
            add_connected_blocks_of_atom(m_uid_atom_map.m_atom_map.get_atom(atom_id));
    }
}

void BSGI_CDB_BLOCK_MAPPER::add_connected_blocks_of_atom(const CDB_ATOM_NODE *atom)
{
    if (atom->is_io_pad())
        return;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        // An input needs a source in the flattened netlist to be traced here. Connected inputs
        // without such a source are the ones add_routing_blocks follows instead.
        if (iterm->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED) && iterm->get_source(CDB_TRAVERSE::FLATTEN) != nullptr)
            add_blocks_of_logical_port(U2B2_LOGICAL_PORT_FACTORY::create(*iterm));
    }
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        // An output without fanout leads to no other block, so there is nothing to trace.
        if (oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            add_blocks_of_logical_port(U2B2_LOGICAL_PORT_FACTORY::create(*oterm));
    }
}

// Adds the blocks reached from one port as a whole or not at all. The blocks of all the port's
// top-level entries are pooled first, so a single foreign block rejects those found through the
// other entries too.
void BSGI_CDB_BLOCK_MAPPER::add_blocks_of_logical_port(const U2B2_LOGICAL_PORT &port)
{
    std::set<BSGI_ICD_BLOCK_INSTANCE> reached;
    for (int64_t entry : bsgi_get_top_level_entries(port))
    {
        const BSGI_FCD_RE_NETWORK_TRACER tracer{BSGI_ICD_INSTANCE_PORT(entry)};
        reached.insert(tracer.m_reached_blocks.begin(), tracer.m_reached_blocks.end());
    }
    // The iterator is moved by hand because erase already returns the next position. Given a block
    // in m_blocks, a filler outside the flow list and a block in the flow list, the filler is
    // dropped and the other two are inserted.
    for (auto it = reached.begin(); it != reached.end();)
    {
        // This test comes before the filler test, so a filler block that is already imported or in
        // the flow list is kept.
        if (m_blocks.count(*it) != 0 || in_flow_list(*it))
            ++it;
        else if (it->get_block_type() == k_filler_block_type)
            it = reached.erase(it);
        else
            return; // a block outside the import: none of the traced ones
    }
    m_blocks.insert(reached.begin(), reached.end());
}

// Follows inputs that have no source in the netlist back through their routing and adds the blocks
// that hold the traversed edges. The finds are gathered in routing_blocks, since m_blocks is being
// iterated meanwhile.
void BSGI_CDB_BLOCK_MAPPER::add_routing_blocks()
{
    BSGI_U2B_PORTMAP_SINGLETON::get_instance().get_port_map_db();
    const DEV_DIE_INFO *die_info = bsgi_get_die_info();
    std::set<BSGI_ICD_BLOCK_INSTANCE> routing_blocks;
    std::vector<uint32_t> chain;
    for (const BSGI_ICD_BLOCK_INSTANCE &block : m_blocks)
    {
        for (int32_t atom_id : m_uid_atom_map.get_atom_ids(block))
        {
            const auto found = m_uid_atom_map.m_atom_map.m_id_node_map.find(atom_id);
            // An id without an atom in the map gives a null pointer, which the next test skips.
            const CDB_ATOM_NODE *atom = found != m_uid_atom_map.m_atom_map.m_id_node_map.end() ? found->second : nullptr;
            if (atom == nullptr || atom->is_io_pad())
                continue;
            for (const CDB_ATOM_ITERM *iterm : atom->iterms())
            {
                // Inputs fed from outside the design's netlist: their chain
                // of routing multiplexers.
                if (!iterm->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED) ||
                    iterm->get_source(CDB_TRAVERSE::FLATTEN) != nullptr)
                    continue;
                for (int64_t entry : bsgi_get_top_level_entries(U2B2_LOGICAL_PORT_FACTORY::create(*iterm)))
                {
                    const int32_t re_gid = BSGI_ICD_INSTANCE_PORT(entry).get_re_gid();
                    if (re_gid == -1)
                        continue;
                    // A failed trace can leave a partial chain in the vector; it is not used, and
                    // the next trace overwrites it.
                    if (!bsgi_trace_re_gid_chain(&chain, die_info, static_cast<uint32_t>(re_gid)))
                        continue;
                    BSGI_ROUTING_PROCESSOR *processor = BSGI_ROUTING_PROCESSOR::get_instance();
                    // The chain runs from the destination back to the source, so element i + 1
                    // drives element i, while update_edge takes the source first. A chain 10, 20,
                    // 30 gives the edges 20 to 10 and 30 to 20. Writing i + 1 on the left avoids
                    // an unsigned wrap for an empty chain.
                    for (size_t i = 0; i + 1 < chain.size(); ++i)
                    {
                        // The processor is shared and its uid belongs to the edge just accepted,
                        // so it must be read before the next update_edge.
                        if (processor->update_edge(chain[i + 1], chain[i]))
                            routing_blocks.insert(BSGI_ICD_BLOCK_INSTANCE(processor->get_uid()));
                    }
                }
            }
        }
    }
    // These blocks are not checked against the flow list. Their uids are recorded as routing below
    // even if the block was already in m_blocks, which differs from add_routing_blocks_of_network.
    m_blocks.insert(routing_blocks.begin(), routing_blocks.end());
    for (const BSGI_ICD_BLOCK_INSTANCE &block : routing_blocks)
        m_routing_uids.insert(block.get_uid());
}

// The CRF ports go before the CRF routing: a block inserted as a port block is then already
// present and is not recorded in m_routing_uids. The FCD network contributes port blocks only.
void BSGI_CDB_BLOCK_MAPPER::add_network_blocks()
{
    add_port_blocks_of_network(DYGR_GRAPH_TYPE_CRF);
    add_routing_blocks_of_network(DYGR_GRAPH_TYPE_CRF);
    add_port_blocks_of_network(DYGR_GRAPH_TYPE_FCD);
}

void BSGI_CDB_BLOCK_MAPPER::add_port_blocks_of_network(int graph_type)
{
    const CDB_RE_NETWORK &network = design_network(graph_type);
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    for (int32_t node : preorder_nodes(network))
    {
        const uint32_t gid = route_info->get_global_id(network.value(node));
        // Nodes inside the network that are no top-level ports name no block to import and are
        // passed over.
        if (!route_info->is_top_level_blc_port(gid))
            continue;
        const BSGI_ICD_BLOCK_INSTANCE block(gid);
        if (m_blocks.count(block) == 0 && in_flow_list(block))
            m_blocks.insert(block);
    }
}

void BSGI_CDB_BLOCK_MAPPER::add_routing_blocks_of_network(int graph_type)
{
    const CDB_RE_NETWORK &network = design_network(graph_type);
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    for (int32_t node : preorder_nodes(network))
    {
        // A node and its parent form one edge, with the parent as the source. A root has no parent
        // and therefore no edge.
        const int32_t parent = network.node(node).parent;
        if (parent == -1)
            continue;
        const uint32_t dest_gid = route_info->get_global_id(network.value(node));
        BSGI_ASSERT(dest_gid != DEV_ILLEGAL_GLOBAL_ID);
        const uint32_t src_gid = route_info->get_global_id(network.value(parent));
        BSGI_ASSERT(src_gid != DEV_ILLEGAL_GLOBAL_ID);
        BSGI_ROUTING_PROCESSOR *processor = BSGI_ROUTING_PROCESSOR::get_instance();
        // An edge that the processor does not accept yields no block, and its uid must not be
        // read.
        if (!processor->update_edge(src_gid, dest_gid))
            continue;
        const BSGI_ICD_BLOCK_INSTANCE block(processor->get_uid());
        // The instance must be present in the configuration database before it can join the set;
        // otherwise the edge is skipped with a warning and the walk goes on.
        if (!block.exists_in_dbcm())
        {
            bsgi_debug_print(MSG_D_LEVEL_2, "WARNING: Routing block %s missing intent instance",
                             block.get_uid().c_str());
            continue;
        }
        // The uid is recorded only together with a new insertion, so blocks that came in through
        // atoms or ports keep their standing.
        if (in_flow_list(block) && m_blocks.count(block) == 0)
        {
            m_blocks.insert(block);
            m_routing_uids.insert(block.get_uid());
        }
    }
}

void bsgi_dump_re_block_mappings()
{
    const BSGI_RE_NETWORK_PROXY &proxy = BSGI_RE_NETWORK_PROXY::get_instance();
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    std::printf("RE_NETWORK_HEADER graph_type gid location uid\n");
    for (int graph_type : {DYGR_GRAPH_TYPE_FCD, DYGR_GRAPH_TYPE_BLC, DYGR_GRAPH_TYPE_CRF})
    {
        const char *name = graph_type_name(graph_type);
        const CDB_RE_NETWORK &network = proxy.get_network(graph_type);
        // Deleted nodes are taken off the size. The number can still exceed the RE_NODE lines that
        // follow, since those cover top-level ports only.
        std::printf("%s size = %d\n", name, static_cast<int>(network.size() - network.deleted_count()));
        const auto node_line = [&](int32_t node) {
            const uint32_t gid = proxy.get_gid(graph_type, node);
            if (!route_info->is_top_level_blc_port(gid))
                return;
            std::printf("RE_NODE: %s %s %s\n", name, route_info->get_gid_text(gid).c_str(),
                        BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)).get_full_name().c_str());
        };
        // Each root, then every node of its tree after its descendants.
        for (int32_t root : network.roots())
        {
            node_line(root);
            const std::vector<int32_t> below = network.postorder(root);
            // The postorder list ends with the root, which is already printed, so the last element
            // is left out. A root R with leaves A and B is listed as A, B, R and printed as R, A,
            // B.
            for (size_t k = 0; k + 1 < below.size(); ++k)
                node_line(below[k]);
        }
    }
    std::fflush(stdout);
}
