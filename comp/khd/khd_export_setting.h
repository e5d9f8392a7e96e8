#pragma once
// What the caller of a block, IP or design export chose; carried through the
// block export, the IP export of every partition and the metadata writer.
#include <list>
#include <string>
#include <vector>

#include "korvane_export.h"

struct KHD_API KHD_EXPORT_BLOCK_SETTING
{
    // A database that later releases may import (the version rule of the
    // import) instead of a native one.
    bool version_compatible = false;
    // Leave out every child partition that roots a recompilable region.
    bool exclude_pr_subblocks = false;
    // The caller asks that recompilable children be exported too (read by
    // the block export only, which sets exclude_pr_subblocks from it).
    bool disable_pr_subblock_exclusion = false;
    // Obfuscate the exported partition's names (with the switch
    // "khd_enable_name_obfuscation" on as well).
    bool obfuscate_names = false;
    // Entity-bound SDC files of the exported partitions travel with it.
    bool include_entity_sdc = false;
    // No netlist-viewer files next to the archive.
    bool skip_nlens_files = false;
    // Post "Partition ... is exported." for every partition written.
    bool report_exported_partitions = false;
    // Tool-metadata option names and the user metadata file or folder.
    std::vector<std::string> metadata_options;
    std::string user_metadata_path;
};
