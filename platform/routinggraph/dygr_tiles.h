#pragma once
// Power tiles of a die: the grid cut into equal blocks, numbered row by row
// from the lower left. A location or a route element lies in the tile of its
// grid position; positions off the grid lie in no tile (-1).
#include <cstdint>
#include <vector>

#include "routinggraph/routinggraph.h"

// Number of tiles; 0 when the die has none.
int dygr_get_num_tiles(const DYGR_DIE_INFO &die);
// The tile of a placement location; -1 for an unknown location or no tile.
int dygr_get_tile_id(const DYGR_DIE_INFO &die, int32_t location_index);
// Whether the route element of that global id lies in a tile.
bool dygr_is_tile_gid(const DYGR_DIE_INFO &die, uint32_t gid);
// The tiles of one route element.
std::vector<int> dygr_get_tile_ids(const DYGR_DIE_INFO &die, uint32_t gid);
// The tiles a wire from one element to another crosses: every tile of the
// straight run between their positions (horizontal first, then vertical),
// each once, in the order met. The last argument is the suite's and unused.
std::vector<int> dygr_get_tile_ids(const DYGR_DIE_INFO &die, uint32_t from_gid, uint32_t to_gid, int unused);

// The block-region information of a die's tiles: the largest tile id (-1
// without tiles) and a map from grid position to tile id (-1 where no tile).
// The map is laid out by a location's first coordinate (x), each run of
// get_width() entries (the grid's rows) covering its second coordinate (y):
// map[second + first * width].
class DYGR_BLOCK_REGION_INFO
{
public:
    int get_max_tile_id() const { return m_max_tile_id; }
    int get_width() const { return m_width; }
    const std::vector<int> &get_tile_map() const { return m_map; }
    // A placement location's coordinates on the die (-1 for an unknown one).
    int get_first_coordinate(int location) const;
    int get_second_coordinate(int location) const;

private:
    friend DYGR_BLOCK_REGION_INFO dygr_get_block_region_info(const DYGR_DIE_INFO &die);
    const DYGR_PLACE_INFO *m_place = nullptr;
    int m_max_tile_id = -1;
    int m_width = 0;
    std::vector<int> m_map;
};
DYGR_BLOCK_REGION_INFO dygr_get_block_region_info(const DYGR_DIE_INFO &die);
