// Debug switches, the names of the database's debug dumps and their one
// writer.
#include "khd_debug_sys.h"

#include <exception>
#include <sstream>

#include <zlib.h>

#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "switchreader/switchreader.h"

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

namespace
{
// The text as one gzip member (a real gzip file's contents); false when
// zlib refuses.
bool gzip_text(const std::string &text, std::string &out)
{
    z_stream z{};
    // 15 window bits, plus 16 for the gzip frame.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}
} // namespace

bool khd_write_debug_file(const std::string &name, bool gzip, const std::function<void(std::ostream &)> &write)
{
    if (!khd_debug_file_name_is_safe(name))
        return false;
    // The whole text first: a dump that cannot be made leaves no file.
    std::ostringstream text;
    try
    {
        write(text);
    }
    catch (const std::exception &e)
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD cannot write debug file \"%s\": %s", name.c_str(), e.what());
        return false;
    }
    std::string bytes;
    if (gzip && !gzip_text(text.str(), bytes))
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD cannot write debug file \"%s\": compression failed", name.c_str());
        return false;
    }
    FIO_REPLACING_FILE file;
    if (!file.open(name) || !file.write(gzip ? bytes : text.str()) || !file.commit())
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD cannot write debug file %s", file.error_text().c_str());
        return false;
    }
    return true;
}
