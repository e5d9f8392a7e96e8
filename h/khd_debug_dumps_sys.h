#pragma once
// Developer dumps and statistics of a loaded design: name databases, atom
// netlists, preserved slacks and stitched routing written as debug files
// (names from khd_debug_sys.h), and size statistics printed on the "KHD"
// debug channel or written as JSON. None posts a user message.
#include <iosfwd>
#include <string>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class KHD_DESIGN;
class KHD_PARTITION;
class KDB_PATH;
class CDB_CHIP_DB_ENTRY;
class HDB_NAMESPACE;
enum DEV_FAMILY_ENUM : int;
namespace KGL
{
template <class INDEX, class T>
class INDEX_FOREST;
}
namespace KHD_DEBUG
{
// A route-element network (CDB_RE_NETWORK of routenets).
using RE_NETWORK = KGL::INDEX_FOREST<int, int>;

// Gzip JSON dumps of the flat block's and of one partition's name database.
KHD_API void dump_flat_hdb(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot, bool load);
KHD_API void dump_hdb(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load);
// Atom file of the partition's netlist; the placement and routing device
// databases are loaded for the dump and released again when it loaded them.
KHD_API void dump_netlist(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, CDB_CHIP_DB_ENTRY *chip,
                          DEV_FAMILY_ENUM family, HDB_NAMESPACE *name_space, bool load);
KHD_API void dump_preserved_slacks(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load);
// The three route-element networks (CRF, BLC, FCD), each on request, and the
// network stitched from them across partitions. Routing information loaded
// for the dump is released on every path.
KHD_API void dump_merged_re_networks(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot, const std::string &label,
                                     const RE_NETWORK *crf, const RE_NETWORK *blc, const RE_NETWORK *fcd,
                                     bool per_network);
// Prints the predecessor of the path at every snapshot stage.
KHD_API void output_partition_tree_predecessors_for_debugging(const char *label, const char *snapshot_name,
                                                              KDB_PATH path);

// Name-database and gate-netlist statistics as one indented JSON document,
// written to out and nothing else.
KHD_API void dump_design_stat(std::ostream &out, const KHD_DESIGN &design, const std::string &stage);
// The name-database statistics, printed on the debug channel only.
KHD_API void dump_design_hdb_stat(const KHD_DESIGN &design, const std::string &label);
// Atom counts per kind of the design, its preserved part and each partition.
KHD_API void dump_design_partition_stat(KHD_DESIGN &design);
} // namespace KHD_DEBUG

// The port-map statistics of every partition.
KHD_API void khd_dump_u2b2_stats(KHD_DESIGN &design);
