#pragma once
// Clock regions of a die that are blacklisted as a whole, and the global ids
// of the elements at a grid position. The device data declares the regions
// per die (tests set them); the list is the die's once its blacklist is set
// up (DYGR_BLACKLISTING_LOADER::setup_blacklisting), empty before.
#include <cstdint>
#include <vector>

#include "routinggraph/routinggraph.h"

// DEV_ILLEGAL_GLOBAL_ID: routinggraph/dygr_route_graph.h.

void dygr_declare_fully_blacklisted_clock_sector(const DYGR_DIE_INFO *die, const DYGR_CLOCK_REGION &region);
void dygr_clear_fully_blacklisted_clock_sectors(const DYGR_DIE_INFO *die);
// In the order declared.
std::vector<DYGR_CLOCK_REGION> dygr_get_fully_blacklisted_clock_sectors(const DYGR_DIE_INFO *die);

// The global ids of the elements at a grid position: here the ids of its
// placement locations, in creation order.
std::vector<uint32_t> dygr_get_global_ids_at(const DYGR_PLACE_INFO &place, int x, int y);
