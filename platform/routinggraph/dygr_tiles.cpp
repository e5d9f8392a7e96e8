// Power tiles of a die.
#include "routinggraph/dygr_tiles.h"

#include <algorithm>

namespace
{
// Every tile number here comes from this function, so lookups by location, by gid and through the
// region map agree. Without a tile size the divisions below are never reached.
int tile_at(const DYGR_DIE_INFO &die, int x, int y)
{
    const int tw = die.get_tile_columns();
    const int th = die.get_tile_rows();
    const DYGR_PLACE_INFO *place = die.get_place_info();
    if (tw <= 0 || th <= 0 || x < 0 || y < 0 || x >= place->get_num_columns() || y >= place->get_num_rows())
        return -1;
    // Rounded up, so a partial tile at the right edge counts. With 10 columns and 4 by 4 tiles,
    // across is 3, and position (9, 5) lies in tile 1 * 3 + 2 = 5.
    const int across = (place->get_num_columns() + tw - 1) / tw;
    return (y / th) * across + x / tw;
}

// Keeps the order of first meeting and drops -1, so callers can pass tile_at results unchecked.
void add_once(std::vector<int> &tiles, int tile)
{
    if (tile >= 0 && std::find(tiles.begin(), tiles.end(), tile) == tiles.end())
        tiles.push_back(tile);
}
} // namespace

int dygr_get_num_tiles(const DYGR_DIE_INFO &die)
{
    const int tw = die.get_tile_columns();
    const int th = die.get_tile_rows();
    if (tw <= 0 || th <= 0)
        return 0;
    const DYGR_PLACE_INFO *place = die.get_place_info();
    // Both directions round up as in tile_at: 10 by 6 positions in 4 by 4 tiles give 3 * 2 = 6
    // tiles, ids 0 to 5.
    return ((place->get_num_columns() + tw - 1) / tw) * ((place->get_num_rows() + th - 1) / th);
}

int dygr_get_tile_id(const DYGR_DIE_INFO &die, int32_t location_index)
{
    const DYGR_PLACE_INFO *place = die.get_place_info();
    if (location_index < 0 || location_index >= place->get_num_locations())
        return -1;
    return tile_at(die, place->get_x(location_index), place->get_y(location_index));
}

bool dygr_is_tile_gid(const DYGR_DIE_INFO &die, uint32_t gid)
{
    const DYGR_ROUTE_ELEMENT *e = die.get_route_info()->get_route_element(gid);
    return e != nullptr && tile_at(die, e->get_x(), e->get_y()) >= 0;
}

std::vector<int> dygr_get_tile_ids(const DYGR_DIE_INFO &die, uint32_t gid)
{
    std::vector<int> tiles;
    if (dygr_is_tile_gid(die, gid))
    {
        const DYGR_ROUTE_ELEMENT *e = die.get_route_info()->get_route_element(gid);
        add_once(tiles, tile_at(die, e->get_x(), e->get_y()));
    }
    return tiles;
}

std::vector<int> dygr_get_tile_ids(const DYGR_DIE_INFO &die, uint32_t from_gid, uint32_t to_gid, int)
{
    // When either end lies in no tile, no run is walked; the result holds just the tile of the
    // other end, if it has one.
    if (!dygr_is_tile_gid(die, from_gid) || !dygr_is_tile_gid(die, to_gid))
    {
        std::vector<int> tiles = dygr_get_tile_ids(die, from_gid);
        for (int t : dygr_get_tile_ids(die, to_gid))
            add_once(tiles, t);
        return tiles;
    }
    const DYGR_ROUTE_ELEMENT *a = die.get_route_info()->get_route_element(from_gid);
    const DYGR_ROUTE_ELEMENT *b = die.get_route_info()->get_route_element(to_gid);
    std::vector<int> tiles;
    const int sx = a->get_x() <= b->get_x() ? 1 : -1;
    // The exit test follows the body, so the end column is included and equal columns still get
    // one pass.
    for (int x = a->get_x();; x += sx)
    {
        add_once(tiles, tile_at(die, x, a->get_y()));
        if (x == b->get_x())
            break;
    }
    // The vertical run starts at the corner already visited; add_once drops the repeat. With 10
    // columns and 4 by 4 tiles, (1, 1) to (9, 5) gives 0, 1, 2, 5.
    const int sy = a->get_y() <= b->get_y() ? 1 : -1;
    for (int y = a->get_y();; y += sy)
    {
        add_once(tiles, tile_at(die, b->get_x(), y));
        if (y == b->get_y())
            break;
    }
    return tiles;
}

int DYGR_BLOCK_REGION_INFO::get_first_coordinate(int location) const
{
    return m_place != nullptr ? m_place->get_x(location) : -1;
}

int DYGR_BLOCK_REGION_INFO::get_second_coordinate(int location) const
{
    return m_place != nullptr ? m_place->get_y(location) : -1;
}

// The result keeps a pointer to the die's placement information, so the die must outlive it for
// coordinate queries.
DYGR_BLOCK_REGION_INFO dygr_get_block_region_info(const DYGR_DIE_INFO &die)
{
    DYGR_BLOCK_REGION_INFO info;
    const DYGR_PLACE_INFO *place = die.get_place_info();
    info.m_place = place;
    info.m_max_tile_id = dygr_get_num_tiles(die) - 1;
    // Without tiles the map stays empty and the width 0, but coordinates still work because
    // m_place is already set.
    if (info.m_max_tile_id < 0)
        return info;
    const int columns = place->get_num_columns();
    const int rows = place->get_num_rows();
    info.m_width = rows;
    info.m_map.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), -1);
    for (int x = 0; x < columns; ++x)
    {
        for (int y = 0; y < rows; ++y)
            info.m_map[static_cast<size_t>(y) + static_cast<size_t>(x) * static_cast<size_t>(rows)] = tile_at(die, x, y);
    }
    return info;
}
