// Names of imported child blocks.
#include <cctype>
#include <cstdio>
#include <list>
#include <set>
#include <string>

#include <zlib.h>

#include "khd_database.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"

std::string uniquify_imported_block_name(const std::string &root_block_name, const std::string &block_path_name,
                                         const std::string &block_name, const std::list<KDB_PATH> &imported_paths)
{
    const std::string &root_imported_block_name = root_block_name;
    MSG_ASSERT("KHD", !root_imported_block_name.empty());
    MSG_ASSERT("KHD", !block_name.empty());
    std::set<std::string> taken;
    for (const KDB_PATH &path : imported_paths)
        taken.insert(path.get(KDB_PATH::NAME));

    const std::string full_name = block_path_name + "_" + block_name;
    std::string fed = full_name;
    // One running computation: each attempt feeds one more "0" than the last,
    // so the k-th candidate depends on every earlier attempt's bytes.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::string unique_block_name;
    unsigned attempts = 0;
    for (;;)
    {
        if (attempts == 50)
            MSG_INTERNAL_ERROR::report("Maybe CRC-32 is a bad hashing algorithm after all...", "KHD", __FILE__,
                                       __LINE__);
        ++attempts;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(fed.data()), static_cast<uInt>(fed.size()));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(crc & 0xffffffffUL));
        unique_block_name = root_imported_block_name + "_" + hex;
        fed += "0";
        if (taken.count(unique_block_name) == 0)
            break;
    }
    // The naming rule without its length limit (a block name longer than the
    // store takes fails when it is stored): the pattern alone.
    bool pattern_ok = std::isalpha(static_cast<unsigned char>(unique_block_name[0])) != 0;
    for (char c : unique_block_name)
        pattern_ok = pattern_ok && (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_');
    if (!pattern_ok)
    {
        (void)KHD_DATABASE_UTILS::valid_partition_name(unique_block_name, false);
        MSG_INTERNAL_ERROR::report("KHD_DATABASE_UTILS::valid_partition_name(unique_block_name)", "KHD", __FILE__,
                                   __LINE__);
    }
    khd_print_debug(MSG_D_LEVEL_2, "uniquify_imported_block_name renamed %s with full path %s to %s (%u attempts)",
                    block_name.c_str(), full_name.c_str(), unique_block_name.c_str(), attempts);
    return unique_block_name;
}
