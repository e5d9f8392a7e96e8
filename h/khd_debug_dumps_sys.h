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
namespace KHD_DEBUG
{
// Atom counts per kind of the design, its preserved part and each partition.
KHD_API void dump_design_partition_stat(KHD_DESIGN &design);
} // namespace KHD_DEBUG
