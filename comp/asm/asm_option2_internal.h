#pragma once
// Helpers that the option builders share.
#include <cstdint>
#include <string>

// The key file's path: a relative value is taken from the project folder.
std::string asm_key_file_path(const std::string &value, const std::string &project_directory);

// A key file holds a signing chain: a root entry and a few public-key
// entries, each well under a kilobyte. The longest chain fits in a few
// kilobytes; this bound leaves kilobytes to spare and keeps a file named by
// mistake out of the programming file.
constexpr uint64_t k_asm_max_key_file_bytes = 16384;
// A shorter file holds no key.
constexpr uint64_t k_asm_min_key_file_bytes = 48;

// What a read of the key file gave.
enum class ASM_KEY_FILE_READ
{
    READ,
    // Nothing at the path (or a folder on the way is missing).
    MISSING,
    // A file is there but cannot be taken as a key.
    REFUSED,
};

// The whole key file into bytes; trace_format gets its path and size (never
// its bytes). Otherwise bytes is empty and reason says why, without naming
// the file: missing, not a regular file, not openable, larger than
// k_asm_max_key_file_bytes, read other than the size the file system states
// (a file that changed under us, or one that states more than it gives), or
// shorter than k_asm_min_key_file_bytes. A key is taken whole or not at all.
ASM_KEY_FILE_READ asm_read_key_file(const std::string &path, const char *trace_format, std::string &bytes,
                                    std::string &reason);
