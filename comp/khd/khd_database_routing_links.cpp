// Weak definitions of the debug-file naming and of the tile split that the
// routing models call. The library's own definitions, where present, take
// their place at link time.
#include <cstdio>
#include <string>

#include "khd_database_routing_internal.h"
#include "khd_partition_sys.h"
#include "modelstore/modelstore.h"
#include "switchreader/switchreader.h"

__attribute__((weak)) bool khd_debug_enabled()
{
    static const bool s_on = cfg_is_on("khd_debug", false);
    return s_on;
}

__attribute__((weak)) std::string khd_partition_debug_file_name(const KHD_PARTITION &partition,
                                                                KHD_SNAPSHOT snapshot, bool load,
                                                                const std::string &kind, const char *pattern)
{
    const KDB_VLNV &vlnv = partition.get_vlnv();
    const int n = std::snprintf(nullptr, 0, pattern, vlnv.get_name().c_str());
    std::string label(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        std::snprintf(label.data(), label.size() + 1, pattern, vlnv.get_name().c_str());
    return "khd_debug." + vlnv.get_library() + "." + label + "." + snapshot.to_string() + "-" +
           (load ? "load" : "commit") + "." + kind;
}

namespace KHD_DATABASE_MODEL_UTILS
{
__attribute__((weak)) void split_hslp_tiles(CDB_ROUTING_MODEL &, const KHD_PARTITION &, const CDB_ATOM_NETLIST &,
                                            const CDB_CHIP_DB_ENTRY &, KHD_SNAPSHOT)
{
}
} // namespace KHD_DATABASE_MODEL_UTILS
