// The route-element network index, node children across networks and the
// FCD trace from a block port.
#include "bsgi_re_network_proxy.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_msg.h"
#include "partcatalog/partcatalog.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "templatekit/templatekit.h"

namespace
{
// The gid tables are made for this many entries and grow from there.
constexpr uint32_t k_gid_table_entries = 60;

// Guards the creation and removal of s_proxy, not the use of the object. A reference from
// get_instance is dangling once reset_instance has run, so it must not be kept across a reset.
std::mutex s_proxy_mutex;
std::unique_ptr<BSGI_RE_NETWORK_PROXY> s_proxy;

// An internal error "route_info" when the die has no routing graph.
const DYGR_ROUTE_INFO &route_info() { return *bsgi_get_route_info(); }

// A node without a parent is a root and one without children is a leaf; a node standing alone is
// both.
bool is_endpoint(const CDB_RE_NETWORK::NODE &n) { return n.parent == -1 || n.first_child == -1; }

void check_graph_type(int32_t graph_type)
{
    if (graph_type != DYGR_GRAPH_TYPE_BLC && graph_type != DYGR_GRAPH_TYPE_CRF && graph_type != DYGR_GRAPH_TYPE_FCD)
        BSGI_INTERNAL_ERROR("unexpected DYGR_GRAPH_TYPE!");
}

} // namespace

// Goes to the first child if there is one, otherwise climbs until a node on the way up has a next
// sibling. With root 0, children 1 and 4, and 2 below 1, the order is 0, 1, 2, 4. A root's next
// sibling continues the walk in the next tree, and -1 ends it.
int32_t bsgi_next_preorder_node(const CDB_RE_NETWORK &network, int32_t i)
{
    const CDB_RE_NETWORK::NODE &n = network.node(i);
    if (n.first_child != -1)
        return n.first_child;
    for (int32_t k = i; k != -1; k = network.node(k).parent)
    {
        if (network.node(k).next_sibling != -1)
            return network.node(k).next_sibling;
    }
    return -1;
}

namespace
{
// The graph types a leaf goes on into, in the order they are tried.
constexpr int32_t k_continue_order[] = {DYGR_GRAPH_TYPE_BLC, DYGR_GRAPH_TYPE_FCD, DYGR_GRAPH_TYPE_CRF};
} // namespace

// ---- the index

BSGI_RE_NETWORK_PROXY &BSGI_RE_NETWORK_PROXY::get_instance()
{
    std::lock_guard<std::mutex> lock(s_proxy_mutex);
    if (!s_proxy)
        s_proxy.reset(new BSGI_RE_NETWORK_PROXY());
    return *s_proxy;
}

void BSGI_RE_NETWORK_PROXY::reset_instance()
{
    std::lock_guard<std::mutex> lock(s_proxy_mutex);
    s_proxy.reset();
}

// The steps build on each other: the network pointers first, then the node id indexes and the gid
// tables made from them. The networks stay with the compiler proxy and are only pointed to, so
// they must outlive this object.
BSGI_RE_NETWORK_PROXY::BSGI_RE_NETWORK_PROXY()
    : m_crf_gid_table(ktl_hash_lite_get_next_prime(k_gid_table_entries)),
      m_blc_gid_table(ktl_hash_lite_get_next_prime(k_gid_table_entries)),
      m_fcd_gid_table(ktl_hash_lite_get_next_prime(k_gid_table_entries))
{
    GEN_PROFILER profiler("BSGI", "BSGI_RE_NETWORK_PROXY()");
    const BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    for (int32_t t : {DYGR_GRAPH_TYPE_CRF, DYGR_GRAPH_TYPE_FCD, DYGR_GRAPH_TYPE_BLC})
        m_networks[t] = &proxy->get_re_network(static_cast<DYGR_GRAPH_TYPE>(t));

    // emplace leaves an existing key alone, so for a repeated node id the first entry wins. That
    // is why the two passes cannot be swapped or joined: if interior node 2 and leaf 5 carry the
    // same id, the index must answer 5.
    const auto build_index = [](const CDB_RE_NETWORK &network) {
        auto index = std::make_unique<NODE_ID_INDEX>();
        // Roots and leaves first, lowest index first; an interior node only
        // answers for a node id that no root or leaf carries.
        for (int32_t i = 0; i < network.get_num_node_ids(); ++i)
        {
            if (network.is_valid_node_id(i) && is_endpoint(network.node(i)))
                index->emplace(network.value(i), i);
        }
        for (int32_t i = 0; i < network.get_num_node_ids(); ++i)
        {
            if (network.is_valid_node_id(i) && !is_endpoint(network.node(i)))
                index->emplace(network.value(i), i);
        }
        return index;
    };
    m_crf_node_index = build_index(*m_networks[DYGR_GRAPH_TYPE_CRF]);
    m_fcd_node_index = build_index(*m_networks[DYGR_GRAPH_TYPE_FCD]);
    m_blc_node_index = build_index(*m_networks[DYGR_GRAPH_TYPE_BLC]);

    const DYGR_ROUTE_INFO &info = route_info();
    const auto fill_table = [&info](const CDB_RE_NETWORK &network, BSGI_RE_GID_TABLE &table) {
        // Follows the tree links, unlike build_index, which counts through all indexes. Every
        // valid node it meets must have a legal global id, interior ones included, but only roots
        // and leaves enter the table.
        for (int32_t i = network.get_first_root(); i != -1; i = bsgi_next_preorder_node(network, i))
        {
            if (!network.is_valid_node_id(i))
                continue;
            const uint32_t dest_gid = info.get_global_id(network.value(i));
            if (dest_gid == DEV_ILLEGAL_GLOBAL_ID)
                BSGI_INTERNAL_ERROR("dest_gid != DEV_ILLEGAL_GLOBAL_ID");
            if (is_endpoint(network.node(i)))
                table.set(dest_gid, i);
        }
    };
    fill_table(*m_networks[DYGR_GRAPH_TYPE_CRF], m_crf_gid_table);
    fill_table(*m_networks[DYGR_GRAPH_TYPE_FCD], m_fcd_gid_table);
    fill_table(*m_networks[DYGR_GRAPH_TYPE_BLC], m_blc_gid_table);
}

BSGI_RE_NETWORK_PROXY::~BSGI_RE_NETWORK_PROXY()
{
    m_crf_gid_table.clear();
    m_blc_gid_table.clear();
    m_fcd_gid_table.clear();
}

const BSGI_RE_NETWORK_PROXY::NODE_ID_INDEX &BSGI_RE_NETWORK_PROXY::node_id_index(int32_t graph_type) const
{
    // Any other type ends the process here, so the default case below stands for FCD alone.
    check_graph_type(graph_type);
    switch (graph_type)
    {
    case DYGR_GRAPH_TYPE_BLC:
        return *m_blc_node_index;
    case DYGR_GRAPH_TYPE_CRF:
        return *m_crf_node_index;
    default:
        return *m_fcd_node_index;
    }
}

const BSGI_RE_GID_TABLE &BSGI_RE_NETWORK_PROXY::get_gid_table(int32_t graph_type) const
{
    check_graph_type(graph_type);
    switch (graph_type)
    {
    case DYGR_GRAPH_TYPE_BLC:
        return m_blc_gid_table;
    case DYGR_GRAPH_TYPE_CRF:
        return m_crf_gid_table;
    default:
        return m_fcd_gid_table;
    }
}

const CDB_RE_NETWORK &BSGI_RE_NETWORK_PROXY::get_network(int32_t graph_type) const
{
    check_graph_type(graph_type);
    return *m_networks[graph_type];
}

// Looks for the gid's node id in the index first and falls back to the gid table when the index
// has no entry. The result is a node index within the network of that graph type, or -1 when
// neither knows the gid.
int32_t BSGI_RE_NETWORK_PROXY::find_node(int32_t graph_type, uint32_t gid) const
{
    const int node_id = route_info().get_node_id(gid);
    const NODE_ID_INDEX &index = node_id_index(graph_type);
    const auto it = index.find(node_id);
    if (it != index.end())
        return it->second;
    const int32_t *entry = get_gid_table(graph_type).find(gid);
    if (entry != nullptr && *entry != -1)
        return *entry;
    return -1;
}

bool BSGI_RE_NETWORK_PROXY::has_node(int32_t graph_type, uint32_t gid) const { return find_node(graph_type, gid) != -1; }

uint32_t BSGI_RE_NETWORK_PROXY::get_gid(int32_t graph_type, int32_t node_index) const
{
    const CDB_RE_NETWORK &network = get_network(graph_type);
    // An invalid index must be stopped here, since its value would be turned into a global id
    // below.
    BSGI_ASSERT(network.is_valid_node_id(node_index));
    return route_info().get_global_id(network.value(node_index));
}

// ---- free functions

void bsgi_get_port_network_nodes(BSGI_ICD_INSTANCE_PORT port, std::vector<BSGI_RE_NETWORK_NODE> &nodes)
{
    // The caller's vector is emptied first. It then receives at most one node per network, in the
    // order BLC, FCD, CRF, and stays empty if no network knows the port's gid.
    nodes.clear();
    const BSGI_RE_NETWORK_PROXY &proxy = BSGI_RE_NETWORK_PROXY::get_instance();
    const uint32_t gid = static_cast<uint32_t>(port.get_re_gid());
    for (int32_t t : k_continue_order)
    {
        const int32_t i = proxy.find_node(t, gid);
        if (i != -1)
            nodes.emplace_back(t, i);
    }
}

uint32_t bsgi_get_network_node_gid(BSGI_RE_NETWORK_NODE node)
{
    if (!node.is_valid())
        BSGI_INTERNAL_ERROR("is_valid()");
    return BSGI_RE_NETWORK_PROXY::get_instance().get_gid(node.m_graph_type, node.m_node_index);
}

// Lists the direct children of a node. A leaf has none of its own, so its gid is looked up in the
// other two networks and the children found there are listed instead. If the gid is a leaf there
// as well, the search goes on from that leaf in the same way.
void bsgi_get_network_node_children(BSGI_RE_NETWORK_NODE node, std::vector<BSGI_RE_NETWORK_NODE> &children)
{
    if (!node.is_valid())
        BSGI_INTERNAL_ERROR("src.is_valid()");
    children.clear();
    const BSGI_RE_NETWORK_PROXY &proxy = BSGI_RE_NETWORK_PROXY::get_instance();
    // Nodes whose children are still to be listed, next on top. A leaf puts
    // its gid's nodes of the other networks in its place, in their order.
    std::vector<BSGI_RE_NETWORK_NODE> pending{node};
    // Gids already carried over to other networks. Without this set, a gid that is a leaf in two
    // networks would send the loop back and forth between them for ever.
    std::unordered_set<uint32_t> continued;
    std::vector<BSGI_RE_NETWORK_NODE> others;
    while (!pending.empty())
    {
        const BSGI_RE_NETWORK_NODE n = pending.back();
        pending.pop_back();
        const CDB_RE_NETWORK &network = proxy.get_network(n.m_graph_type);
        const int32_t first = network.node(n.m_node_index).first_child;
        if (first != -1)
        {
            for (int32_t k = first; k != -1; k = network.node(k).next_sibling)
            {
                // Children with an invalid node id are left out, because get_gid would fail on
                // them later.
                if (network.is_valid_node_id(k))
                    children.emplace_back(n.m_graph_type, k);
            }
            continue;
        }
        const uint32_t gid = proxy.get_gid(n.m_graph_type, n.m_node_index);
        if (!continued.insert(gid).second)
            continue;
        others.clear();
        for (int32_t u : k_continue_order)
        {
            if (u == n.m_graph_type)
                continue;
            const int32_t j = proxy.find_node(u, gid);
            if (j != -1)
                others.emplace_back(u, j);
        }
        // Added in reverse, because the stack is read from its end: with FCD and CRF found, FCD
        // has to lie on top to be handled first.
        pending.insert(pending.end(), others.rbegin(), others.rend());
    }
}

BSGI_ICD_BLOCK_INSTANCE bsgi_get_port_block_instance(const BSGI_ICD_INSTANCE_PORT &port)
{
    return BSGI_ICD_BLOCK_INSTANCE(port.m_block_name);
}

// ---- the FCD trace

namespace
{
bool mapper_holds(const BSGI_ICD_BLOCK_INSTANCE &block)
{
    // Without a block mapper no block counts as mapped.
    return BSGI_CDB_BLOCK_MAPPER::has_instance() && BSGI_CDB_BLOCK_MAPPER::get_instance()->has_block(block);
}
} // namespace

// The whole trace runs in the constructor, and the result sets are complete when it returns. The
// start block's own mapping state begins the chain of mapped blocks.
BSGI_FCD_RE_NETWORK_TRACER::BSGI_FCD_RE_NETWORK_TRACER(const BSGI_ICD_INSTANCE_PORT &port)
{
    const bool mapped = mapper_holds(bsgi_get_port_block_instance(port));
    visit(static_cast<uint32_t>(port.get_re_gid()), true, mapped);
}

BSGI_FCD_RE_NETWORK_TRACER::~BSGI_FCD_RE_NETWORK_TRACER() = default;

// Collects the blocks and gids reachable from the start port. The start port is followed through
// FCD only; ports reached from it are followed through BLC first and then FCD.
void BSGI_FCD_RE_NETWORK_TRACER::visit(uint32_t start_gid, bool start_first, bool start_mapped)
{
    const DYGR_ROUTE_INFO &info = route_info();
    const BSGI_RE_NETWORK_PROXY &proxy = BSGI_RE_NETWORK_PROXY::get_instance();
    // Visits still to make, next on top: each visit puts the ports it leads
    // to in its place, in visiting order, so the order is that of a
    // depth-first walk whatever the depth.
    std::vector<VISIT> stack{{start_gid, start_first, start_mapped}};
    std::vector<uint32_t> next;
    while (!stack.empty())
    {
        const VISIT v = stack.back();
        stack.pop_back();
        // Ports that are not top-level are dropped without a trace. The set lets each gid through
        // once, which ends the walk on loops; the first visit also fixes the mapped state used for
        // that gid.
        if (!info.is_top_level_blc_port(v.gid) || !m_visited_gids.insert(v.gid).second)
            continue;
        const BSGI_ICD_BLOCK_INSTANCE block(v.gid);
        m_reached_blocks.insert(block);
        bool mapped = v.mapped;
        // Mapped holds only along an unbroken chain from the start. If A and C are mapped and B
        // between them is not, C reached through B counts as reached but not as mapped.
        if (mapped && mapper_holds(block))
            m_mapped_blocks.insert(block);
        else
            mapped = false;
        next.clear();
        if (!v.first)
            walk(v.gid, DYGR_GRAPH_TYPE_BLC, next);
        walk(v.gid, DYGR_GRAPH_TYPE_FCD, next);
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            stack.push_back({*it, false, mapped});
        // Membership in the FCD and CRF networks is noted for each visited port, whether or not a
        // walk led on from it. The CRF network is not walked.
        if (proxy.find_node(DYGR_GRAPH_TYPE_FCD, v.gid) != -1)
            m_fcd_gids.insert(v.gid);
        if (proxy.find_node(DYGR_GRAPH_TYPE_CRF, v.gid) != -1)
            m_crf_gids.insert(v.gid);
    }
}

// Picks the direction by the node's place in its tree: a root leads down to its leaves, a leaf up
// to its root. A gid that the network does not know adds nothing. The root test comes first, so a
// node standing alone goes to walk_down and also adds nothing.
void BSGI_FCD_RE_NETWORK_TRACER::walk(uint32_t gid, int32_t graph_type, std::vector<uint32_t> &next) const
{
    const int32_t i = BSGI_RE_NETWORK_PROXY::get_instance().find_node(graph_type, gid);
    if (i == -1)
        return;
    const CDB_RE_NETWORK::NODE &n = BSGI_RE_NETWORK_PROXY::get_instance().get_network(graph_type).node(i);
    if (n.parent == -1)
        walk_down(i, graph_type, next);
    else if (n.first_child == -1)
        walk_up(i, graph_type, next);
    // An interior node is not followed: every path enters at an end.
}

void BSGI_FCD_RE_NETWORK_TRACER::walk_down(int32_t node_index, int32_t graph_type, std::vector<uint32_t> &next) const
{
    const BSGI_RE_NETWORK_PROXY &proxy = BSGI_RE_NETWORK_PROXY::get_instance();
    const CDB_RE_NETWORK &network = proxy.get_network(graph_type);
    // The leaves below the node in pre-order.
    std::vector<int32_t> stack;
    // Puts a node's valid children on the stack and reverses just that new part. Children 4, 7, 9
    // end up as 9, 7, 4, so 4 is taken first and its whole subtree is finished before 7. An
    // invalid child is skipped together with everything below it.
    const auto push_children = [&](int32_t parent) {
        const size_t mark = stack.size();
        for (int32_t k = network.node(parent).first_child; k != -1; k = network.node(k).next_sibling)
        {
            if (network.is_valid_node_id(k))
                stack.push_back(k);
        }
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    };
    push_children(node_index);
    while (!stack.empty())
    {
        const int32_t k = stack.back();
        stack.pop_back();
        // Only leaves are handed on; interior nodes are replaced by their children.
        if (network.node(k).first_child == -1)
            next.push_back(proxy.get_gid(graph_type, k));
        else
            push_children(k);
    }
}

// Hands on the root alone. When visit then takes up the root's gid, walk goes down from there to
// the other leaves, and the leaf it came from is stopped by the set of visited gids.
void BSGI_FCD_RE_NETWORK_TRACER::walk_up(int32_t node_index, int32_t graph_type, std::vector<uint32_t> &next) const
{
    const BSGI_RE_NETWORK_PROXY &proxy = BSGI_RE_NETWORK_PROXY::get_instance();
    next.push_back(proxy.get_gid(graph_type, proxy.get_network(graph_type).root_of(node_index)));
}
