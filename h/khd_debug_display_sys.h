#pragma once
// Display names of atoms, terminals and partitions for messages and debug
// lines about signals that cross partition boundaries. Each fills (assigns)
// the strings it is given.
#include <string>

#include "korvane_export.h"

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class KHD_DESIGN;

namespace KHD_DEBUG
{
KHD_API void get_display_name_for_atom(const CDB_ATOM_NODE *node, std::string &out);
KHD_API void get_display_name_for_oterm(const CDB_ATOM_OTERM *oterm, std::string &out);
// "|" for the top partition, else the partition's short hierarchy path.
KHD_API void get_partition_display_name_for_atom(KHD_DESIGN &design, const CDB_ATOM_NODE *node, std::string &out);
// The driver and one sink of the terminal's signal; the three sink strings
// are empty when it has no sink.
KHD_API void get_debug_info_on_oterm(KHD_DESIGN &design, const CDB_ATOM_OTERM *oterm, std::string &driver,
                                     std::string &driver_partition, std::string &sink, std::string &sink_partition,
                                     std::string &sink_source);
} // namespace KHD_DEBUG
