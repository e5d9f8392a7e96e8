#pragma once
// Region-forest fixture builders: placement regions with their PR flags and
// polygons in a region manager, and placement sites on a die's grid.
#include <map>
#include <string>

#include "areamanager/areamanager.h"
#include "routinggraph/routinggraph.h"

namespace kvfixtures
{
// Regions from a compact description, one line per region, made in line
// order:
//
//   <name> [pr] [in=<parent>] [place=<boxes>] [route=<boxes>] [both=<boxes>]
//
// - "pr" sets the PR flag; "in=" names an earlier region as the parent (the
//   root region by default).
// - <boxes> is "x0,y0,x1,y1" boxes joined by ";"; "both=" gives both polygons
//   the same boxes.
// - Blank lines and text after "#" are ignored.
//
// Answers the ids by name. A malformed line fails the running test.
std::map<std::string, int> build_region_forest(LREGION::MANAGER &manager, const std::string &description);

// A site of the element type at every location of the box (both corners included).
void add_sites(DYGR_PLACE_INFO &place, int element_type, const KTL::BBOX &box);
} // namespace kvfixtures
