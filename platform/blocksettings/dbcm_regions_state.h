#pragma once
// Queries over a chip's region set, and which regions a compile preserved
// from its base revision (kept beside the region sets, by mask name, for the
// process: a compile marks them before the assembler runs).
#include <string>

struct DBCM_REGIONS;

// The number of regions; region 0 is the static region.
int dbcm_regions_size(const DBCM_REGIONS &regions);
// The mask name of a region ("<revision>.<block>"); std::out_of_range for
// an index outside the set.
const std::string &dbcm_regions_get_mask_name(const DBCM_REGIONS &regions, int index);
// False for a region preserved from the base revision.
bool dbcm_regions_is_region_recompiled(const DBCM_REGIONS &regions, int index);
void dbcm_regions_set_region_preserved(const std::string &mask_name, bool preserved);
void dbcm_regions_clear_preserved();
