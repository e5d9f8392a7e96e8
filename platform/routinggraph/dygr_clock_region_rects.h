#pragma once
// Clock regions of a die: per region kind, a list of rectangles (lower-left
// and upper-right corners, both inside the region), plus the per-location
// coordinates and location groups that clock-region queries read. Kept beside
// the die's placement information, which they belong to.
#include <vector>

#include "routinggraph/routinggraph.h"

struct DYGR_CLOCK_REGION_RECT
{
    int x1, y1; // lower-left
    int x2, y2; // upper-right
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

class DYGR_CLOCK_REGION_INFO
{
public:
    // The rectangles of that kind in the order added; empty for a kind without.
    const std::vector<DYGR_CLOCK_REGION_RECT> &get_clock_region_list(int kind) const;
    void add_clock_region(int kind, const DYGR_CLOCK_REGION_RECT &rect);
    void clear();

private:
    std::vector<std::pair<int, std::vector<DYGR_CLOCK_REGION_RECT>>> m_lists;
};

// The clock-region information of the placement information: null until one
// is made for it (make creates it on first call).
const DYGR_CLOCK_REGION_INFO *dygr_get_clock_region_info(const DYGR_PLACE_INFO *place);
DYGR_CLOCK_REGION_INFO &dygr_make_clock_region_info(const DYGR_PLACE_INFO *place);
void dygr_drop_clock_region_info(const DYGR_PLACE_INFO *place);

// Location coordinates by the suite's coordinate numbers: 13 is x, 14 is y;
// other coordinates read 0 until set. -1 for an unknown location.
enum : int
{
    DYGR_COORDINATE_X = 13,
    DYGR_COORDINATE_Y = 14,
};
int dygr_get_location_coordinate(const DYGR_PLACE_INFO *place, int location, int coordinate);
void dygr_set_location_coordinate(const DYGR_PLACE_INFO *place, int location, int coordinate, int value);
// The location's group at a level (the clock region kind it belongs to at
// level 1, say); -1 until set.
int dygr_get_location_group(const DYGR_PLACE_INFO *place, int location, int level);
void dygr_set_location_group(const DYGR_PLACE_INFO *place, int location, int level, int group);
