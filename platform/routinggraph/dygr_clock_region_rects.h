#pragma once
// Per-location coordinates and location groups that clock-region queries
// read, kept beside the die's placement information, which also holds the
// clock-region rectangles per kind.
#include <vector>

#include "routinggraph/dygr_clock_regions.h"
#include "routinggraph/routinggraph.h"

// The clock-region information of the placement information (held by it);
// drop empties it.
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
// level 1; at level 5 the enclosing site, such as the logic-array block of a
// logic element); -1 until set.
int dygr_get_location_group(const DYGR_PLACE_INFO *place, int location, int level);
void dygr_set_location_group(const DYGR_PLACE_INFO *place, int location, int level, int group);

// The location's place type (the kind of site among the locations of one
// element, such as a transceiver PLL site's PLL kind); -1 until set.
int dygr_get_place_type(const DYGR_DIE_INFO &die, int location);
void dygr_set_place_type(const DYGR_PLACE_INFO *place, int location, int type);
