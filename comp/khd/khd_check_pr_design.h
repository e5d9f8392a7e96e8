#pragma once
// The reporting side of the wire-LUT check of hierarchical reconfigurable
// partitions, apart from where its inputs come from.
#include <string>
#include <vector>

#include "korvane_export.h"
#include "templatekit/ktl_bbox.h"

class CDB_ATOM_NODE;
class DYGR_PLACE_INFO;

// One placement box of a reconfigurable descendant, with that partition's
// hierarchy path.
struct KHD_CHILD_REGION_BOX
{
    KTL::BBOX box;
    std::string child_path;
};

// Posts one error for the parent naming every (port, box) pair whose wire
// LUT lies in the box (corners included); false when there is one. Ports
// without a wire-LUT location are skipped; a location without a block on
// the grid is an internal error.
KHD_API bool khd_check_wirelut_locations_outside_boxes(const std::string &parent_path,
                                                       const std::vector<const CDB_ATOM_NODE *> &ports,
                                                       const std::vector<KHD_CHILD_REGION_BOX> &boxes,
                                                       const DYGR_PLACE_INFO &place, bool errors_as_warnings);
