// Port-map recipes: atom terminals onto block ports.
#include "bsgi_u2b2_portmap.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <unordered_set>

#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_msg.h"
#include "bsgi_pad_port_map.h"
#include "bsgi_re_network_proxy.h"
#include "netlistcore/netlistcore.h"
#include "pathkit/pathkit.h"
#include "portmapstore/u2b2_timing_util.h"

namespace
{
// Turns the atoms of a block into recipe operations that place their terminals on the ports of the
// block node. Each terminal becomes a logical port whose top-level entries come from the port-map
// database, and the number of block ends found for it selects a simple map, a pad map, a
// disconnect or, for outputs, a split by fan-out. Pairs mapped directly are also recorded in the
// logical/physical map, so an instance of that map must exist before map_atom meets such a
// terminal. A separate index, built over the whole atom netlist, leads from route-element gids
// back to atom terminals.
constexpr const char *k_dump_file = "u2b2_top_level_port_map.txt";

// Covers only the creation and the release of the holder. The lock ends when get_instance returns,
// so a reference obtained earlier must not be used after reset_instance.
std::mutex s_holder_mutex;
std::unique_ptr<BSGI_U2B_PORTMAP_SINGLETON> s_holder;

// A connected input terminal: one with a driver.
bool is_connected_iterm(const CDB_ATOM_ITERM *iterm)
{
    // A null terminal counts as unconnected, so the loops over iterms() pass each element in
    // without a check of their own.
    return iterm != nullptr && iterm->get_source(CDB_TRAVERSE::FLATTEN) != nullptr;
}

bool has_fanout(const CDB_ATOM_OTERM *oterm) { return oterm != nullptr && oterm->has_fanout(CDB_TRAVERSE::FLATTEN); }

// The block node's port of a block port; a port the node lacks is the
// import's own fault (the node is made from the same block description).
BSG_PORT *block_port_of(const BSGI_ICD_INSTANCE_PORT &port, const BSG_NODE *block_node)
{
    BSG_PORT *found = port.lookup_bsg_port(*block_node->get_netlist());
    if (found == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Block port %s is not a port of node %s",
                                        port.get_full_name().c_str(), block_node->get_name().c_str());
    return found;
}

BSG_PORT *atom_port_of_iterm(const BSGI_ATOM_NETLIST_ADAPTER &adapter, const CDB_ATOM_ITERM *iterm)
{
    // The port is looked up in the netlist the adapter was built on, and a terminal without one
    // there stops at the assertion.
    BSG_PORT *port = adapter.find_port_of_iterm(iterm);
    BSGI_ASSERT(port != NULL);
    return port;
}

BSG_PORT *atom_port_of_oterm(const BSGI_ATOM_NETLIST_ADAPTER &adapter, const CDB_ATOM_OTERM *oterm)
{
    BSG_PORT *port = adapter.find_port_of_oterm(oterm);
    BSGI_ASSERT(port != NULL);
    return port;
}
} // namespace

// ---- the database

BSGI_U2B_PORTMAP_SINGLETON &BSGI_U2B_PORTMAP_SINGLETON::get_instance()
{
    std::lock_guard<std::mutex> lock(s_holder_mutex);
    // The first caller creates the object under the lock, so two threads cannot both build one. It
    // uses new because make_unique could not reach the private constructor.
    if (!s_holder)
        s_holder.reset(new BSGI_U2B_PORTMAP_SINGLETON());
    return *s_holder;
}

void BSGI_U2B_PORTMAP_SINGLETON::reset_instance()
{
    std::lock_guard<std::mutex> lock(s_holder_mutex);
    // The stored database goes with its owner, so pointers to it end here. The next get_instance
    // starts with an empty m_stored_db and reads again when needed.
    s_holder.reset();
}

BSGI_U2B_PORTMAP_SINGLETON::BSGI_U2B_PORTMAP_SINGLETON()
{
    BSGI_HACK_WARNING_ONCE("Load a proper bundle and make people use it");
}

BSGI_U2B_PORTMAP_SINGLETON::~BSGI_U2B_PORTMAP_SINGLETON() = default;

U2B2_PORT_MAP_DB *BSGI_U2B_PORTMAP_SINGLETON::get_port_map_db()
{
    // The bundle is asked each time: a database taken once would outlive a
    // bundle that is replaced.
    if (const DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle())
    {
        // A bundle that has no port map of its own falls through to the stored database, just as a
        // missing bundle does.
        if (U2B2_PORT_MAP_DB *db = bundle->get_port_map_db())
            return db;
    }
    // Once read, the stored database stays in memory even while a later bundle takes precedence
    // over it.
    if (!m_stored_db)
        m_stored_db = u2b2_read_port_map_from_pdb();
    U2B2_PORT_MAP_DB *m_port_map_db = m_stored_db.get();
    BSGI_ASSERT(m_port_map_db != NULL);
    return m_port_map_db;
}

const std::vector<int64_t> &bsgi_get_top_level_entries(const U2B2_LOGICAL_PORT &port)
{
    // The reference leads into the result of the current database, so callers should not keep it
    // across a bundle change or a reset.
    return BSGI_U2B_PORTMAP_SINGLETON::get_instance().get_port_map_db()->get(port, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
}

void bsgi_dump_u2b2_port_mapping()
{
    const DBCM_CHIP *chip = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip;
    // Without a loaded chip the dump still runs, with a null device.
    const DBCM_DEVICE *device = chip != nullptr ? chip->get_device() : nullptr;
    const U2B2_PORT_MAP_DB *db = BSGI_U2B_PORTMAP_SINGLETON::get_instance().get_port_map_db();
    FIO_WRITE_FAILURE failure;
    if (!db->debug_dump(k_dump_file, U2B2_PORT_MAP_TYPE_TOP_LEVEL, device, &failure))
        std::fprintf(stderr, "Error: cannot write %s: %s\n", k_dump_file, failure.reason.c_str());
}

// ---- atom ports to block ports

BSGI_LOGICAL_PHYSICAL_MAP *BSGI_LOGICAL_PHYSICAL_MAP::s_instance = nullptr;

BSGI_LOGICAL_PHYSICAL_MAP::BSGI_LOGICAL_PHYSICAL_MAP()
{
    // The check comes before the assignment, so a second map does not displace the registered one
    // when the error throws.
    if (s_instance != nullptr)
        BSGI_INTERNAL_ERROR("s_instance==NULL");
    s_instance = this;
}

BSGI_LOGICAL_PHYSICAL_MAP::~BSGI_LOGICAL_PHYSICAL_MAP()
{
    // Only the registered map clears the pointer; destroying any other object leaves the
    // registration alone.
    if (s_instance == this)
        s_instance = nullptr;
}

BSGI_LOGICAL_PHYSICAL_MAP *BSGI_LOGICAL_PHYSICAL_MAP::get_instance()
{
    BSGI_ASSERT(s_instance != NULL);
    return s_instance;
}

void BSGI_LOGICAL_PHYSICAL_MAP::add(BSG_PORT *atom_port, BSG_PORT *block_port)
{
    // emplace keeps an existing key. After add(a, p1) and add(a, p2), a still leads to p1, while
    // p1 and p2 both lead back to a. map_iterm relies on this when it records the mapped port
    // first and the equivalent ports after it.
    m_logical_to_physical.emplace(atom_port->debug_str(), block_port);
    m_physical_to_logical.emplace(block_port->debug_str(), atom_port);
}

BSG_PORT *BSGI_LOGICAL_PHYSICAL_MAP::get_logical_port(const std::string &block_port_text) const
{
    const auto it = m_physical_to_logical.find(block_port_text);
    return it != m_physical_to_logical.end() ? it->second : nullptr;
}

BSG_PORT *BSGI_LOGICAL_PHYSICAL_MAP::get_physical_port(const std::string &atom_port_text) const
{
    const auto it = m_logical_to_physical.find(atom_port_text);
    return it != m_logical_to_physical.end() ? it->second : nullptr;
}

// ---- the recipe generator

BSGI_U2B2_PORTMAP_RECIPE_GEN::BSGI_U2B2_PORTMAP_RECIPE_GEN(BSG_NODE *block_node, BSG_RECIPE *recipe,
                                                           U2B2_TIMING_UTIL *timing_util)
    : m_block_node(block_node), m_recipe(recipe), m_timing_util(timing_util)
{
    // The timing utility is not checked here because only map_iterm needs it;
    // map_unmapped_atom_ports works without one.
    BSGI_ASSERT(m_block_node != NULL);
    BSGI_ASSERT(m_recipe != NULL);
}

BSGI_U2B2_PORTMAP_RECIPE_GEN::~BSGI_U2B2_PORTMAP_RECIPE_GEN() = default;

// The count can be larger than m_block_ports, since an entry may be counted without being inserted
// and equal ports collapse in the set. Zero therefore means no entries at all, while a positive
// count with an empty set means entries without a usable port. Every call overwrites the set, so
// it must be read before the next one.
int BSGI_U2B2_PORTMAP_RECIPE_GEN::collect_block_ports(const U2B2_LOGICAL_PORT &port)
{
    m_block_ports.clear();
    int count = 0;
    const BSGI_CDB_BLOCK_MAPPER *mapper = BSGI_CDB_BLOCK_MAPPER::get_instance();
    for (int64_t entry : bsgi_get_top_level_entries(port))
    {
        const BSGI_ICD_INSTANCE_PORT block_port(entry);
        const BSGI_FCD_RE_NETWORK_TRACER tracer(block_port);
        const bool all_mapped = mapper->has_blocks(tracer.m_reached_blocks);
        // Each CRF gid counts on its own: a single entry with three gids gives a count of 3, which
        // sends an output down the split path and is an error for an input.
        if (!tracer.m_crf_gids.empty() && all_mapped)
        {
            // The CRF ends of the traced ports stand for the entry.
            for (uint32_t gid : tracer.m_crf_gids)
            {
                m_block_ports.insert(BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)));
                ++count;
            }
            continue;
        }
        // An entry that reaches two or more blocks, all of them mapped, and has no CRF end is
        // counted but not inserted. If it is the only entry, the count is 1 with an empty set, and
        // the callers disconnect the terminal.
        if (tracer.m_reached_blocks.size() < 2 || !all_mapped)
            m_block_ports.insert(block_port);
        ++count;
    }
    return count;
}

void BSGI_U2B2_PORTMAP_RECIPE_GEN::map_atom(const CDB_ATOM_NODE *atom)
{
    if (atom->is_io_pad())
        return;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        if (is_connected_iterm(iterm))
            map_iterm(iterm);
    }
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (has_fanout(oterm))
            map_oterm(oterm);
    }
    // The delete is added last because the operations before it refer to ports of the node it
    // removes.
    const BSGI_ATOM_NETLIST_ADAPTER adapter(m_block_node->get_netlist());
    m_recipe->add_operation(BSG_DELETE_NODE_OP(adapter.get_node(atom)));
}

void BSGI_U2B2_PORTMAP_RECIPE_GEN::map_iterm(const CDB_ATOM_ITERM *iterm)
{
    const BSGI_ATOM_NETLIST_ADAPTER adapter(m_block_node->get_netlist());
    BSG_PORT *atom_port = atom_port_of_iterm(adapter, iterm);
    // The equivalent ports come from the timing utility, so this path needs one even for a
    // terminal that turns out to have no entries.
    BSGI_ASSERT(m_timing_util != NULL);
    const std::vector<int64_t> timing_ids = m_timing_util->get_equivalent_port_values(
        *BSGI_U2B_PORTMAP_SINGLETON::get_instance().get_port_map_db(), *iterm);
    const U2B2_LOGICAL_PORT logical = U2B2_LOGICAL_PORT_FACTORY::create(*iterm);
    const int count = collect_block_ports(logical);
    if (count == 0)
    {
        // No entries: the terminal goes to its pad pin unless there is no pad or the pad is a UIB
        // one, in which case it is disconnected.
        const BSGI_PAD_PORT_MAP pad(iterm);
        if (pad.has_pad() && !pad.is_uib_pad())
            pad.add_pin_port_map_op(*m_recipe, atom_port, m_block_node);
        else
            m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(atom_port));
        return;
    }
    // This tests the count and not the set size, so two entries that end on the same port are
    // refused as well.
    if (count > 1)
        BSGI_INTERNAL_ERROR("BSG does not support iterms with multiple top level port mappings");
    // The one entry was counted without leaving a port, so there is nothing to map onto.
    if (m_block_ports.empty())
    {
        m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(atom_port));
        return;
    }
    // The count is 1 and the set is not empty, so begin() is the only element.
    BSG_PORT *mapped = block_port_of(*m_block_ports.begin(), m_block_node);
    m_recipe->add_operation(BSG_SIMPLE_PORT_MAP_OP(atom_port, mapped));
    BSGI_LOGICAL_PHYSICAL_MAP *lpm = BSGI_LOGICAL_PHYSICAL_MAP::get_instance();
    lpm->add(atom_port, mapped);
    if (timing_ids.size() <= 1)
        return;
    // The timing view's equivalent ports join the mapped port on one net.
    const int64_t first_entry = bsgi_get_top_level_entries(logical).front();
    std::vector<const BSG_PORT *> net;
    net.reserve(timing_ids.size());
    for (int64_t id : timing_ids)
    {
        // The first entry is represented by the mapped port, which may be a CRF end and not the
        // entry's own port. With ids {7, 9} and first entry 7, the net holds the mapped port and
        // port 9, and only port 9 is recorded again.
        if (id == first_entry)
        {
            net.push_back(mapped);
            continue;
        }
        BSG_PORT *equivalent = block_port_of(BSGI_ICD_INSTANCE_PORT(id), m_block_node);
        lpm->add(atom_port, equivalent);
        net.push_back(equivalent);
    }
    m_recipe->add_operation(BSG_CREATE_NET_OP(net));
}

void BSGI_U2B2_PORTMAP_RECIPE_GEN::map_oterm(const CDB_ATOM_OTERM *oterm)
{
    const BSGI_ATOM_NETLIST_ADAPTER adapter(m_block_node->get_netlist());
    BSG_PORT *atom_port = atom_port_of_oterm(adapter, oterm);
    const int count = collect_block_ports(U2B2_LOGICAL_PORT_FACTORY::create(*oterm));
    if (count == 0)
    {
        const BSGI_PAD_PORT_MAP pad(oterm);
        if (pad.has_pad() && !pad.is_uib_pad())
            pad.add_pin_port_map_op(*m_recipe, atom_port, m_block_node);
        else
            m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(atom_port));
        return;
    }
    if (count == 1)
    {
        // As for inputs, a counted entry without a usable port leaves the output disconnected.
        if (m_block_ports.empty())
        {
            m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(atom_port));
            return;
        }
        BSG_PORT *mapped = block_port_of(*m_block_ports.begin(), m_block_node);
        m_recipe->add_operation(BSG_SIMPLE_PORT_MAP_OP(atom_port, mapped));
        BSGI_LOGICAL_PHYSICAL_MAP::get_instance()->add(atom_port, mapped);
        return;
    }
    // Several block ends: nothing is recorded in the logical/physical map, as no single block port
    // stands for the output. If the entries were counted but left the set empty, emit adds just
    // the disconnect.
    BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN multi(oterm, m_block_node);
    for (const BSGI_ICD_INSTANCE_PORT &port : m_block_ports)
        multi.add_output_port(port);
    multi.emit(*m_recipe);
}

void BSGI_U2B2_PORTMAP_RECIPE_GEN::map_unmapped_atom_ports(const CDB_ATOM_NODE *atom)
{
    if (atom->is_io_pad())
        return;
    const BSGI_ATOM_NETLIST_ADAPTER adapter(m_block_node->get_netlist());
    // Tested first because the port lookups below assert. An atom without a node is only warned
    // about and adds no operations.
    if (!adapter.has_node(atom))
    {
        const std::string name = BSGI_COMPILER_PROXY::get_instance()->get_atom_name_proxy()->get_node_name(atom);
        std::printf("Warning: atom %s is not converted to BSG node\n", name.c_str());
        return;
    }
    // Ports that went to pads. They are spared by the disconnect loop at the end, and an empty set
    // means the node is kept.
    std::unordered_set<const BSG_PORT *> kept;
    const auto map_to_pad = [&](const BSGI_PAD_PORT_MAP &pad, BSG_PORT *port) {
        if (pad.has_pad() && !pad.is_uib_pad())
        {
            kept.insert(port);
            pad.add_pin_port_map_op(*m_recipe, port, m_block_node);
        }
        else
        {
            m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(port));
        }
    };
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        // Only the count matters here; m_block_ports is overwritten as a side effect. Terminals
        // with entries are passed over at this stage.
        if (is_connected_iterm(iterm) && collect_block_ports(U2B2_LOGICAL_PORT_FACTORY::create(*iterm)) == 0)
            map_to_pad(BSGI_PAD_PORT_MAP(iterm), atom_port_of_iterm(adapter, iterm));
    }
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (has_fanout(oterm) && collect_block_ports(U2B2_LOGICAL_PORT_FACTORY::create(*oterm)) == 0)
            map_to_pad(BSGI_PAD_PORT_MAP(oterm), atom_port_of_oterm(adapter, oterm));
    }
    // Without any pad mapping the node stays in the netlist, with only its entryless terminals
    // disconnected.
    if (kept.empty())
        return;
    BSG_NODE *node = adapter.get_node(atom);
    // The node is about to be deleted, so ports outside the pad mappings are released too,
    // including those with top-level entries.
    for (const BSG_PORT *port : node->get_ports())
    {
        if (kept.count(port) == 0)
            m_recipe->add_operation(BSG_DISCONNECT_END_POINT_OP(port));
    }
    m_recipe->add_operation(BSG_DELETE_NODE_OP(node));
}

// ---- several block outputs

bool BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN::PORT_LESS::operator()(const BSG_PORT *a, const BSG_PORT *b) const
{
    // Ports with equal paths count as one key, so a later entry for the same path replaces the
    // earlier fan-out list.
    return a->get_path() < b->get_path();
}

BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN::BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN(const CDB_ATOM_OTERM *oterm,
                                                                       BSG_NODE *block_node)
    : m_block_node(block_node)
{
    if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
        BSGI_INTERNAL_ERROR("oterm->has_fanout()");
    const BSGI_ATOM_NETLIST_ADAPTER adapter(block_node->get_netlist());
    // Indexes the fan-out by block input. A fan-out terminal with two entries is listed under
    // both, and one without entries under none, so it never gets an edge map.
    for (const CDB_ATOM_ITERM *fanout : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        for (int64_t entry : bsgi_get_top_level_entries(U2B2_LOGICAL_PORT_FACTORY::create(*fanout)))
            m_block_port_fanouts[BSGI_ICD_INSTANCE_PORT(entry)].push_back(atom_port_of_iterm(adapter, fanout));
    }
    m_oterm_port = atom_port_of_oterm(adapter, oterm);
}

BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN::~BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN() = default;

void BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN::add_output_port(const BSGI_ICD_INSTANCE_PORT &port)
{
    // The gids of the block inputs that the fan-out uses; the walk below looks for these and
    // ignores other nodes.
    std::set<uint32_t> wanted;
    for (const auto &[block_port, atom_ports] : m_block_port_fanouts)
        wanted.insert(static_cast<uint32_t>(block_port.get_re_gid()));
    std::set<uint32_t> reached;
    std::vector<BSGI_RE_NETWORK_NODE> stack;
    bsgi_get_port_network_nodes(port, stack);
    // The networks are trees joined at leaves; the visited set ends a walk
    // over networks stitched into a loop all the same.
    std::set<std::pair<int32_t, int32_t>> visited;
    std::vector<BSGI_RE_NETWORK_NODE> children;
    while (!stack.empty())
    {
        const BSGI_RE_NETWORK_NODE node = stack.back();
        stack.pop_back();
        // The key pairs graph type with node index, so equal indexes in different graphs stay
        // separate nodes.
        if (!visited.insert({node.m_graph_type, node.m_node_index}).second)
            continue;
        const uint32_t gid = bsgi_get_network_node_gid(node);
        if (wanted.count(gid) != 0)
            reached.insert(gid);
        // The walk goes on below a wanted node, since one output can reach several block inputs.
        bsgi_get_network_node_children(node, children);
        stack.insert(stack.end(), children.begin(), children.end());
    }
    std::vector<BSG_PORT *> fanouts;
    // The set yields gids in ascending order, which keeps the fan-out list independent of the
    // order of the walk.
    for (uint32_t gid : reached)
    {
        const auto it = m_block_port_fanouts.find(BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)));
        if (it != m_block_port_fanouts.end())
            fanouts.insert(fanouts.end(), it->second.begin(), it->second.end());
    }
    // An output that reaches no fan-out is left out before its port is looked up, so it needs no
    // port on the node.
    if (fanouts.empty())
        return;
    BSG_PORT *output_port = port.lookup_bsg_port(*m_block_node->get_netlist());
    BSGI_ASSERT(output_port);
    m_output_port_fanouts[output_port] = std::move(fanouts);
}

void BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN::emit(BSG_RECIPE &recipe) const
{
    // With two outputs serving three and one fan-out ports, this adds four edge maps. A fan-out
    // port reached by both outputs gets an edge map for each.
    for (const auto &[output_port, atom_ports] : m_output_port_fanouts)
    {
        for (const BSG_PORT *atom_port : atom_ports)
            recipe.add_operation(BSG_EDGE_PORT_MAP_OP(m_oterm_port, atom_port, output_port));
    }
    // Added even when no edge map was, so the atom output ends up disconnected in every case.
    recipe.add_operation(BSG_DISCONNECT_END_POINT_OP(m_oterm_port));
}

// ---- gids to atom terminals

BSGI_RE_GID_PORT_MAP *BSGI_RE_GID_PORT_MAP::s_instance = nullptr;

BSGI_RE_GID_PORT_MAP::BSGI_RE_GID_PORT_MAP()
{
    BSGI_ASSERT(s_instance == NULL);
    const CDB_ATOM_NETLIST *netlist = BSGI_COMPILER_PROXY::get_instance()->get_atom_netlist();
    BSGI_ASSERT(netlist != NULL);
    for (const CDB_ATOM_NODE *atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        if (atom->is_io_pad())
            continue;
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
        {
            if (!is_connected_iterm(iterm))
                continue;
            for (int32_t gid : get_re_gids_of_iterm(iterm))
            {
                // The -1 marker must be dropped before the cast, which would turn it into
                // 4294967295 and gather unrelated terminals under that key.
                if (gid != -1)
                    m_gid_iterms_map[static_cast<uint32_t>(gid)].push_back(iterm);
            }
        }
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            if (!has_fanout(oterm))
                continue;
            for (int32_t gid : get_re_gids_of_oterm(oterm))
            {
                // A gid holds one output, so the last one visited wins, whereas inputs on a shared
                // gid accumulate.
                if (gid != -1)
                    m_gid_oterm_map[static_cast<uint32_t>(gid)] = oterm;
            }
        }
    }
    // Registered once built, so that a failed build leaves none behind.
    s_instance = this;
}

BSGI_RE_GID_PORT_MAP::~BSGI_RE_GID_PORT_MAP()
{
    if (s_instance == this)
        s_instance = nullptr;
}

BSGI_RE_GID_PORT_MAP *BSGI_RE_GID_PORT_MAP::get_instance()
{
    BSGI_ASSERT(s_instance != NULL);
    return s_instance;
}

std::vector<int32_t> BSGI_RE_GID_PORT_MAP::get_re_gids(const U2B2_LOGICAL_PORT &port)
{
    const std::vector<int64_t> &entries = bsgi_get_top_level_entries(port);
    if (entries.empty())
        return {-1};
    std::vector<int32_t> gids;
    gids.reserve(entries.size());
    // Duplicates stay: two entries on one gid yield it twice, and the constructor then lists the
    // input twice under that gid.
    for (int64_t entry : entries)
        gids.push_back(BSGI_ICD_INSTANCE_PORT(entry).get_re_gid());
    return gids;
}

std::vector<int32_t> BSGI_RE_GID_PORT_MAP::get_re_gids_of_iterm(const CDB_ATOM_ITERM *iterm)
{
    return get_re_gids(U2B2_LOGICAL_PORT_FACTORY::create(*iterm));
}

std::vector<int32_t> BSGI_RE_GID_PORT_MAP::get_re_gids_of_oterm(const CDB_ATOM_OTERM *oterm)
{
    return get_re_gids(U2B2_LOGICAL_PORT_FACTORY::create(*oterm));
}

std::vector<const CDB_ATOM_ITERM *> BSGI_RE_GID_PORT_MAP::get_iterms_of_re_gid(uint32_t gid) const
{
    // Returns a copy, empty for an unknown gid, so callers may keep or change it without touching
    // the map.
    const auto it = m_gid_iterms_map.find(gid);
    return it != m_gid_iterms_map.end() ? it->second : std::vector<const CDB_ATOM_ITERM *>();
}

const CDB_ATOM_OTERM *BSGI_RE_GID_PORT_MAP::get_oterm_of_re_gid(uint32_t gid) const
{
    const auto it = m_gid_oterm_map.find(gid);
    return it != m_gid_oterm_map.end() ? it->second : nullptr;
}
