#pragma once
// Region-hierarchy queries of the region manager used by route-mask
// computations. All of them work on MANAGER::get().
#include <string>
#include <vector>

#include "areamanager/areamanager.h"
#include "templatekit/ktl_bbox.h"

class CDB_ATOM_NODE;

namespace LREGION
{
constexpr int INVALID_ID = -1;

namespace UTIL
{
// Whether region a lies below region b or is b itself; false when either is
// not a region.
bool region_is_descendant_of(int a, int b);
// The region itself when it is a PR region, otherwise its nearest PR
// ancestor; -1 when there is none (the root is not a PR region).
int get_pr_lregion_id(int region_id);
// The PR region of the atom's instance: the region of the nearest instance,
// from the atom's own upward, that a region holds as a member, made a PR
// region by get_pr_lregion_id; -1 for an atom outside every PR region.
int get_pr_lregion_id_for_atom(const CDB_ATOM_NODE *atom);
// The deepest PR region holding both (each counts as holding itself); the
// root region id when no PR region holds both. -1 when either is not a region.
int get_lowest_common_ancestor_pr_region(int a, int b);
// Combines the regions of two nodes of one net:
// - -1 with r gives r; equal regions give that region;
// - with ignore_static set, the root region with r gives r;
// - a region and one below it give the outer one;
// - unrelated regions give their lowest common PR ancestor (the root when none).
int combine_region_ids_of_nodes(int root_region_id, int a, int b, bool ignore_static);
// The region's name; "<invalid>" for -1 and ids that are not regions.
std::string get_region_name(int region_id);
// The boxes of a region assignment's text: groups of four integers (x and y
// of one corner, x and y of the opposite corner) separated by ";", the
// integers by blanks; blank groups are skipped. Each box is stored with its
// minimum corner first. False, with no boxes, for any other text.
bool get_bboxes(const std::string &region_text, std::vector<KTL::BBOX> &boxes);
} // namespace UTIL
} // namespace LREGION
