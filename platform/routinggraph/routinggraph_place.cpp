/*
 * Keeps two views of a die side by side: numbered placement locations, and blocks that are also
 * elements of the route graph. DYGR_DIE_INFO::add_place_block is where they meet: it makes the
 * route element first, takes its gid and records the block under that gid, so one gid leads to
 * both. The placement side keeps several indexes (by type, by position, by gid) over growing
 * lists, and they must be extended together to stay in step. Route-side lookups of output ports
 * start from a recorded block and search the graph at its position.
 */
#include "routinggraph/routinggraph.h"

#include <algorithm>

// The id is the index the location gets in m_locations, so ids are dense, start at 0 and ascend
// within each list of m_by_type.
int DYGR_PLACE_INFO::add_location(int element_type, int x, int y)
{
    const auto id = static_cast<int>(m_locations.size());
    m_locations.push_back({element_type, x, y});
    m_by_type[element_type].push_back(id);
    return id;
}

const std::vector<int> &DYGR_PLACE_INFO::get_locations_of_type(int element_type) const
{
    // An unknown type needs something that outlives the call, as the result is a reference. Adding
    // a location of the same type can reallocate the list, so don't keep iterators into it across
    // add_location.
    static const std::vector<int> none;
    auto it = m_by_type.find(element_type);
    return it == m_by_type.end() ? none : it->second;
}

std::vector<int> DYGR_PLACE_INFO::get_locations_at(int x, int y) const
{
    // A linear scan with no index behind it; the ids come out ascending, that is, in the order the
    // locations were made.
    std::vector<int> ids;
    for (size_t i = 0; i < m_locations.size(); ++i)
    {
        if (m_locations[i].x == x && m_locations[i].y == y)
        {
            ids.push_back(static_cast<int>(i));
        }
    }
    return ids;
}

int DYGR_PLACE_INFO::get_x(int location) const
{
    // -1 for an unknown location, but also for the empty filler locations made by
    // record_place_block.
    return location >= 0 && static_cast<size_t>(location) < m_locations.size() ? m_locations[static_cast<size_t>(location)].x : -1;
}

int DYGR_PLACE_INFO::get_y(int location) const
{
    return location >= 0 && static_cast<size_t>(location) < m_locations.size() ? m_locations[static_cast<size_t>(location)].y : -1;
}

int DYGR_PLACE_INFO::get_element_type(int location) const
{
    // Filler locations answer 0 here, not -1, so -1 means that the id is out of range.
    return location >= 0 && static_cast<size_t>(location) < m_locations.size()
               ? m_locations[static_cast<size_t>(location)].element_type
               : -1;
}

uint32_t DYGR_PLACE_INFO::get_block_gid(int element, int x, int y, int z) const
{
    auto it = m_block_at.find(std::make_tuple(element, x, y, z));
    return it == m_block_at.end() ? DEV_ILLEGAL_GLOBAL_ID : it->second;
}

const DYGR_PLACE_BLOCK *DYGR_PLACE_INFO::get_place_block(uint32_t gid) const
{
    auto it = m_block_of_gid.find(gid);
    // The map holds an index into m_blocks, not a pointer to the block.
    return it == m_block_of_gid.end() ? nullptr : &m_blocks[it->second];
}

// Refuses a gid or a position that is already taken, before anything is changed, so a false result
// leaves the tables as they were.
bool DYGR_PLACE_INFO::record_place_block(int element, int x, int y, int z, uint32_t gid, uint32_t parent_gid)
{
    if (m_block_of_gid.count(gid) != 0 || m_block_at.count(std::make_tuple(element, x, y, z)) != 0)
        return false;
    // A block's placement location has the block's gid as its id (an atom's
    // location index names both), when the locations so far allow it: the
    // ids below it that name no block are empty locations (no element, off
    // the grid, of no type).
    while (m_locations.size() < gid)
        m_locations.push_back({0, -1, -1});
    // With 2 locations and gid 5, ids 2 to 4 are filled and the block gets location 5. With 8
    // locations already there, nothing is filled and it gets location 8, which differs from its
    // gid.
    const int location = add_location(element, x, y);
    // Looked up before the block itself is recorded: a parent must be recorded first, and an
    // unknown parent, or the block naming itself, becomes DEV_ILLEGAL_GLOBAL_ID.
    const uint32_t parent = get_place_block(parent_gid) != nullptr ? parent_gid : DEV_ILLEGAL_GLOBAL_ID;
    // The size is the index the block will have, so this must come before the emplace_back below.
    m_block_of_gid.emplace(gid, m_blocks.size());
    m_block_at.emplace(std::make_tuple(element, x, y, z), gid);
    m_blocks_at_point[{x, y}].push_back(gid);
    m_blocks.emplace_back(element, x, y, z, gid, location, parent);
    return true;
}

std::vector<uint32_t> DYGR_PLACE_INFO::get_block_gids_at(int x, int y) const
{
    auto it = m_blocks_at_point.find({x, y});
    return it == m_blocks_at_point.end() ? std::vector<uint32_t>() : it->second;
}

bool DYGR_ROUTE_INFO::get_icname(int element, int location_entry, int &kind, std::string &description,
                                 std::string &icname) const
{
    // The three outputs keep their old values when there is no entry.
    auto it = m_icnames.find({element, location_entry});
    if (it == m_icnames.end())
        return false;
    kind = it->second.kind;
    description = it->second.description;
    icname = it->second.icname;
    return true;
}

void DYGR_ROUTE_INFO::set_icname(int element, int location_entry, int kind, const std::string &description,
                                 const std::string &icname)
{
    m_icnames[{element, location_entry}] = ICNAME{kind, description, icname};
}

uint32_t DYGR_ROUTE_INFO::get_output_port_id(uint32_t block_gid, int port_type, int literal_index,
                                             const DYGR_PLACE_INFO &place) const
{
    // An id given explicitly wins, even for a block or index that the search below would reject.
    auto set = m_output_port_ids.find({block_gid, port_type, literal_index});
    if (set != m_output_port_ids.end())
        return set->second;
    const DYGR_PLACE_BLOCK *block = place.get_place_block(block_gid);
    if (block == nullptr || literal_index < 0)
        return DEV_ILLEGAL_GLOBAL_ID;
    // The block's output ports are the BLC output port elements at its
    // position (find_element_at keys them by kind, position and index).
    std::vector<uint32_t> ports;
    for (const auto &[kind_index, port] : get_blc_port_kinds())
    {
        if (port.block_element != block->get_element_enum() || port.port_type != BLC_PORT_TYPE_OUTPUT)
            continue;
        const uint32_t gid =
            find_element_at(kind_index.first, block->get_x(), block->get_y(), block->get_z(), kind_index.second);
        if (gid != DEV_ILLEGAL_GLOBAL_ID)
            ports.push_back(gid);
    }
    // literal_index counts ports by ascending gid, not in the order of the port kinds, so the list
    // must be sorted before it is indexed.
    std::sort(ports.begin(), ports.end());
    return static_cast<size_t>(literal_index) < ports.size() ? ports[static_cast<size_t>(literal_index)]
                                                             : DEV_ILLEGAL_GLOBAL_ID;
}

uint32_t DYGR_DIE_INFO::add_place_block(int element, int x, int y, int z, uint32_t parent_gid)
{
    // Checked before the element is made; otherwise a refused block would leave a stray element in
    // the route graph.
    if (m_place.get_block_gid(element, x, y, z) != DEV_ILLEGAL_GLOBAL_ID)
        return DEV_ILLEGAL_GLOBAL_ID;
    const uint32_t gid = m_route.get_global_id(m_route.add_element(element, x, y, 0, 1, DEV_DIRECTION_INVALID, z));
    m_place.record_place_block(element, x, y, z, gid, parent_gid);
    return gid;
}

bool DYGR_DIE_INFO::is_router_id(uint32_t gid) const
{
    // Blocks are route elements too, so being in the graph is not enough: a gid that names a block
    // is not a router id.
    return m_route.get_route_element(gid) != nullptr && m_place.get_place_block(gid) == nullptr;
}

bool DYGR_DIE_INFO::load_data(int kind, const std::string &)
{
    // The kind is used as an index below, so it must be within 1 to 4 first.
    if (kind < 1 || kind > 4)
        return false;
    m_loaded_kinds[kind] = true;
    return true;
}
