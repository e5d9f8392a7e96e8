// Debug switches and the names of the database's debug dumps.
#include "khd_debug_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

bool khd_debug_enabled()
{
    static const bool s_on = cfg_is_on("khd_debug", false);
    return s_on;
}

bool khd_debug_high_enabled()
{
    static const bool s_on = cfg_is_on("khd_debug_high", false);
    return s_on;
}

bool khd_debug_messages_enabled(int level)
{
    return level > 0 && level <= msg_get_debug_level("KHD");
}

std::string khd_debug_file_name(const std::string &first, const std::string &label, KHD_SNAPSHOT snapshot, bool load,
                                const std::string &kind)
{
    return "khd_debug." + first + "." + label + "." + snapshot.to_string() + "-" + (load ? "load" : "commit") + "." +
           kind;
}

std::string khd_debug_partition_file_name(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load,
                                          const std::string &kind, const std::string &pattern)
{
    // The pattern is ours, but the name put into it is not: substitute
    // rather than hand it to a printf.
    std::string label = pattern;
    const size_t at = label.find("%s");
    if (at != std::string::npos)
        label.replace(at, 2, partition.get_vlnv().get_name());
    return khd_debug_file_name(partition.get_vlnv().get_library(), label, snapshot, load, kind);
}

bool khd_debug_file_name_is_safe(const std::string &name)
{
    // A bare name stays in the current folder; "." and ".." name folders.
    if (!name.empty() && name != "." && name != ".." &&
        name.find_first_of(std::string("/\\\0", 3)) == std::string::npos)
        return true;
    khd_print_debug(MSG_D_LEVEL_2, "KHD refuses to write debug file \"%s\" outside the current folder", name.c_str());
    return false;
}

bool khd_open_debug_gz(KTL_ZOFSTREAM &stream, const std::string &name)
{
    if (!khd_debug_file_name_is_safe(name))
        return false;
    return stream.open(name, KTL_ZMODE_OUTPUT, true, nullptr, 16, -1, true);
}
