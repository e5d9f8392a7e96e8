/*
 * Holds the routing graph as elements numbered from 0 in the order they are added, with fan-in,
 * fan-out and edge-kind lists indexed by the same number. Elements must be added before the edges,
 * pairs, clock regions or fan-in tests that refer to them. Those calls throw on an unknown gid,
 * whereas queries answer with an empty, null or default value. Side tables find elements by
 * position and link blocks to their ports.
 */
#include "routinggraph/dygr_route_graph.h"

#include <stdexcept>

const char *const BLC_PORT_TYPE_ENUM_TO_STRING[4] = {"BLC_PORT_TYPE_INVALID", "BLC_PORT_TYPE_INPUT",
                                                     "BLC_PORT_TYPE_OUTPUT", "BLC_PORT_TYPE_BIDIR"};

namespace
{
// Shared empty lists let the queries return a reference even when nothing is found.
const std::vector<int> s_no_nodes;
const std::vector<uint32_t> s_no_gids;
} // namespace

int DYGR_ROUTE_GRAPH::add_element(int type, int x, int y, int index, int length, DEV_DIRECTION_ENUM direction, int z)
{
    DYGR_ROUTE_ELEMENT e;
    e.m_type = type;
    e.m_x = x;
    e.m_y = y;
    e.m_index = index;
    e.m_length = length;
    e.m_direction = direction;
    e.m_z = z;
    // The id is taken before the push, so it equals the new element's index: 0 for the first, 1
    // for the second. The four pushes below must stay together, or the lists no longer line up by
    // node id.
    const int id = get_num_route_nodes();
    m_elements.push_back(e);
    m_fanins.emplace_back();
    m_fanouts.emplace_back();
    m_fanout_graphs.emplace_back();
    m_by_type[type].push_back(get_global_id(id));
    // emplace does not overwrite, so a second element at the same position leaves the earlier
    // entry as it was.
    m_by_position.emplace(std::make_tuple(type, x, y, index), get_global_id(id));
    m_by_site.emplace(std::make_tuple(type, x, y, z, index), get_global_id(id));
    return id;
}

int DYGR_ROUTE_GRAPH::get_node_id(uint32_t gid) const
{
    // Clearing the node bit lets a gid and its plain node id reach the same element. The 64-bit
    // value keeps a large gid from turning negative and passing the range test.
    const int64_t id = static_cast<int64_t>(gid & ~DYGR_NODE_ID_BIT);
    return id < get_num_route_nodes() ? static_cast<int>(id) : -1;
}

int DYGR_ROUTE_GRAPH::checked_node(uint32_t gid) const
{
    // Turns the -1 of get_node_id into an exception, so the modifying calls never index a list
    // with it.
    const int id = get_node_id(gid);
    if (id < 0)
        throw std::out_of_range("route graph: unknown gid " + std::to_string(gid));
    return id;
}

void DYGR_ROUTE_GRAPH::add_edge(uint32_t from, uint32_t to, DYGR_GRAPH_TYPE graph)
{
    // Both ends are checked before anything is stored, so an unknown gid throws without leaving
    // half an edge.
    const int f = checked_node(from);
    const int t = checked_node(to);
    m_fanouts[static_cast<size_t>(f)].push_back(t);
    // Pushed in step with the fan-out, so entry k here is the graph of fan-out k;
    // get_top_level_graph_from_edge relies on that.
    m_fanout_graphs[static_cast<size_t>(f)].push_back(static_cast<uint8_t>(graph));
    m_fanins[static_cast<size_t>(t)].push_back(f);
    ++m_num_edges;
}

DYGR_GRAPH_TYPE DYGR_ROUTE_GRAPH::get_top_level_graph_from_edge(uint32_t from, uint32_t to, int) const
{
    const int f = get_node_id(from);
    const int t = get_node_id(to);
    if (f < 0 || t < 0)
        return DYGR_GRAPH_TYPE_NONE;
    const std::vector<int> &outs = m_fanouts[static_cast<size_t>(f)];
    // With parallel edges between the same two nodes, the one added first decides the graph.
    for (size_t k = 0; k < outs.size(); ++k)
    {
        if (outs[k] == t)
            return static_cast<DYGR_GRAPH_TYPE>(m_fanout_graphs[static_cast<size_t>(f)][k]);
    }
    return DYGR_GRAPH_TYPE_NONE;
}

void DYGR_ROUTE_GRAPH::add_blc_port_kind(int element, int index, int block_element, BLC_PORT_TYPE port_type,
                                         const std::string &port_name)
{
    // The first registration of an element and index pair wins. The reverse table is written only
    // when the pair is new, so a repeated call cannot make the two disagree.
    if (m_port_kinds.emplace(std::make_pair(element, index), BLC_PORT_KIND{block_element, port_type, port_name}).second)
        m_port_of_block.emplace(std::make_tuple(block_element, static_cast<int>(port_type), port_name),
                                std::make_pair(element, index));
}

bool DYGR_ROUTE_GRAPH::get_blc_port_info(int element, int index, int &block_element, BLC_PORT_TYPE &port_type,
                                         std::string &port_name) const
{
    auto it = m_port_kinds.find({element, index});
    if (it == m_port_kinds.end())
        return false;
    block_element = it->second.block_element;
    port_type = it->second.port_type;
    port_name = it->second.name;
    return true;
}

bool DYGR_ROUTE_GRAPH::is_top_level_blc_port(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT *e = get_route_element(gid);
    // Ports are registered per element enum and index, not per gid, so one registration covers
    // such elements at every position.
    return e != nullptr && m_port_kinds.count({e->get_element_enum(), e->get_index()}) != 0;
}

uint32_t DYGR_ROUTE_GRAPH::find_element_at(int type, int x, int y, int z, int index) const
{
    auto it = m_by_site.find(std::make_tuple(type, x, y, z, index));
    return it == m_by_site.end() ? DEV_ILLEGAL_GLOBAL_ID : it->second;
}

uint32_t DYGR_ROUTE_GRAPH::get_block_icd_port_gid(uint32_t block_gid, int port_type, const std::string &port_name) const
{
    const DYGR_ROUTE_ELEMENT *block = get_route_element(block_gid);
    if (block == nullptr)
        return DEV_ILLEGAL_GLOBAL_ID;
    // Works in two steps: the block's element enum with port type and name gives the port's
    // element and index, then the port is looked up at the block's own x, y and z. Either step can
    // fail and give the illegal id.
    auto it = m_port_of_block.find(std::make_tuple(block->get_element_enum(), port_type, port_name));
    if (it == m_port_of_block.end())
        return DEV_ILLEGAL_GLOBAL_ID;
    return find_element_at(it->second.first, block->get_x(), block->get_y(), block->get_z(), it->second.second);
}

std::string DYGR_ROUTE_GRAPH::get_gid_text(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT *e = get_route_element(gid);
    std::string text = "gid " + std::to_string(gid);
    if (e == nullptr)
        return text + " (none)";
    // For gid 9 with type 3 at x 4, y 5, z 0 and index 6 the text is "gid 9 3:X4Y5Z0I6", followed
    // by the port name if it is a BLC port.
    text += " " + std::to_string(e->get_type()) + ":X" + std::to_string(e->get_x()) + "Y" + std::to_string(e->get_y()) +
            "Z" + std::to_string(e->get_z()) + "I" + std::to_string(e->get_index());
    auto it = m_port_kinds.find({e->get_element_enum(), e->get_index()});
    if (it != m_port_kinds.end())
        text += " BLC " + it->second.name;
    return text;
}

void DYGR_ROUTE_GRAPH::add_fxpi_pair(uint32_t a, uint32_t b)
{
    // Both gids are brought to their global form first, because the partner queries look them up
    // in that form.
    const uint32_t ga = get_global_id(checked_node(a));
    const uint32_t gb = get_global_id(checked_node(b));
    // Stored in both directions, so either element finds the other; pairing an element again
    // replaces its partner.
    m_partner[ga] = gb;
    m_partner[gb] = ga;
    m_fxpi_pairs.emplace_back(ga, gb);
}

int DYGR_ROUTE_GRAPH::add_clock_region(int xmin, int ymin, int xmax, int ymax)
{
    m_clock_regions.emplace_back(xmin, ymin, xmax, ymax);
    // The number returned is the index that get_clock_region_size expects.
    return static_cast<int>(m_clock_regions.size()) - 1;
}

void DYGR_ROUTE_GRAPH::set_clock_region(uint32_t gid, int clock_region)
{
    // The region number is stored without checking it against the regions added.
    m_clock_region_of[get_global_id(checked_node(gid))] = clock_region;
}

void DYGR_ROUTE_GRAPH::set_fanin_test(uint32_t gid, bool value) { m_fanin_test[get_global_id(checked_node(gid))] = value; }

const DYGR_ROUTE_ELEMENT *DYGR_ROUTE_GRAPH::get_route_element(uint32_t gid) const
{
    const int id = get_node_id(gid);
    return id < 0 ? nullptr : &m_elements[static_cast<size_t>(id)];
}

const std::vector<int> &DYGR_ROUTE_GRAPH::get_fanins(uint32_t gid) const
{
    const int id = get_node_id(gid);
    return id < 0 ? s_no_nodes : m_fanins[static_cast<size_t>(id)];
}

const std::vector<int> &DYGR_ROUTE_GRAPH::get_fanouts(uint32_t gid) const
{
    const int id = get_node_id(gid);
    return id < 0 ? s_no_nodes : m_fanouts[static_cast<size_t>(id)];
}

const std::vector<uint32_t> &DYGR_ROUTE_GRAPH::gids(int type) const
{
    auto it = m_by_type.find(type);
    return it == m_by_type.end() ? s_no_gids : it->second;
}

std::vector<int> DYGR_ROUTE_GRAPH::get_element_types() const
{
    std::vector<int> types;
    for (const auto &entry : m_by_type)
        types.push_back(entry.first);
    return types;
}

std::string DYGR_ROUTE_GRAPH::get_name(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT *e = get_route_element(gid);
    if (!e)
        return "?";
    // Leaves out z, so elements that differ only in z share a name; get_gid_text includes it.
    return std::to_string(e->get_type()) + ":X" + std::to_string(e->get_x()) + "Y" + std::to_string(e->get_y()) + "I" +
           std::to_string(e->get_index());
}

int64_t DYGR_ROUTE_GRAPH::find_element(int type, int x, int y, int index) const
{
    auto it = m_by_position.find(std::make_tuple(type, x, y, index));
    // The 64-bit result keeps -1 apart from every 32-bit gid.
    return it == m_by_position.end() ? -1 : static_cast<int64_t>(it->second);
}

bool DYGR_ROUTE_GRAPH::has_fxpi_partner(uint32_t gid) const
{
    const int id = get_node_id(gid);
    return id >= 0 && m_partner.count(get_global_id(id)) != 0;
}

uint32_t DYGR_ROUTE_GRAPH::get_fxpi_partner(uint32_t gid) const
{
    const int id = get_node_id(gid);
    if (id < 0)
        return gid;
    auto it = m_partner.find(get_global_id(id));
    // An element without a partner answers with the gid passed in, so call has_fxpi_partner to
    // tell the cases apart.
    return it == m_partner.end() ? gid : it->second;
}

int DYGR_ROUTE_GRAPH::get_clock_region(uint32_t gid) const
{
    const int id = get_node_id(gid);
    if (id < 0)
        return -1;
    auto it = m_clock_region_of.find(get_global_id(id));
    // -1 stands both for an unknown gid and for an element with no region set.
    return it == m_clock_region_of.end() ? -1 : it->second;
}

bool DYGR_ROUTE_GRAPH::get_clock_region_size(int c, int &xmin, int &ymin, int &xmax, int &ymax) const
{
    // On false the four outputs are left untouched.
    if (c < 0 || c >= static_cast<int>(m_clock_regions.size()))
        return false;
    std::tie(xmin, ymin, xmax, ymax) = m_clock_regions[static_cast<size_t>(c)];
    return true;
}

bool DYGR_ROUTE_GRAPH::get_fanin_test(uint32_t gid) const
{
    const int id = get_node_id(gid);
    if (id < 0)
        return false;
    auto it = m_fanin_test.find(get_global_id(id));
    // A known element passes unless it was set to false, while an unknown gid gives false.
    return it == m_fanin_test.end() || it->second;
}
