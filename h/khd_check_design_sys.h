#pragma once
// Design checks on preservation directives: the snapshot a PRESERVE value or
// a "--preserve" value names, and the targets of the partition directives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"
#include "settingsbook/settingsbook.h"

class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class DYGR_PLACE_INFO;
class HDB_OPTION;
class KHD_DESIGN;
class KHD_PARTITION;

namespace KHD_CHECK_DESIGN
{
// The accepted preservation snapshot of a directive on the target, or empty
// after posting why not (once per target and text in a process).
KHD_API std::optional<KHD_SNAPSHOT> get_preserve_snapshot_of_assignment(const std::string &target,
                                                                        const std::string &snapshot_text,
                                                                        bool errors_as_warnings);
// The "--preserve" values ("partition@snapshot") name partitions by their
// names and acceptable snapshots.
KHD_API bool check_preserve_option_values(const KHD_DESIGN &design, const std::vector<std::string> &values,
                                          bool errors_as_warnings);
// The targets of the assignments (of EXPORT_PARTITION_SNAPSHOT_FINAL,
// KDB_FILE_PARTITION or PRESERVE) are partitions; PRESERVE values are also
// checked as snapshots.
KHD_API bool check_assignment_targets_are_partitions(const KHD_DESIGN &design, ACF_VARIABLE_TYPE_ENUM variable,
                                                     const ACF_ASSIGNMENT_COLL &assignments,
                                                     bool errors_as_warnings);
// The first partition (id order) whose partition name is the text.
KHD_API const KHD_PARTITION *find_partition_with_name(const KHD_DESIGN &design, const std::string &name);

// ---- Device, family and partition assignment checks; each posts what it finds.
// A partition compiled for another part than the project's may be used only
// when it was first recorded at synthesized, in the same family, and the
// project's part is not restricted.
KHD_API bool check_cross_device_partition(const KHD_DESIGN &design, const KHD_PARTITION *partition);
// On the SRN family no partition is EMPTY or PRESERVE, and KDB_FILE_PARTITION
// only in a design with a reconfigurable partition. Other families pass.
KHD_API bool check_disabled_features_for_srn(const KHD_DESIGN &design, DEV_FAMILY_ENUM family);
// No region assignment of the older form is left (one message for all).
KHD_API bool check_no_legacy_region_assignments(const KHD_DESIGN &design, bool errors_as_warnings);
// Every partition's name is legal; every partition is examined.
KHD_API bool check_partition_names(KHD_DESIGN &design, bool errors_as_warnings);
// No partition is both reserved-core and reconfigurable (one error each).
KHD_API bool check_reserved_core_and_pr_exclusive(const KHD_DESIGN &design);
// Cache models stored with a partition's state are of a listed type; any
// other ends the process with an internal error. Always true.
KHD_API bool check_cache_model_white_list(KHD_DESIGN &design);

// ---- The snapshots a loaded design's partitions come from
// A design imported fully compiled is not fitted again: loaded at
// synthesized with every partition first recorded at final or later fails
// (or passes with a warning under errors_as_warnings or
// "khd_suppress_flow_error_to_warning").
KHD_API bool check_imported_final_not_recompiled(const KHD_DESIGN &design, const KHD_SNAPSHOT &snapshot,
                                                 bool errors_as_warnings);
// In the fitter (and one other tool), partitions preserved beyond synthesis
// carry no post-fit debug taps; "--recompile" on the command line skips it.
KHD_API bool check_preserved_partition_not_postfit_tapped(const KHD_DESIGN &design, bool errors_as_warnings);
KHD_API bool check_partition_not_postfit_tapped(const KHD_PARTITION &partition, bool errors_as_warnings);
// No partition is loaded at a later snapshot than a child (reconfigurable
// children excepted); the first violation breadth-first is posted.
KHD_API bool check_preserved_snapshot_order(const KHD_DESIGN &design, const KHD_SNAPSHOT &snapshot,
                                            bool errors_as_warnings);

// ---- Check drivers: each runs its chain of checks in a fixed order; the
// checks post their own messages.
// Before a commit; never fails.
KHD_API bool fit_pre_commit_design_check(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot);
// Ends the process with an internal error when a placed atom or a routing
// node of the flat routing is blacklisted on the current die (the offending
// ids go to the debug channel first). "khd_check_no_blacklisted_gids" (on by
// default) off: nothing is examined.
KHD_API void check_design_for_blacklisted_gids(const KHD_DESIGN &design);
// After a commit; the flat chip database must exist.
KHD_API bool fit_post_commit_design_check(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot);
// Some atom of the top partition's netlist (its children's included; black
// boxes and boundary ports excepted) has no placement location.
KHD_API bool check_unplaced_atoms_in_routed_snapshot(const KHD_DESIGN &design);
// After the fitter rereads the settings and sets up its placement regions.
KHD_API bool fit_post_reread_assignments_checks(const KHD_DESIGN &design);
// After synthesis has uniquified the design, for the project's family.
KHD_API bool syn_post_uniquify_design_check(KHD_DESIGN &design, DEV_FAMILY_ENUM family);
// The REVISION_TYPE assignment agrees with the design's reconfigurable
// partitions (posted when not).
KHD_API bool run_pr_revision_type_checks_before_fit(KHD_DESIGN &design);
// Read-only partitions below a writable one get their boundary clocks checked.
KHD_API void warn_on_unconstrained_clock_regions_for_preserved_partitions(KHD_DESIGN &design);

// ---- Geometry checks
// No route region's edge runs between the two columns of a DSP.
KHD_API bool check_route_regions_do_not_split_dsp_columns(const KHD_DESIGN &design);
// The row-clock region (index in the device's list) of every location, -1
// for none: nx by ny cells, location (x, y) at x * ny + y.
KHD_API std::vector<int32_t> build_rowclk_region_map(const DYGR_PLACE_INFO &place);
// Reconfigurable siblings do not touch one row-clock region through their
// Placebound (or, on families with row clocks per route region, route)
// regions. The chip may be null: the design's family decides then.
KHD_API bool check_for_pr_shared_rowclk_regions(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip);
// Imported or preserved partitions (netlists that may not be modified) do not
// drive one row-clock name of one row-clock region from two sources, after
// walking back through pass-through registers. Only for family 48.
KHD_API bool check_for_imported_rowclk_overlap(const KHD_DESIGN &design, bool errors_as_warnings);
// The location index of the wire LUT of a boundary port (from the port
// metadata of its parent-side terminal); all bits set when there is none.
KHD_API uint32_t get_wirelut_location(const CDB_ATOM_NODE &port);
// No boundary port of a hierarchical reconfigurable partition has its wire
// LUT inside a place region of a reconfigurable descendant; the first
// offending partition is reported. A descendant without a place-region
// assignment is an internal error unless skip_missing_place_regions.
KHD_API bool check_hpr_wirelut_overlap_with_child_regions(const KHD_DESIGN &design, bool errors_as_warnings,
                                                          bool skip_missing_place_regions);

// ---- Placebound regions of reconfigurable partitions
// Every reconfigurable or reserved-core partition has its place and route
// region assignments and both region switches on; each missing or switched-off
// one is reported, for every partition. "khd_skip_pr_region_check" on: passes.
KHD_API bool check_pr_region_assignments(const KHD_DESIGN &design, bool errors_as_warnings);
// The fitter's first load (false) and the partition export (true) ask this.
KHD_API bool check_assignment_legality(const KHD_DESIGN &design, bool errors_as_warnings);
// Warns when the settings-file region assignment on a target inside an
// imported reconfigurable partition has other boxes (or boxes in another
// order) than the option the imported partition carries. The assignment
// itself is left as it is.
KHD_API void warn_on_imported_pr_region_mismatch(const HDB_OPTION &imported, const ACF_ASSIGNMENT &current,
                                                 const std::string &target);
} // namespace KHD_CHECK_DESIGN

class CDB_RE_ROUTING;
class DYGR_BLACKLISTING;
// True when no atom of the main design's top netlist sits at a blacklisted
// location and no routing node of the routing is blacklisted.
KHD_API bool check_no_blacklisted_gids(const CDB_RE_ROUTING *routing, const DYGR_BLACKLISTING *blacklisting);
