#pragma once
// Free builders of the region, partition and PR summaries
// (rpt_collector_entity_utilization_table.cpp). Each answers the object the
// report files, or null for no panel.
#include <string>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "korvane_export.h"

class CMP_FACADE;
class KHD_DESIGN;
class KHD_PARTITION;
class RDB_OBJECT;

RPT_API RDB_OBJECT *rpt_build_placebound_region_summary(CMP_FACADE *facade, bool routing, CUT_RPT_REPORT_MODE mode);
RPT_API RDB_OBJECT *rpt_build_pr_summary(CMP_FACADE *facade, bool routing, CUT_RPT_REPORT_MODE mode);
RPT_API RDB_OBJECT *rpt_build_partition_summary(CMP_FACADE *facade, bool routing, CUT_RPT_REPORT_MODE mode);
// Partitions preserved at "final", depth first from the partition; below a
// counted partition only the top of a PR design goes on.
RPT_API void rpt_list_partitions_to_count(KHD_DESIGN &design, KHD_PARTITION &partition,
                                          std::vector<std::string> &names);
// The recompilable partitions at or below the partition, none below another.
RPT_API void rpt_list_partitions_to_exclude(KHD_PARTITION &partition, std::vector<std::string> &names);
