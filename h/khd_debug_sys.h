#pragma once
// Debug switches of the hierarchy library and the names of its debug dumps:
// "khd_debug.<first>.<label>.<snapshot>-<load|commit>.<kind>", written into
// the current folder only.
#include <functional>
#include <ostream>
#include <string>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class KHD_PARTITION;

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
// The one writer of the debug dumps: makes the whole text (write puts it
// into the stream), then writes the file under the name through the
// replacing writer, as a real gzip file when gzip is set. The name passes
// khd_debug_file_name_is_safe first. False, with a debug line naming the file
// and the reason, when the name is refused, the text cannot be made (write
// threw) or the file is not written whole; an older file of the name then
// stays as it was.
KHD_API bool khd_write_debug_file(const std::string &name, bool gzip,
                                  const std::function<void(std::ostream &)> &write);
// The one guard of every debug-file writer: a name that holds a path
// separator, or is "." or "..", would leave the current folder; it is refused
// with a debug line and false.
KHD_API bool khd_debug_file_name_is_safe(const std::string &name);
