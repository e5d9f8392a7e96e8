#pragma once
// Debug switches of the hierarchy library and the names of its debug dumps:
// "khd_debug.<first>.<label>.<snapshot>-<load|commit>.<kind>", written into
// the current folder only.
#include <string>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class KHD_PARTITION;
class KTL_ZOFSTREAM;

// The minimal ("khd_debug") and full ("khd_debug_high") debug switches, read
// once per process.
KHD_API bool khd_debug_enabled();
KHD_API bool khd_debug_high_enabled();
// Debug messages of that level reach the "KHD" channel.
KHD_API bool khd_debug_messages_enabled(int level);

KHD_API std::string khd_debug_file_name(const std::string &first, const std::string &label, KHD_SNAPSHOT snapshot,
                                        bool load, const std::string &kind);
// The label is the pattern with its "%s" replaced by the partition's block
// name; the first field is the block's library.
KHD_API std::string khd_debug_partition_file_name(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load,
                                                  const std::string &kind, const std::string &pattern);
// Opens a gzip dump under the name, after khd_debug_file_name_is_safe.
KHD_API bool khd_open_debug_gz(KTL_ZOFSTREAM &stream, const std::string &name);
// The one guard of every debug-file writer: a name that holds a path
// separator, or is "." or "..", would leave the current folder; it is refused
// with a debug line and false.
KHD_API bool khd_debug_file_name_is_safe(const std::string &name);
