#pragma once
// The PR crosstalk statistics' counting, apart from the design and device
// it reads (rpt_collector_pr_xtalk_table.cpp).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "atomutils/cut_pr_xtalk.h"
#include "korvane_export.h"
#include "routinggraph/dygr_crosstalk.h"

class KHD_PARTITION;
namespace LREGION
{
class MANAGER;
}

using RPT_XTALK_BOXES = CUT_PR_XTALK_BOXES;

struct RPT_XTALK_INPUT
{
    const CDB_RE_STITCHED_NETWORK *forest = nullptr;
    const CUT_PR_XTALK_EXAMINE_SET *examine = nullptr;
    const CUT_PR_XTALK_ATOM_MAP *id_to_atom = nullptr;
    const std::map<int32_t, CUT_PR_XTALK_BOXES> *regions = nullptr;
    std::vector<int32_t> pr_partition_ids;
    const DYGR_CROSSTALK_INFO *xtalk = nullptr;
    // A port type at or above it is an output port: a net's driver.
    int max_input_port_type = 0;
    // The partition holding an atom's instance; null for none.
    std::function<const KHD_PARTITION *(const CDB_ATOM_NODE *)> partition_of;
    // The (x, y) location of an aggressor's driver.
    std::function<std::pair<int, int>(uint32_t)> driver_location;
};

struct RPT_XTALK_RESULT
{
    CUT_RPT_PR_XTALK_STATS stats;
    std::vector<CUT_RPT_PR_XTALK_PARTITION> partitions;
    int boundary_inputs = 0;
    int boundary_outputs = 0;
};

// The boxes of the placement region whose first member is the partition's
// instance (the first such region, not excluded); none (with a debug line)
// when no region matches.
RPT_API RPT_XTALK_BOXES rpt_region_boxes_of_partition(const KHD_PARTITION &partition, const LREGION::MANAGER &manager);
// The counts and records of the statistics.
RPT_API RPT_XTALK_RESULT rpt_collect_pr_xtalk_counts(const RPT_XTALK_INPUT &in);
