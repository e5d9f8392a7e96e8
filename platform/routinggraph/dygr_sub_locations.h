#pragma once
// Sub-locations of the placement locations of a die: the locations at one
// grid position (a site) are numbered from 0 in the order they were made
// (DYGR_PLACE_INFO::add_location), and that number is the location's
// sub-location z within its site.
class DYGR_PLACE_INFO;

// The location's sub-location; -1 for an unknown id.
int dygr_get_sub_location(const DYGR_PLACE_INFO &place, int location);
// The location at the grid position with that sub-location; -1 when none.
int dygr_find_location(const DYGR_PLACE_INFO &place, int x, int y, int z);
