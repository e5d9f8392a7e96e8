#pragma once
// Splitting of the flat routing into per-partition routings, and the clock
// ownership rules that decide which partition keeps the SCLK routing below a
// clock driver.
#include <optional>
#include <unordered_set>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "routenets/cdb_re_routing.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;
class CDB_ROUTING_MODEL;
class DYGR_ROUTE_INFO;
class KHD_PARTITION;

using KHD_NETLIST_SET = std::unordered_set<const CDB_ATOM_NETLIST *>;
using KHD_OTERM_SET = std::unordered_set<const CDB_ATOM_OTERM *>;

class KHD_API KHD_ROUTING_SPLITTER
{
public:
    // A new routing holding the partition's share of the flat routing; the
    // caller owns it. Never null.
    static CDB_RE_ROUTING *get_routing_for_partition(KHD_PARTITION *partition);
    // The partition netlists that own the clock driven by the terminal.
    static KHD_NETLIST_SET get_owners_for_clock_oterm(const CDB_ATOM_OTERM &oterm);
    // Whether the element of the id (bit 31 included) is a deepest preserved
    // SCLK. Without route information (unit-test mode): ids ending in 999.
    static bool is_deepest_preserved_sclk(const DYGR_ROUTE_INFO *route_info, unsigned id);

    // The ids of the clock paths that cross between the partition and its
    // parent or children, each path down to its first stop SCLK.
    static void collect_clock_path_gids(const CDB_RE_ROUTING *flat, const KHD_PARTITION *partition,
                                        const DYGR_ROUTE_INFO *route_info, CDB_RE_ROUTING::ID_SET &ids);
    // Stop SCLKs below the partition's candidate clock drivers, into the own
    // set for owned drivers and the others' set for the rest (bit 31 cleared).
    static void classify_owned_sclk_gids(const KHD_PARTITION *partition, const CDB_RE_ROUTING *flat,
                                         const DYGR_ROUTE_INFO *route_info, CDB_RE_ROUTING::SCLK_SET &others,
                                         CDB_RE_ROUTING::SCLK_SET &own, std::optional<bool> new_rules);

    // The process-wide rules choice: the new SCLK ownership rules in unit-test
    // mode, on families with trait 220, or with
    // "cdb_re_force_new_sclk_ownership_rules". Computed once.
    static bool use_new_sclk_ownership_rules();
    // Forgets the cached choice (tests).
    static void reset_sclk_ownership_rules_cache();
    // Records in the new model the tiles the partition occupies and their
    // settings (forwards to the database's tile split).
    static void split_hslp_tiles(CDB_ROUTING_MODEL &model, const KHD_PARTITION &partition,
                                 const CDB_ATOM_NETLIST &netlist, const CDB_CHIP_DB_ENTRY &chip_db,
                                 KHD_SNAPSHOT snapshot);
};

class KHD_API KHD_RE_ROUTING_SPLITTER
{
public:
    // Adds the partition's candidate clock drivers (those of its netlist and
    // those of its descendants that reach it) and the ones it owns.
    static void get_owned_oterms_using_clock_ownership_rules(const KHD_PARTITION *partition, KHD_OTERM_SET &owned,
                                                             KHD_OTERM_SET &candidates,
                                                             std::optional<bool> new_rules = std::nullopt);
};

// The owners of the clock driven by the terminal under the chosen rules.
KHD_API KHD_NETLIST_SET khd_collect_clock_owners(const CDB_ATOM_OTERM &driver, bool new_rules);
