#pragma once
// Stand-in of the suite's debug hub: the debug files of a compile's debug
// nodes and the design hash the on-chip debug tools match them with. The
// compile registers its debug files; the hash is a 16-byte digest of their
// names and contents.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class SCI_INSTANCE_BUILDER
{
public:
    // Adds the names of the registered debug files to names.
    static void get_debug_filenames(std::set<std::string> &names);
    // Points *bytes and *count at the digest of the named files (each read as
    // it is on disk now; a file that is missing, not a regular file or
    // beyond 4 GiB counts by its name alone). No files:
    // no hash (count 0). The bytes stay the hub's until the next call. The
    // answer is the digest as lower-case hexadecimal text.
    static std::string get_design_hash(const uint8_t **bytes, size_t *count, const std::set<std::string> &names);

    // The compile's debug files (by full path).
    static void add_debug_filename(const std::string &path);
    static void clear_debug_filenames();
};
