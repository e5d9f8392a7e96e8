// The routing pass of routing mode: state and connections, the network
// trace, the run over the atoms and the clean-up of the finished netlist.
#include "bsgi_routing_importer.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "blockgraph/blockgraph.h"
#include "interner/interner.h"
#include "bsgi_atom_importer.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "bsgi_re_network_proxy.h"
#include "bsgi_routing_processor.h"
#include "bsgi_u2b2_portmap.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/routinggraph.h"
#include "siliconutils/siliconutils.h"

namespace
{
// The graph types are held as plain int because the root pairs, the open-tree keys and the walk's
// frames carry them that way.
constexpr int k_graph_blc = DYGR_GRAPH_TYPE_BLC;
constexpr int k_graph_crf = DYGR_GRAPH_TYPE_CRF;
constexpr int k_graph_fcd = DYGR_GRAPH_TYPE_FCD;
// The base family whose routing blocks are traced through the emulator's
// hierarchy ports.
constexpr int k_traced_base_family = 28;
// The family whose timing utility converts boundary ports.
constexpr DEV_FAMILY_ENUM k_boundary_port_family = static_cast<DEV_FAMILY_ENUM>(48);
// Port types of a boundary port's inner terminals.
constexpr int k_port_inner_iterm_type = 20;
constexpr int k_port_inner_oterm_type = 3;
// The index of the first root and the bucket count of a root index.
constexpr size_t k_root_index_buckets = 61;

// The first entry of a port-text list; an empty list fails as a checked
// subscript does.
const std::string &first(const std::vector<std::string> &list)
{
    if (list.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return list.front();
}

// Accepts null so that an error message about a missing port can be built from the very pointer
// that is missing.
std::string port_text(const BSG_PORT *port)
{
    return port != nullptr ? port->debug_str() : std::string("(no port)");
}

// A gid's text for a failed connection: its route element's name.
std::string gid_text(uint32_t gid) { return bsgi_get_route_info()->get_name(gid); }

BSGI_CDB_BLOCK_MAPPER *block_mapper() { return BSGI_CDB_BLOCK_MAPPER::get_instance(); }

// "Enabled" throughout this code means that the block mapper holds the block. Nets end at the
// ports of such blocks; elsewhere they end at atom ports.
bool is_block_enabled(const BSGI_ICD_BLOCK_INSTANCE &block) { return block_mapper()->has_block(block); }

// The block holding the atom; none (an empty uid) for an atom placed on a
// site that is no place block of the device (a routing element, or a site
// the device data does not describe): it lies in no block, so in no enabled
// one.
BSGI_ICD_BLOCK_INSTANCE block_of(const CDB_ATOM_NODE *atom)
{
    const int32_t location = atom->get_location_index();
    const DEV_DIE_INFO *die_info = bsgi_get_die_info();
    const DYGR_DIE_INFO *dygr_die_info = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    // The test for -1 comes first because the location is cast to unsigned afterwards, where -1
    // would become 4294967295. A router site is ruled out before the place-block lookup.
    if (location == -1 || dygr_die_info == nullptr || dygr_die_info->is_router_id(static_cast<uint32_t>(location)) ||
        dygr_die_info->get_place_info()->get_place_block(static_cast<uint32_t>(location)) == nullptr)
        return BSGI_ICD_BLOCK_INSTANCE(std::string());
    return BSGI_ICD_BLOCK_INSTANCE(atom);
}

// True when both atoms lie in one block and the mapper holds it. The empty-uid test matters: two
// atoms outside any block both have an empty uid and would otherwise compare as equal.
bool same_enabled_block(const CDB_ATOM_NODE *a, const CDB_ATOM_NODE *b)
{
    const BSGI_ICD_BLOCK_INSTANCE block_a = block_of(a);
    return !block_a.get_uid().empty() && is_block_enabled(block_a) && block_a.get_uid() == block_of(b).get_uid();
}

// An unplaced atom, at location -1, is no router; testing that first keeps the cast from making a
// huge id of it.
bool passes_router_test(const DYGR_DIE_INFO *dygr_die_info, const CDB_ATOM_NODE *atom)
{
    const int32_t location = atom->get_location_index();
    return location != -1 && dygr_die_info->is_router_id(static_cast<uint32_t>(location));
}

// Asserts the nested routing die info as well, so callers can dereference get_dygr_die_info() on
// the result without a test of their own.
DEV_DIE_INFO *checked_die_info()
{
    DEV_DIE_INFO *die_info = bsgi_get_die_info();
    BSGI_ASSERT(die_info);
    const DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    BSGI_ASSERT(dygr_die_info);
    return die_info;
}

const char *flag(bool on) { return on ? "1" : "0"; }

void check_node_id(const CDB_RE_NETWORK &network, int32_t id)
{
    // The range is tested before is_valid_node_id() is asked about the slot. This rejects -1, ids
    // past the end and free slots, so callers must rule out "no parent" beforehand.
    if (!(id >= 0 && id < network.get_num_node_ids() && network.is_valid_node_id(id)))
        BSGI_INTERNAL_ERROR("id >= 0 && id < network.get_num_node_ids() && network.is_valid_node_id(id)");
}
} // namespace

// ---- edge record

BSGI_ROUTING_EDGE::BSGI_ROUTING_EDGE(uint32_t src_gid, uint32_t dest_gid, bool update)
    : m_src_gid(src_gid), m_dest_gid(dest_gid), m_update(update)
{
    // The destination must be a real gid, while the source may be illegal: a root has nothing
    // before it, and the last edge of a re-gid chain has no source.
    BSGI_ASSERT(m_dest_gid != DEV_ILLEGAL_GLOBAL_ID);
    m_is_top_level = bsgi_get_route_info()->is_top_level_blc_port(m_dest_gid);
    // The enabled state is worked out for top-level ports only, so it is read together with
    // m_is_top_level.
    if (m_is_top_level)
        m_is_enabled = is_block_enabled(BSGI_ICD_BLOCK_INSTANCE(m_dest_gid));
    // Without a source, or with update off, the edge is not looked up as a routing multiplexer:
    // the uid stays unset and both port lists stay empty.
    if (m_src_gid == DEV_ILLEGAL_GLOBAL_ID || !m_update)
        return;
    BSGI_ROUTING_PROCESSOR *processor = BSGI_ROUTING_PROCESSOR::get_instance();
    // update_edge() sets the shared processor to this edge, and the uid and port getters below
    // answer for that edge. All of it is copied into this record here, before another edge changes
    // the processor.
    m_is_routing = processor->update_edge(m_src_gid, m_dest_gid);
    if (!m_is_routing)
        return;
    m_routing_uid = processor->get_uid();
    m_is_enabled_routing = is_block_enabled(BSGI_ICD_BLOCK_INSTANCE(m_routing_uid));
    const std::vector<std::string> outputs = processor->get_mux_output_ports();
    // More than one port is only warned about and the whole list is kept. Many users take just the
    // first entry, so the order the processor gives matters.
    if (outputs.size() > 1)
        std::cout << "WARNING: Number of output ports is " << outputs.size() << " for BLOCK " << m_routing_uid
                  << "\n";
    const std::vector<std::string> inputs = processor->get_mux_input_ports();
    if (inputs.size() > 1)
        std::cout << "WARNING: Number of output ports is " << inputs.size() << " for BLOCK " << m_routing_uid
                  << "\n";
    // Stored as "<uid>:<port>", the form find_port_by_name() looks up: uid "U1" and port "OUT"
    // give "U1:OUT".
    for (const std::string &name : outputs)
        m_output_ports.push_back(m_routing_uid + ":" + name);
    for (const std::string &name : inputs)
        m_input_ports.push_back(m_routing_uid + ":" + name);
}

// ---- state

BSGI_ROUTING_IMPORTER::BSGI_ROUTING_IMPORTER(BSG_NETLIST *netlist, BSG_RECIPE *recipe)
    : m_netlist(netlist), m_recipe(recipe), m_crf_roots(k_root_index_buckets), m_blc_roots(k_root_index_buckets),
      m_fcd_roots(k_root_index_buckets)
{
    m_port_map = std::make_unique<BSGI_RE_GID_PORT_MAP>();
    // The three root indexes are filled before any trace, since every handover from a leaf to
    // other trees goes through them. index_network_roots() fetches the route info itself and so
    // does not need m_route_info, which is set last.
    index_network_roots(k_graph_crf);
    index_network_roots(k_graph_blc);
    index_network_roots(k_graph_fcd);
    m_route_info = bsgi_get_route_info();
}

BSGI_ROUTING_IMPORTER::~BSGI_ROUTING_IMPORTER()
{
    // Unregisters the port map, so that the next importer registers its own.
    m_port_map.reset();
    m_virtual_pin_ports.clear();
}

const CDB_RE_NETWORK &BSGI_ROUTING_IMPORTER::get_network(int graph_type) const
{
    // The type arrives as a plain int, so it is checked before the cast to the enum.
    if (graph_type != k_graph_blc && graph_type != k_graph_crf && graph_type != k_graph_fcd)
        BSGI_INTERNAL_ERROR("unexpected DYGR_GRAPH_TYPE");
    return BSGI_COMPILER_PROXY::get_instance()->get_re_network(static_cast<DYGR_GRAPH_TYPE>(graph_type));
}

BSGI_ROUTING_IMPORTER::ROOT_INDEX &BSGI_ROUTING_IMPORTER::root_index(int graph_type)
{
    switch (graph_type)
    {
    case k_graph_blc:
        return m_blc_roots;
    case k_graph_crf:
        return m_crf_roots;
    case k_graph_fcd:
        return m_fcd_roots;
    default:
        BSGI_INTERNAL_ERROR("unknown DYGR_GRAPH_TYPE");
    }
}

// Maps the gid of each root to its node. The pass runs over the whole network in pre-order, not
// just the roots, so the gid assertion covers every valid node.
void BSGI_ROUTING_IMPORTER::index_network_roots(int graph_type)
{
    const CDB_RE_NETWORK &network = get_network(graph_type);
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    if (network.get_first_root() == -1)
        return;
    for (int32_t node = network.get_first_root(); node != -1; node = bsgi_next_preorder_node(network, node))
    {
        // The pre-order step does not skip free slots, so they are dropped here before their value
        // is read.
        if (!network.is_valid_node_id(node))
            continue;
        const uint32_t dest_gid = route_info->get_global_id(network.value(node));
        BSGI_ASSERT(dest_gid != DEV_ILLEGAL_GLOBAL_ID);
        // A later root on the same gid replaces an earlier one.
        if (network.node(node).parent == -1)
            root_index(graph_type).set(dest_gid, node);
    }
}

// Each network gives at most one root per gid. The pairs hold the node first and the type second,
// so they sort by node index: FCD node 3 comes before CRF node 12. The walk traces the trees in
// that order.
std::set<std::pair<int32_t, int32_t>> BSGI_ROUTING_IMPORTER::get_networks_rooted_at(uint32_t gid) const
{
    std::set<std::pair<int32_t, int32_t>> roots;
    if (const int32_t *node = m_crf_roots.find(gid))
        roots.emplace(*node, k_graph_crf);
    if (const int32_t *node = m_blc_roots.find(gid))
        roots.emplace(*node, k_graph_blc);
    if (const int32_t *node = m_fcd_roots.find(gid))
        roots.emplace(*node, k_graph_fcd);
    return roots;
}

// ---- lookups and imports

BSG_PORT *BSGI_ROUTING_IMPORTER::find_port_by_name(const std::string &port_text) const
{
    // Null when the netlist has no such port; the callers test for it.
    return BSGI_ICD_INSTANCE_PORT(port_text).lookup_bsg_port(*m_netlist);
}

// Gives null for a gid that is no block port. Otherwise a virtual pin's port registered for the
// gid takes precedence over the lookup by block port, so map_virtual_pin_ports() has to run before
// the gids are connected.
BSG_PORT *BSGI_ROUTING_IMPORTER::find_port_of_gid(uint32_t gid) const
{
    if (!bsgi_re_gid_is_block_port(gid))
        return nullptr;
    const auto it = m_virtual_pin_ports.find(gid);
    // The entry is returned even when it is null, as it is when the terminal had no mapped port;
    // there is no fallback to the block port then.
    if (it != m_virtual_pin_ports.end())
        return it->second;
    return BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)).lookup_bsg_port(*m_netlist);
}

BSG_PORT *BSGI_ROUTING_IMPORTER::import_iterm_port(const CDB_ATOM_ITERM *iterm)
{
    if (iterm == nullptr)
        return nullptr;
    // The atom is imported first because the adapter below looks for the port in the netlist that
    // this import fills.
    BSGI_CDB_ATOM_IMPORTER(m_netlist).import_atom(iterm->get_atom(), false);
    // An atom whose type maps no port for the terminal (the port map knows
    // only some atom types) gives no port: the caller's connect operation
    // reports the missing end.
    BSG_PORT *port = BSGI_ATOM_NETLIST_ADAPTER(m_netlist).find_port_of_iterm(iterm, false);
    // The disconnect is queued here, ahead of the net operation that the caller adds afterwards,
    // so the port is taken off its old net first. Each call queues another one.
    if (port != nullptr)
        m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(port));
    return port;
}

// The driving-side twin of import_iterm_port(): it imports the atom, finds the port and queues its
// disconnect before the caller's net.
BSG_PORT *BSGI_ROUTING_IMPORTER::import_oterm_port(const CDB_ATOM_OTERM *oterm)
{
    if (oterm == nullptr)
        return nullptr;
    BSGI_CDB_ATOM_IMPORTER(m_netlist).import_atom(oterm->get_atom(), false);
    // An atom whose type maps no port for the terminal (the port map knows
    // only some atom types) gives no port: the caller's connect operation
    // reports the missing end.
    BSG_PORT *port = BSGI_ATOM_NETLIST_ADAPTER(m_netlist).find_port_of_oterm(oterm, false);
    if (port != nullptr)
        m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(port));
    return port;
}

// Goes from a route element back to the atom output that the port map holds for it, then imports
// that output. Null when the map knows no output there, which callers take as "no driver at this
// gid".
BSG_PORT *BSGI_ROUTING_IMPORTER::import_oterm_port_of_gid(uint32_t gid)
{
    const CDB_ATOM_OTERM *oterm = m_port_map->get_oterm_of_re_gid(gid);
    if (oterm == nullptr)
        return nullptr;
    const BSGI_ICD_INSTANCE_PORT block_port(static_cast<int32_t>(gid));
    (void)block_port;
    return import_oterm_port(oterm);
}

// Gives one entry per atom input on the gid, and an entry is null when the input has no mapped
// port. An empty list therefore means that no input is known at the gid, not that the ports were
// missing.
std::vector<BSG_PORT *> BSGI_ROUTING_IMPORTER::import_iterm_ports_of_gid(uint32_t gid)
{
    std::vector<BSG_PORT *> ports;
    for (const CDB_ATOM_ITERM *iterm : m_port_map->get_iterms_of_re_gid(gid))
    {
        const BSGI_ICD_INSTANCE_PORT block_port(static_cast<int32_t>(gid));
        (void)block_port;
        ports.push_back(import_iterm_port(iterm));
    }
    return ports;
}

// ---- nets

void BSGI_ROUTING_IMPORTER::create_net(BSG_PORT *a, BSG_PORT *b)
{
    // Queues the net without testing the ends. The connect functions below test and report missing
    // ports first, each with the text that it knows for them.
    m_recipe->add_operation(BSG_CREATE_NET_OP({a, b}));
}

// For callers that already hold both ports. A missing end can only be reported as "(no port)"
// here, so the variants that take a name or a gid give better messages.
void BSGI_ROUTING_IMPORTER::connect_ports(BSG_PORT *a, BSG_PORT *b)
{
    if (a == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect source port: %s",
                                        port_text(a).c_str());
    if (b == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect destination port: %s",
                                        port_text(b).c_str());
    create_net(a, b);
}

void BSGI_ROUTING_IMPORTER::connect_port_names(const std::string &a, const std::string &b)
{
    BSG_PORT *source = find_port_by_name(a);
    if (source == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect source port: %s", a.c_str());
    BSG_PORT *dest = find_port_by_name(b);
    if (dest == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect destination port: %s",
                                        b.c_str());
    create_net(source, dest);
}

// "Source" in these messages means the first place in the net operation, not the direction of the
// signal: routing_entry() passes a multiplexer's input as the name and the driving port as b.
void BSGI_ROUTING_IMPORTER::connect_port_name_to_port(const std::string &a, BSG_PORT *b)
{
    if (b == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect destination port: %s",
                                        port_text(b).c_str());
    BSG_PORT *source = find_port_by_name(a);
    if (source == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect source port: %s", a.c_str());
    create_net(source, b);
}

// The gid can be either end of the signal. connect_from_enabled_port() passes a driving port's gid
// with a multiplexer input, connect_to_enabled_port() a driven port's gid with a multiplexer
// output.
void BSGI_ROUTING_IMPORTER::connect_gid_to_port_name(uint32_t gid, const std::string &b)
{
    BSG_PORT *source = find_port_of_gid(gid);
    if (source == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect source port: %s, (GID: %d)",
                                        gid_text(gid).c_str(), static_cast<int>(gid));
    BSG_PORT *dest = find_port_by_name(b);
    if (dest == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to destination port: %s", b.c_str());
    create_net(source, dest);
}

// Joins two block ports known only by gid. Both go through find_port_of_gid(), so a virtual pin's
// port can stand in for either.
void BSGI_ROUTING_IMPORTER::connect_gids(uint32_t gid, uint32_t other_gid)
{
    BSG_PORT *source = find_port_of_gid(gid);
    if (source == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect source port: %s, (GID: %d)",
                                        gid_text(gid).c_str(), static_cast<int>(gid));
    BSG_PORT *dest = find_port_of_gid(other_gid);
    if (dest == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__,
                                        "Failed to connect destination port: %s, (GID: %d)",
                                        gid_text(other_gid).c_str(), static_cast<int>(other_gid));
    create_net(source, dest);
}

// The given port is tested before the gid is looked up, so with both ends missing the message is
// about the destination.
void BSGI_ROUTING_IMPORTER::connect_gid_to_port(uint32_t gid, BSG_PORT *b)
{
    if (b == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect destination port: %s",
                                        port_text(b).c_str());
    BSG_PORT *source = find_port_of_gid(gid);
    if (source == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to connect source port: %s (GID: %d)",
                                        gid_text(gid).c_str(), static_cast<int>(gid));
    create_net(source, b);
}

// ---- network trace

std::vector<std::string> BSGI_ROUTING_IMPORTER::traced_ports(uint32_t first_gid, uint32_t second_gid) const
{
    // Keeps the order of the processor's trace and drops the ports that the netlist does not have.
    // Callers read the result by position, so positions count within this filtered list.
    std::vector<std::string> ports;
    for (const std::string &text : BSGI_ROUTING_PROCESSOR::get_instance()->trace_edge(first_gid, second_gid))
    {
        if (find_port_by_name(text) != nullptr)
            ports.push_back(text);
    }
    return ports;
}

// Gives the port closest to the child's end of the edge: the child multiplexer's output when that
// block is enabled, else the parent's. An empty list throws from first().
std::string BSGI_ROUTING_IMPORTER::get_source_port_name(const BSGI_ROUTING_EDGE &parent,
                                                        const BSGI_ROUTING_EDGE &child) const
{
    if (child.m_is_routing && child.m_is_enabled_routing)
        return first(child.m_output_ports);
    return first(parent.m_output_ports);
}

void BSGI_ROUTING_IMPORTER::trace_networks_rooted_at(uint32_t gid, BSG_PORT *pending)
{
    // The type 0 and node -1 are fillers, since a ROOTS frame reads only the gid and the pending
    // port.
    walk(true, 0, -1, gid, pending);
}

// Starts at one node instead of a gid's roots. The gid is illegal here because a VISIT frame works
// out the node's gid itself.
void BSGI_ROUTING_IMPORTER::trace_from_parent(int graph_type, int32_t node_id, BSG_PORT *pending)
{
    walk(false, graph_type, node_id, DEV_ILLEGAL_GLOBAL_ID, pending);
}

// Depth-first trace over the networks. The pending port is the driver found so far whose net is
// not yet made. Each frame holds its own copy: a node's edge may change it for the node's subtree,
// while the node's siblings still start from what their parent left.
void BSGI_ROUTING_IMPORTER::walk(bool from_roots, int graph_type, int32_t node_id, uint32_t gid, BSG_PORT *pending)
{
    // The walk keeps its own stack: a leaf hands over into the trees rooted
    // at its gid, and trees handing over to each other could nest without
    // end on the program's stack. The frames run in the order the nested
    // calls would.
    struct FRAME
    {
        enum KIND
        {
            ROOTS,      // trace every tree rooted at gid
            VISIT,      // one node and, after it, its children
            NEXT_CHILD, // after a child's subtree: print and go on to its sibling
            CLOSE_TREE, // a tree entered from its root is done
        } kind;
        int graph_type;
        int32_t node;
        uint32_t gid;
        BSG_PORT *pending;
        // Only selects which trace text is printed; it has no effect on the walk.
        bool first;
    };
    std::vector<FRAME> stack;
    if (from_roots)
        stack.push_back({FRAME::ROOTS, 0, -1, gid, pending, false});
    else
        stack.push_back({FRAME::VISIT, graph_type, node_id, gid, pending, false});
    while (!stack.empty())
    {
        // Copied, not referenced, because the frame is popped at once and the pushes below may
        // move the vector's storage.
        const FRAME frame = stack.back();
        stack.pop_back();
        switch (frame.kind)
        {
        case FRAME::ROOTS:
        {
            const std::set<std::pair<int32_t, int32_t>> roots = get_networks_rooted_at(frame.gid);
            // Pushed in reverse so that the trees are traced in set order.
            for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            {
                // Skips a tree that is still open further up the path. If tree A's leaf leads to
                // tree B and B's leaf leads back to A, A is not entered again and the walk ends.
                // The key is type then node, the reverse of the pairs in the root set.
                if (m_open_trees.count({it->second, it->first}) != 0)
                {
                    bsgi_debug_print(MSG_D_LEVEL_2,
                                     "Not tracing network %d from node %d again: it is on the trace path",
                                     it->second, it->first);
                    continue;
                }
                stack.push_back({FRAME::VISIT, it->second, it->first, frame.gid, frame.pending, false});
            }
            break;
        }
        case FRAME::CLOSE_TREE:
            // Leaving the tree takes it off the path, so another leaf can trace it again with its
            // own pending port. The set guards against loops, not against repeated visits.
            m_open_trees.erase({frame.graph_type, frame.node});
            break;
        case FRAME::VISIT:
        {
            const CDB_RE_NETWORK &network = get_network(frame.graph_type);
            std::cout << "Begin of trace from parent -- node_id: " << frame.node << "\n";
            // Checked before the node's links and value are read, as the id may come straight from
            // a caller of trace_from_parent().
            check_node_id(network, frame.node);
            const int32_t parent = network.node(frame.node).parent;
            // Pushed before the child or leaf frames, so it is popped only after the whole
            // subtree, including the trees its leaves hand over to. Only a successful insert
            // pushes it, so a tree is closed by the visit that opened it.
            if (parent == -1 && m_open_trees.insert({frame.graph_type, frame.node}).second)
                stack.push_back({FRAME::CLOSE_TREE, frame.graph_type, frame.node, frame.gid, nullptr, false});
            const uint32_t node_gid = m_route_info->get_global_id(network.value(frame.node));
            BSG_PORT *pending_port = frame.pending;
            std::string name;
            // A root has no edge to handle: its name stays empty and the pending port goes on to
            // its children unchanged.
            if (parent != -1)
            {
                name = bsgi_get_die_info()->get_gid_name(node_gid);
                // Takes pending_port by reference; whatever it leaves there is what the children,
                // or the trees after a leaf, start from.
                trace_edge_of(frame.graph_type, frame.node, parent, node_gid, name, pending_port);
            }
            const int32_t child = network.node(frame.node).first_child;
            if (child == -1)
            {
                std::cout << "node is leaf " << node_gid << " node_str=" << name << "is leaf\n";
                // A leaf goes on into the trees rooted at its gid in all three networks, with the
                // driver found up to here.
                stack.push_back({FRAME::ROOTS, 0, -1, node_gid, pending_port, false});
                break;
            }
            std::cout << "trace\n";
            std::cout << "trace from parent child=" << child << "\n";
            // NEXT_CHILD goes under VISIT so that it runs after the child's subtree. With children
            // 5 and 6: visit 5, then NEXT_CHILD on 5 finds sibling 6 and pushes the same pair for
            // it, then NEXT_CHILD on 6 finds -1 and ends the row.
            stack.push_back({FRAME::NEXT_CHILD, frame.graph_type, child, node_gid, pending_port, true});
            stack.push_back({FRAME::VISIT, frame.graph_type, child, node_gid, pending_port, false});
            break;
        }
        case FRAME::NEXT_CHILD:
        {
            const CDB_RE_NETWORK &network = get_network(frame.graph_type);
            const int32_t sibling = network.node(frame.node).next_sibling;
            if (frame.first)
            {
                std::cout << " end trace from parent child = " << frame.node << "\n";
                std::cout << " next sibling id is " << sibling << "\n";
            }
            else
            {
                std::cout << "end of trace sibling " << frame.node << "\n";
                std::cout << "assign child=sibling_id=" << frame.node << "\n";
            }
            if (sibling == -1)
                break;
            std::cout << "get next sibling " << sibling << "child id=" << frame.node << "\n";
            // The sibling gets frame.pending, the value left by the parent's edge, so nothing
            // found below the previous child leaks into it.
            stack.push_back({FRAME::NEXT_CHILD, frame.graph_type, sibling, frame.gid, frame.pending, false});
            stack.push_back({FRAME::VISIT, frame.graph_type, sibling, frame.gid, frame.pending, false});
            break;
        }
        }
    }
    std::cout << std::flush;
}

// Handles one tree edge in the light of the edge before it. The records cover grandparent to
// parent and parent to node; which ends are top-level ports, and whether their blocks are enabled,
// selects the function that makes nets or moves the pending port. Must not be called for a root.
void BSGI_ROUTING_IMPORTER::trace_edge_of(int graph_type, int32_t node_id, int32_t parent_id, uint32_t gid,
                                          const std::string &name, BSG_PORT *&pending)
{
    const CDB_RE_NETWORK &network = get_network(graph_type);
    check_node_id(network, parent_id);
    std::cout << "- Node_str: " << name << ", Node gid: " << gid << "\n";
    const uint32_t parent_gid = m_route_info->get_global_id(network.value(parent_id));
    const std::string parent_name =
        parent_gid != DEV_ILLEGAL_GLOBAL_ID ? bsgi_get_die_info()->get_gid_name(parent_gid) : std::string();
    std::cout << "- Parent_str: " << parent_name << ", parent gid: " << parent_gid << "\n";
    const int32_t grandparent = network.node(parent_id).parent;
    // Stays illegal when the parent is the root. The parent's record then has no source and cannot
    // count as routing.
    uint32_t grandparent_gid = DEV_ILLEGAL_GLOBAL_ID;
    if (grandparent != -1)
    {
        check_node_id(network, grandparent);
        grandparent_gid = m_route_info->get_global_id(network.value(grandparent));
    }
    std::cout << "- Node GID is: " << gid << ", Parent GID: " << parent_gid << ", Grandparent GID: " << grandparent_gid
              << "\n";

    // Only CRF edges are looked up as routing multiplexers. In the BLC and FCD networks both
    // records therefore have no routing ports.
    const bool update = graph_type == k_graph_crf;
    // Each record copies its data out of the shared routing processor, so building the child's
    // record afterwards does not disturb the parent's.
    const BSGI_ROUTING_EDGE parent_edge(grandparent_gid, parent_gid, update);
    const BSGI_ROUTING_EDGE child_edge(parent_gid, gid, update);
    const BSGI_ROUTING_EDGE &r = parent_edge;
    const BSGI_ROUTING_EDGE &c = child_edge;

    std::cout << "- Node_RE dest GID: " << c.m_dest_gid << ", is_top_level: " << flag(c.m_is_top_level)
              << ", is_enabled: " << flag(c.m_is_enabled) << ", is_routing: " << flag(c.m_is_routing)
              << ", is_enabled_routing: " << flag(c.m_is_enabled_routing) << ", routing UID: " << c.m_routing_uid
              << "\n";
    if (c.m_is_top_level)
        std::cout << "- Node_RE is top level with port: "
                  << BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(c.m_dest_gid)).get_full_name() << "\n";
    if (r.m_is_top_level)
        std::cout << "- Parent_RE is top level with port: "
                  << BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(r.m_dest_gid)).get_full_name() << "\n";
    std::cout << "- Parent_RE dest GID: " << r.m_dest_gid << ", is_top_level: " << flag(r.m_is_top_level)
              << ", is_enabled: " << flag(r.m_is_enabled) << ", is_routing=" << flag(r.m_is_routing)
              << ", is_enabled_routing: " << flag(r.m_is_enabled_routing) << ", routing UID: " << r.m_routing_uid
              << "\n";
    if (pending != nullptr)
        std::cout << "- Has prev_logical_src = " << pending->debug_str() << "\n";
    else
        std::cout << "- No prev_logical_src\n";

    const bool blc = graph_type == k_graph_blc;
    const bool is_leaf = network.node(node_id).first_child == -1;
    const bool parent_is_root = grandparent == -1;
    // Two enabled block ports on one edge are joined directly. The pending port is left alone,
    // because the next edge has this node as its parent and starts from its gid.
    if (c.m_is_top_level && r.m_is_top_level && c.m_is_enabled && r.m_is_enabled && !blc)
    {
        std::cout << "both top level and enabled\n";
        connect_gids(parent_gid, gid);
    }
    else if (r.m_is_top_level && r.m_is_enabled &&
             (!c.m_is_top_level || (c.m_is_top_level && !c.m_is_enabled && !blc)))
    {
        std::cout << "- Src top level and enabled, dest either not top level or not enabled\n";
        connect_from_enabled_port(r, c, pending, is_leaf);
    }
    else if (r.m_is_top_level && r.m_is_enabled)
    {
        // Reached only in the BLC network, for an enabled parent port and a child that is a
        // top-level port as well; other networks have been taken by the two branches above. BLC
        // records hold no routing ports, so the pending port stays as it is.
        routing_cases(r, c, pending);
    }
    else if (c.m_is_top_level && c.m_is_enabled && !blc)
    {
        std::cout << "src is not top level or not enabled, dest is top level and enabled\n";
        connect_to_enabled_port(r, c, pending, parent_is_root);
    }
    else if (r.m_is_top_level || (c.m_is_top_level && !c.m_is_enabled && !blc))
    {
        std::cout << "src is top leve but not enabled or dest is top level but not enabled\n";
        // Here the parent port's block is not enabled, or the child port's is not. The net has to
        // end at atom ports or run on through the pending port.
        connect_through_disabled_port(r, c, pending, parent_is_root, is_leaf);
    }
    else
    {
        // What is left has no top-level parent, and a top-level child only in the BLC network, so
        // just the routing multiplexers matter.
        routing_cases(r, c, pending);
    }
}

// Chooses by which ends are multiplexers. The order counts: two multiplexers are taken first, so
// the second branch sees an enabled parent whose child is not one. If no case fits, the pending
// port passes through unchanged.
void BSGI_ROUTING_IMPORTER::routing_cases(const BSGI_ROUTING_EDGE &r, const BSGI_ROUTING_EDGE &c, BSG_PORT *&pending)
{
    if (r.m_is_routing && c.m_is_routing)
    {
        std::cout << "Parent_RE is routing and node_RE is routing\n";
        connect_routing_to_routing(r, c, pending);
    }
    else if ((r.m_is_top_level && r.m_is_enabled) || (r.m_is_routing && r.m_is_enabled_routing))
    {
        std::cout << "Parent_RE is either enabled top level or enabled routing block\n";
        // The parent's first output becomes the driver for what follows. Without outputs the
        // earlier driver stays.
        if (!r.m_output_ports.empty())
            pending = find_port_by_name(r.m_output_ports.front());
    }
    else if (!r.m_is_top_level && !r.m_is_routing && c.m_is_routing && c.m_is_enabled_routing)
    {
        std::cout << "Parent_RE is not top level and not routing, Node_RE is routing and enabled\n";
        routing_entry(c, pending);
    }
}

// Enters an enabled multiplexer from the pending driver: joins the driver to its input, then makes
// its output the new driver. With no driver nothing happens, and pending stays null.
void BSGI_ROUTING_IMPORTER::routing_entry(const BSGI_ROUTING_EDGE &c, BSG_PORT *&pending)
{
    if (pending == nullptr)
        return;
    std::cout << "create net between prev logical and child\n";
    std::cout << "child input port size" << c.m_input_ports.size() << "\n";
    if (!c.m_input_ports.empty())
    {
        const std::string &input = c.m_input_ports.front();
        if (BSGI_COMPILER_PROXY::get_instance()->get_base_family() == k_traced_base_family)
        {
            // On the traced family the input may lie behind hierarchy ports. If the source gid's
            // own port path is the input, the direct net is right and no trace is needed.
            const std::string path = BSGI_ROUTING_PROCESSOR::get_instance()->get_port_path(c.m_src_gid);
            if (!path.empty() && path == input)
            {
                connect_port_name_to_port(input, pending);
            }
            else
            {
                const std::vector<std::string> traced = traced_ports(c.m_src_gid, c.m_dest_gid);
                // An empty trace, or one that begins at the input itself, means that there are no
                // ports in between, so the driver goes straight to the input.
                if (traced.empty() || traced.front() == input)
                {
                    connect_port_name_to_port(input, pending);
                }
                else
                {
                    std::cout << "CREATE NET BETWEEN: " << pending->debug_str() << " and " << traced.front() << "\n";
                    // The driver is joined to the first traced port and the remaining ports are
                    // joined in pairs. Five ports give nets for 0, for 1 with 2 and for 3 with 4.
                    // With four, port 3 has no partner and the bound i + 1 < size leaves it out.
                    connect_port_name_to_port(traced.front(), pending);
                    for (size_t i = 1; i + 1 < traced.size(); i += 2)
                    {
                        std::cout << "CREATE NET BETWEEN: " << traced[i + 1] << " and " << traced[i] << "\n";
                        connect_port_names(traced[i], traced[i + 1]);
                    }
                }
            }
        }
        else
        {
            connect_port_name_to_port(input, pending);
        }
    }
    std::cout << "node output port size = " << c.m_output_ports.size() << "\n";
    if (!c.m_output_ports.empty())
    {
        std::cout << "assign src to child output\n";
        // The nodes below are fed by the multiplexer's output, not by the driver that entered it.
        pending = find_port_by_name(c.m_output_ports.front());
    }
}

void BSGI_ROUTING_IMPORTER::connect_routing_to_routing(const BSGI_ROUTING_EDGE &r, const BSGI_ROUTING_EDGE &c,
                                                       BSG_PORT *&pending)
{
    // With one output facing one input the pairing is certain. All four combinations of enabled
    // blocks end in the return below; when neither is enabled, the pending driver just passes
    // through.
    if (c.m_input_ports.size() == 1 && r.m_output_ports.size() == 1)
    {
        if (r.m_is_enabled_routing && c.m_is_enabled_routing)
        {
            connect_port_names(r.m_output_ports.front(), c.m_input_ports.front());
            // The child's output is the driver for whatever hangs below it.
            if (!c.m_output_ports.empty())
                pending = find_port_by_name(c.m_output_ports.front());
        }
        else if (r.m_is_enabled_routing)
        {
            // The child's block is not enabled, so no net can end there. The parent's output is
            // carried past it to the next usable port.
            pending = find_port_by_name(r.m_output_ports.front());
        }
        else if (c.m_is_enabled_routing)
        {
            // The parent is not enabled, so the driver carried so far feeds the child. The next
            // edge has this multiplexer as its parent and finds the output in that record.
            if (pending != nullptr)
                connect_port_name_to_port(c.m_input_ports.front(), pending);
            else
                std::cout << "prev logical src is null\n";
        }
        return;
    }
    // Two successive edges can lie in the same multiplexer block, as the equal uids show. No net
    // is needed inside it; the pending driver just moves to its output.
    if (c.m_output_ports.size() == 1 && r.m_input_ports.size() == 1 && r.m_routing_uid == c.m_routing_uid &&
        c.m_is_enabled_routing)
        pending = find_port_by_name(c.m_output_ports.front());
}

// The parent is an enabled block's port and so the driver. It is joined at once if the child
// offers a usable end, else it becomes the pending port for the nodes below.
void BSGI_ROUTING_IMPORTER::connect_from_enabled_port(const BSGI_ROUTING_EDGE &r, const BSGI_ROUTING_EDGE &c,
                                                      BSG_PORT *&pending, bool is_leaf)
{
    if (c.m_is_routing)
    {
        if (c.m_is_enabled_routing)
        {
            // An enabled multiplexer must have an input here: an empty list throws from first()
            // instead of dropping the net.
            connect_gid_to_port_name(r.m_dest_gid, first(c.m_input_ports));
            if (!c.m_output_ports.empty())
                pending = find_port_by_name(c.m_output_ports.front());
        }
        else
        {
            pending = find_port_of_gid(r.m_dest_gid);
        }
        return;
    }
    const BSGI_ICD_INSTANCE_PORT block_port(static_cast<int32_t>(r.m_dest_gid));
    (void)block_port;
    // A leaf port of a block that is not enabled ends at the atoms: every atom input on its gid
    // gets a net from the parent port. If the port map knows none, the code falls through and the
    // driver goes on into the trees rooted at the leaf's gid.
    if (c.m_is_top_level && !c.m_is_enabled && is_leaf)
    {
        const std::vector<BSG_PORT *> ports = import_iterm_ports_of_gid(c.m_dest_gid);
        if (!ports.empty())
        {
            for (BSG_PORT *port : ports)
                connect_gid_to_port(r.m_dest_gid, port);
            return;
        }
    }
    pending = find_port_of_gid(r.m_dest_gid);
}

// The child is an enabled block's port, so a net can end here. The driver is sought in this order:
// an enabled parent multiplexer, the pending port, then the atom output at a root port whose block
// is not enabled.
void BSGI_ROUTING_IMPORTER::connect_to_enabled_port(const BSGI_ROUTING_EDGE &r, const BSGI_ROUTING_EDGE &c,
                                                    BSG_PORT *&pending, bool parent_is_root)
{
    if (r.m_is_routing && r.m_is_enabled_routing)
    {
        if (c.m_is_routing && c.m_is_enabled_routing)
        {
            // Two nets are made when the child edge is itself an enabled multiplexer: the parent's
            // output to its input, and its output to the port.
            if (!c.m_input_ports.empty())
                connect_port_names(first(r.m_output_ports), c.m_input_ports.front());
            connect_gid_to_port_name(c.m_dest_gid, first(c.m_output_ports));
        }
        else if (BSGI_COMPILER_PROXY::get_instance()->get_base_family() == k_traced_base_family &&
                 r.m_output_ports.size() > 1)
        {
            // With several outputs only the one at which the trace to the port begins is joined.
            // For outputs O1 and O2 and a trace that starts at O2, O1 gets no net; an empty trace
            // joins neither.
            for (const std::string &output : r.m_output_ports)
            {
                const std::vector<std::string> traced = traced_ports(r.m_dest_gid, c.m_dest_gid);
                if (!traced.empty() && traced.front() == output)
                    connect_gid_to_port_name(c.m_dest_gid, output);
            }
        }
        else
        {
            connect_gid_to_port_name(c.m_dest_gid, first(r.m_output_ports));
        }
        return;
    }
    if (r.m_is_routing)
    {
        // The parent multiplexer's block is not enabled, so its ports cannot be used. Only a
        // driver carried past it can feed the port.
        if (pending == nullptr)
            return;
        if (c.m_is_routing && c.m_is_enabled_routing)
        {
            if (!c.m_input_ports.empty())
                connect_port_name_to_port(c.m_input_ports.front(), pending);
            connect_gid_to_port_name(c.m_dest_gid, first(c.m_output_ports));
        }
        else
        {
            connect_gid_to_port(c.m_dest_gid, pending);
        }
        return;
    }
    const BSGI_ICD_INSTANCE_PORT block_port(static_cast<int32_t>(c.m_dest_gid));
    (void)block_port;
    BSG_PORT *source = pending;
    // Only a root port may look for an atom output, and only while no driver is pending. The
    // output found also becomes the pending port, so the nodes below share it.
    if (source == nullptr && r.m_is_top_level && !r.m_is_enabled && parent_is_root)
    {
        source = import_oterm_port_of_gid(r.m_dest_gid);
        if (source != nullptr)
            pending = source;
    }
    if (source == nullptr)
        return;
    // An enabled multiplexer on the child edge goes between driver and port: the source feeds its
    // input and its output feeds the port. Otherwise the source is joined to the port directly.
    if (c.m_is_routing && c.m_is_enabled_routing && !c.m_input_ports.empty())
    {
        connect_port_name_to_port(c.m_input_ports.front(), source);
        connect_gid_to_port_name(c.m_dest_gid, first(c.m_output_ports));
    }
    else
    {
        connect_gid_to_port(c.m_dest_gid, source);
    }
}

// At least one end is a port of a block that is not enabled, so atom terminals stand in for it:
// the atom output on the parent's gid as driver, the atom inputs on the child's gid as loads. What
// cannot be joined yet travels on in the pending port.
void BSGI_ROUTING_IMPORTER::connect_through_disabled_port(const BSGI_ROUTING_EDGE &r, const BSGI_ROUTING_EDGE &c,
                                                          BSG_PORT *&pending, bool parent_is_root, bool is_leaf)
{
    if (r.m_is_top_level && c.m_is_top_level)
    {
        // At the first edge of a longer tree the driver is the atom output on the root's gid. It
        // replaces the earlier pending port, and is null when the map knows no output there.
        if (parent_is_root && !is_leaf)
        {
            pending = import_oterm_port_of_gid(r.m_dest_gid);
        }
        else if (!parent_is_root)
        {
            // Between root and leaf there is nothing to join, so only the leaf makes nets, from
            // the driver that the upper edges left.
            if (pending != nullptr && is_leaf)
            {
                for (BSG_PORT *port : import_iterm_ports_of_gid(c.m_dest_gid))
                    connect_ports(pending, port);
            }
        }
        else
        {
            // The tree is a single edge, so driver and loads are both looked up here.
            BSG_PORT *source = import_oterm_port_of_gid(r.m_dest_gid);
            const std::vector<BSG_PORT *> ports = import_iterm_ports_of_gid(c.m_dest_gid);
            if (source == nullptr)
            {
                // Without an atom output at the root, the driver has to come from the tree that
                // handed over to this one. If there are loads and no such driver, connect_ports()
                // reports the missing source.
                for (BSG_PORT *port : ports)
                    connect_ports(pending, port);
            }
            else if (ports.empty())
            {
                // No atom input at the leaf: the driver is kept for the trees rooted at the leaf's
                // gid.
                pending = source;
            }
            else
            {
                // A driving atom port and the atom ports it reaches on one
                // edge of disabled blocks: the signal runs from the one to
                // the others.
                for (BSG_PORT *port : ports)
                    connect_ports(source, port);
            }
        }
        return;
    }
    if (r.m_is_routing && c.m_is_top_level && !c.m_is_enabled)
    {
        const std::vector<BSG_PORT *> ports = import_iterm_ports_of_gid(c.m_dest_gid);
        const bool child_enabled_routing = c.m_is_routing && c.m_is_enabled_routing;
        if (child_enabled_routing)
        {
            // The child's multiplexer gets its input net first, from the parent's output if that
            // block is enabled, else from the pending driver. The atom inputs are then fed from
            // its output.
            if (r.m_is_enabled_routing)
                connect_port_names(first(r.m_output_ports), first(c.m_input_ports));
            else if (pending != nullptr)
                connect_port_name_to_port(first(c.m_input_ports), pending);
        }
        if (!ports.empty())
        {
            // The name is fetched before the cases are told apart, so the port list it comes from
            // must not be empty even when the pending driver is used in the end.
            const std::string name = get_source_port_name(r, c);
            if (child_enabled_routing || r.m_is_enabled_routing)
            {
                for (BSG_PORT *port : ports)
                    connect_port_name_to_port(name, port);
            }
            else if (pending != nullptr)
            {
                // Neither multiplexer is in an enabled block, so the pending driver feeds the atom
                // inputs directly.
                for (BSG_PORT *port : ports)
                    connect_ports(pending, port);
            }
        }
        else if (r.m_is_enabled_routing)
        {
            // No atom input lies on the gid, so the multiplexer's output is carried on as the
            // driver for the trees below.
            pending = find_port_by_name(get_source_port_name(r, c));
        }
        return;
    }
    if (r.m_is_top_level)
    {
        // The child is no top-level port from here on. If it is a multiplexer, the atom output on
        // the parent's gid feeds its input, or is kept as pending when its block is not enabled.
        if (!r.m_is_enabled && c.m_is_routing)
        {
            std::cout << "- Node is top level but not enabled, child is routing block\n";
            BSG_PORT *source = import_oterm_port_of_gid(r.m_dest_gid);
            if (source != nullptr)
            {
                if (c.m_is_enabled_routing)
                {
                    std::cout << "- Create net between " << source->debug_str() << " -> " << first(c.m_input_ports)
                              << "\n";
                    connect_port_name_to_port(first(c.m_input_ports), source);
                }
                else
                {
                    pending = source;
                }
            }
            else if (c.m_is_enabled_routing && pending != nullptr)
            {
                // Without an atom output at the parent, a driver from further up still feeds the
                // multiplexer.
                connect_port_name_to_port(first(c.m_input_ports), pending);
            }
            return;
        }
        BSG_PORT *source = import_oterm_port_of_gid(r.m_dest_gid);
        // An atom output replaces the pending driver only if there is one; otherwise the earlier
        // driver passes through this port.
        if (source != nullptr)
            pending = source;
        return;
    }
    if (c.m_is_top_level)
    {
        // The atom inputs are imported even when no driver is pending, so their atoms are brought
        // in and their disconnects queued in either case.
        const std::vector<BSG_PORT *> ports = import_iterm_ports_of_gid(c.m_dest_gid);
        if (pending != nullptr)
        {
            for (BSG_PORT *port : ports)
                connect_ports(pending, port);
        }
    }
}

// ---- the run

void BSGI_ROUTING_IMPORTER::import_routing()
{
    const CDB_ATOM_NETLIST *atom_netlist = BSGI_COMPILER_PROXY::get_instance()->get_atom_netlist();
    // Comes first because the later steps look ports up by gid, and find_port_of_gid() prefers the
    // virtual pin ports registered here.
    map_virtual_pin_ports(atom_netlist);
    if (bsgi_convert_bp_to_virtual_io())
        convert_boundary_ports(atom_netlist);
    for (const CDB_ATOM_NODE *atom : atom_netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        // I/O pads and pins start no trace of their own. The virtual pins were registered above by
        // gid and are found as ends of other nets.
        if (atom->is_io_pad() || atom->is_pin())
            continue;
        const DEV_DIE_INFO *die_info = checked_die_info();
        const uint32_t location = static_cast<uint32_t>(atom->get_location_index());
        // Atoms on these sites are passed over, except on those that also count as lab sites,
        // which are imported like any other atom.
        if (CUT_DEV_FXPI_UTIL::is_fxpi_gid(die_info, location) && !CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(die_info, location))
            continue;
        import_atom_routing(atom);
    }
    std::cout << std::flush;
}

// Registers, for every connected terminal of a virtual pin, the port under each of its gids. Two
// terminals on one gid leave the later one in the map, and outputs come after inputs within an
// atom.
void BSGI_ROUTING_IMPORTER::map_virtual_pin_ports(const CDB_ATOM_NETLIST *atom_netlist)
{
    const BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    for (const CDB_ATOM_NODE *atom : atom_netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        if (!proxy->is_virtual_pin(atom))
            continue;
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
        {
            if (iterm == nullptr || iterm->get_source(CDB_TRAVERSE::FLATTEN) == nullptr)
                continue;
            for (int32_t gid : BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(iterm))
            {
                // Only a real gid imports the terminal, so one whose gids are all -1 adds nothing
                // to the netlist or the recipe.
                if (gid != -1)
                    m_virtual_pin_ports[static_cast<uint32_t>(gid)] = import_iterm_port(iterm);
            }
        }
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            if (oterm == nullptr || !oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
                continue;
            for (int32_t gid : BSGI_RE_GID_PORT_MAP::get_re_gids_of_oterm(oterm))
            {
                if (gid != -1)
                    m_virtual_pin_ports[static_cast<uint32_t>(gid)] = import_oterm_port(oterm);
            }
        }
    }
}

// Joins the inner side of each boundary port to block ports. Its input terminal is reached through
// the gids of the driving output, its output terminal through the gids of each load.
void BSGI_ROUTING_IMPORTER::convert_boundary_ports(const CDB_ATOM_NETLIST *atom_netlist)
{
    const std::unique_ptr<U2B2_TIMING_UTIL> timing_util = U2B2_TIMING_UTIL::create_util(k_boundary_port_family);
    for (const CDB_ATOM_NODE *atom : atom_netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        if (!atom->is_boundary_port())
            continue;
        if (const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(k_port_inner_iterm_type, 0))
        {
            if (const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN))
            {
                const CDB_ATOM_NODE *source_atom = source->get_atom();
                bsgi_debug_print(MSG_D_LEVEL_2, "Processing oterm %s on atom %s (%d)",
                                 source->get_port_symbol().cname(), source_atom->get_hpath().c_str(),
                                 static_cast<int>(source_atom->get_id()));
                // Imported once, outside the gid loop, so that a single disconnect is queued
                // before all the nets of this port.
                BSG_PORT *port = import_iterm_port(iterm);
                for (int32_t gid : BSGI_RE_GID_PORT_MAP::get_re_gids_of_oterm(source))
                {
                    // A gid of -1 is an error here, while map_virtual_pin_ports() skips it: a
                    // boundary port needs a block port to join.
                    if (static_cast<uint32_t>(gid) == DEV_ILLEGAL_GLOBAL_ID)
                        BSGI_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
                    connect_gid_to_port(static_cast<uint32_t>(gid), port);
                }
            }
        }
        if (const CDB_ATOM_OTERM *oterm = atom->get_output_term_by_type(k_port_inner_oterm_type, 0))
        {
            BSG_PORT *port = import_oterm_port(oterm);
            const U2B2_PORT_MAP_DB *db = BSGI_U2B_PORTMAP_SINGLETON::get_instance().get_port_map_db();
            for (const CDB_ATOM_ITERM *load : oterm->fanout(CDB_TRAVERSE::FLATTEN))
            {
                const CDB_ATOM_NODE *load_atom = load->get_atom();
                bsgi_debug_print(MSG_D_LEVEL_2, "Processing iterm %s on atom %s (%d)",
                                 load->get_port_symbol().cname(), load_atom->get_hpath().c_str(),
                                 static_cast<int>(load_atom->get_id()));
                std::vector<int32_t> gids;
                // Without a port map database the list stays empty and this load gets no net.
                if (db != nullptr)
                {
                    // The timing utility gives port ids, not gids; each is turned into a gid
                    // through the instance port.
                    for (int64_t port_id : timing_util->get_equivalent_port_values(*db, *load))
                        gids.push_back(BSGI_ICD_INSTANCE_PORT(port_id).get_re_gid());
                }
                for (int32_t gid : gids)
                {
                    if (static_cast<uint32_t>(gid) == DEV_ILLEGAL_GLOBAL_ID)
                        BSGI_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
                    connect_gid_to_port(static_cast<uint32_t>(gid), port);
                }
            }
        }
    }
}

// Works in two parts. Each output in use gets direct nets for the loads without a route element
// and is then traced through the networks; after that, connected inputs without a source are
// followed backwards along their multiplexer chains.
void BSGI_ROUTING_IMPORTER::import_atom_routing(const CDB_ATOM_NODE *atom)
{
    // Boundary ports are left to convert_boundary_ports(), and other atoms skip them as loads
    // below for the same reason.
    if (atom->is_boundary_port())
        return;
    const DEV_DIE_INFO *die_info = checked_die_info();
    const DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    const bool atom_is_router = passes_router_test(dygr_die_info, atom);
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (oterm == nullptr || !oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            continue;
        for (int32_t re_gid : BSGI_RE_GID_PORT_MAP::get_re_gids_of_oterm(oterm))
        {
            const uint32_t gid = static_cast<uint32_t>(re_gid);
            if (gid == DEV_ILLEGAL_GLOBAL_ID)
            {
                // No route element: the first load only, joined directly when
                // neither end lies in an enabled block.
                const CDB_ATOM_ITERM *load = oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN);
                const CDB_ATOM_NODE *dest = load != nullptr ? load->get_atom() : nullptr;
                if (dest == nullptr || dest->is_io_pad() || dest->is_boundary_port())
                    continue;
                const bool dest_is_router = passes_router_test(dygr_die_info, dest);
                // A connection inside one enabled block needs no net out here. The test does not
                // apply when either end is a router, whose site is no place block.
                if (!atom_is_router && !dest_is_router && same_enabled_block(atom, dest))
                    continue;
                for (int32_t entry : BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(load))
                {
                    // Only the test for entry 0 depends on the entry. For entries 0 and 77 the
                    // first is skipped, the second makes the net, and the break keeps it to one
                    // net per output gid.
                    if (is_block_enabled(block_of(atom)) || is_block_enabled(block_of(dest)) || entry == 0)
                        continue;
                    BSG_PORT *source = import_oterm_port(oterm);
                    BSG_PORT *sink = import_iterm_port(load);
                    // A missing port drops the net quietly here, whereas connect_ports() would
                    // report it as an error.
                    if (source != nullptr && sink != nullptr)
                        connect_ports(source, sink);
                    break;
                }
                continue;
            }
            for (const CDB_ATOM_ITERM *load : oterm->fanout(CDB_TRAVERSE::FLATTEN))
            {
                BSGI_ASSERT(load != nullptr);
                const CDB_ATOM_NODE *dest = load->get_atom();
                BSGI_ASSERT(dest != nullptr);
                if (dest->is_io_pad() || dest->is_boundary_port())
                    continue;
                if (atom_is_router || passes_router_test(dygr_die_info, dest) || same_enabled_block(atom, dest))
                    continue;
                const bool src_enabled = is_block_enabled(block_of(atom));
                const bool dst_enabled = is_block_enabled(block_of(dest));
                const std::vector<int32_t> load_gids = BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(load);
                // Only a load with a gid of -1 is joined directly, since the trace cannot reach it
                // by gid. Loads with real gids, and loads in enabled blocks, are left to the
                // trace.
                if (dst_enabled || std::find(load_gids.begin(), load_gids.end(), -1) == load_gids.end())
                    continue;
                if (src_enabled)
                {
                    // The driving block is enabled, so the net starts at its block port on this
                    // gid, not at the atom inside it.
                    if (BSG_PORT *sink = import_iterm_port(load))
                        connect_gid_to_port(gid, sink);
                }
                else
                {
                    BSG_PORT *source = import_oterm_port(oterm);
                    BSG_PORT *sink = import_iterm_port(load);
                    if (source != nullptr && sink != nullptr)
                        connect_ports(source, sink);
                }
            }
            // Runs once for every route element of the output and starts without a driver; the
            // first edge finds one, as a block port or as the atom output on the root's gid.
            trace_networks_rooted_at(gid, nullptr);
        }
    }
    // Inputs fed from outside the design's netlist: their chains of routing
    // multiplexers back to the driving block.
    std::vector<uint32_t> chain;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        // The flag says that the input is connected although the netlist shows no source for it;
        // other inputs are already covered from their drivers' side.
        if (iterm == nullptr || !iterm->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED) ||
            iterm->get_source(CDB_TRAVERSE::FLATTEN) != nullptr)
            continue;
        for (int32_t re_gid : BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(iterm))
        {
            if (re_gid == -1)
                continue;
            // The vector is shared by all the inputs, so it is emptied before each trace.
            chain.clear();
            if (!bsgi_trace_re_gid_chain(&chain, die_info, static_cast<uint32_t>(re_gid)))
                continue;
            // The end mark doubles as the illegal source of the last edge, and
            // import_re_gid_chain() insists on it.
            chain.push_back(DEV_ILLEGAL_GLOBAL_ID);
            import_re_gid_chain(chain);
        }
    }
}

// Follows a chain from the load back to its driver, so the pending port is the driven end here,
// the reverse of its role in the trace. For 10, 20, 30 and the end mark the edges are 20 to 10, 30
// to 20 and "no source" to 30.
void BSGI_ROUTING_IMPORTER::import_re_gid_chain(const std::vector<uint32_t> &re_gids)
{
    if (!(!re_gids.empty() && re_gids.back() == DEV_ILLEGAL_GLOBAL_ID))
        BSGI_INTERNAL_ERROR("!re_gids.empty() && re_gids.back() == DEV_ILLEGAL_GLOBAL_ID");
    BSG_PORT *pending = nullptr;
    // The bound i + 1 < size keeps the end mark from being used as a destination; a chain of the
    // mark alone makes no edge.
    for (size_t i = 0; i + 1 < re_gids.size(); ++i)
    {
        const BSGI_ROUTING_EDGE edge(re_gids[i + 1], re_gids[i], true);
        if (edge.m_is_top_level && edge.m_is_enabled)
        {
            // The first enabled block port met is the load and waits for its driver. The next one
            // drives it, which makes the net and clears the pending port.
            if (pending == nullptr)
            {
                pending = find_port_of_gid(edge.m_dest_gid);
            }
            else
            {
                connect_gid_to_port(edge.m_dest_gid, pending);
                pending = nullptr;
            }
        }
        // Not an else: one edge can be an enabled block port and an enabled multiplexer at once,
        // and then the port just stored is driven by this multiplexer's output.
        if (edge.m_is_routing && edge.m_is_enabled_routing)
        {
            if (pending != nullptr && !edge.m_output_ports.empty())
            {
                for (const std::string &output : edge.m_output_ports)
                    connect_port_name_to_port(output, pending);
                pending = nullptr;
            }
            // The search can go on only through a single input, which becomes the next port to be
            // driven. With several inputs, or none, the pending port is not moved.
            if (edge.m_input_ports.size() == 1)
                pending = find_port_by_name(edge.m_input_ports.front());
        }
    }
}

// ---- clean-up

void bsgi_routing_cleanup_netlist(BSG_NETLIST *netlist)
{
    // Marks every port that claims a connection but has no net as unconnected. Nets come from the
    // recipe's operations, so this is for a netlist to which they have been applied; before that,
    // ports still waiting for their net would be marked too.
    for (BSG_NODE *node : netlist->get_nodes())
    {
        for (BSG_PORT *port : node->get_ports())
        {
            if (port->get_net() == nullptr && port->get_connection_type() == BSG_PORT::CONNECTED)
                port->set_connection_type(BSG_PORT::UNCONNECTED);
        }
    }
}
