#pragma once
// Shared helpers of the hierarchy library that act on the loaded design's
// clocks, routing and device: preserved clock regions, device presets and
// option utilities.
#include <optional>
#include <string>
#include <unordered_map>

#include "korvane_export.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class CDB_RE_ROUTING;
class DYGR_ROUTE_INFO;
class HDB_NAMESPACE;
class HDB_OPTION_INTERFACE;
class KHD_DESIGN;

namespace KHD_UTILS
{
// ---- Preserved clock regions
// The clock region of each source output terminal met in one run; an entry
// without a value: the source drives no global input.
using CLOCK_REGION_CACHE = std::unordered_map<const CDB_ATOM_OTERM *, std::optional<std::string>>;

// Records the clock region of every clock input of every user partition on
// the node where the input enters the partition, and warns when a recorded
// region differs from the current one. Without a chip database: nothing.
KHD_API void process_preserved_clock_regions(KHD_DESIGN &design);
KHD_API void process_preserved_clock_regions_of_design(KHD_DESIGN &design, const CDB_RE_ROUTING &routing,
                                                       const DYGR_ROUTE_INFO &route_info);
// The region of the clock reaching the input; none for an input without a
// source or whose source drives no global input.
KHD_API std::optional<std::string> get_preserved_clock_region_of_source(CLOCK_REGION_CACHE &cache,
                                                                        const CDB_RE_ROUTING &routing,
                                                                        const DYGR_ROUTE_INFO &route_info,
                                                                        const CDB_ATOM_ITERM &iterm);
// "X<min x>_Y<min y>_X<max x>_Y<max y>" over the deepest preserved SCLKs of
// the network driving the input; "" when it has none.
KHD_API std::string compute_clock_region_name(const CDB_RE_ROUTING &routing, const DYGR_ROUTE_INFO &route_info,
                                              const CDB_ATOM_ITERM &iterm);

// ---- Device presets and option utilities
// Writes the preset floorplan of the current part into the root instance's
// assignments when the design has none of its own.
KHD_API void apply_pgd_floorplan();
// Applies the INI settings carried by the target's option of that variable.
KHD_API void apply_ini_vars_option(const HDB_OPTION_INTERFACE *target, int variable);
// Whether a routing resource shared with a PR region may still be used.
KHD_API bool allowed_to_use_fxpi_gid(const KHD_DESIGN &design, unsigned gid);
// Copies the partition's MIF and HEX file records (types 12 and 13) that the
// flat name space lacks.
KHD_API void copy_mif_hex_file_asgns_to_flat(HDB_NAMESPACE &flat, const HDB_NAMESPACE &partition);
} // namespace KHD_UTILS

// The INI settings of a name-database option (the same as
// KHD_UTILS::apply_ini_vars_option).
KHD_API void khd_apply_ini_from_option(const HDB_OPTION_INTERFACE *target, int variable);
